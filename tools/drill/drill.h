#pragma once

#include "drill/reckoning.h"
#include "drill/saboteur.h"
#include "sandbox/daemon_process.h"

namespace telvoran::drill {

/// A busy day of the invented company and the nights after it, lived by the real program while all goes wrong.
class Drill {
public:
    /// Needs a new company on PostgreSQL.
    Drill(sandbox::Company& company, unsigned seed, const Size& size, std::ostream& out);

    /// Tells what happens, and gives what went wrong. Nothing is judged after a crash, a box or a hang.
    QStringList run();

private:
    void live();
    void workTheDay();
    void workTheEvening();
    void workTheNight();
    void workTheMornings();

    /// Sets the program's clock, and starts the program again after each kill, `afterKill` later by that clock,
    /// until it has made that many passes without any trouble. What is not done by then never will be.
    void settle(const DateTime& time, int passes, const char* story, std::chrono::hours afterKill = {});
    /// Cuts the rests short with a key. False when the program ends before that many calm passes, or hangs.
    bool hurryThrough(int passes);

    sandbox::Company& m_company;
    Size m_size;
    std::ostream& m_out;
    sandbox::OutsideWorld m_world;
    SupplierEnvelopes m_envelopes;
    sandbox::VirtualDisplay m_display;
    Saboteur m_saboteur;
    Lockstep m_lockstep;
    std::optional<sandbox::DaemonProcess> m_daemon;
    int m_deaths = 0;
};

} // namespace telvoran::drill
