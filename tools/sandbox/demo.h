#pragma once

#include "sandbox/daemon_process.h"
#include "sandbox/outside_world.h"

#include <ostream>

namespace telvoran::sandbox {

/// Gives a new company its day's work: sales to issue, and the jobs that post them.
void stockWithWork(Company& company);

/// A day of the invented company and its night, lived by the real program.
class Demo {
public:
    /// Starts the program on a display, in the afternoon, with all the day's work waiting. `pace` is how
    /// long each of its rests is left to last.
    Demo(Company& company, const QString& display, std::chrono::milliseconds pace, std::ostream& out);

    /// Takes the program through to the next morning, telling what happens. Gives what went wrong.
    QStringList play();
    /// Prints what became of the documents, files and entries. Gives what is wrong with them.
    QStringList inspect();

    DaemonProcess& daemon() { return *m_daemon; }

private:
    struct Happening {
        const char* text;
        std::function<bool()> hasHappened;
    };
    struct Scene {
        DateTime time;
        std::vector<Happening> happenings;
    };

    std::vector<Scene> scenes();
    [[nodiscard]] bool finds(const QString& from, const Parameters& parameters = {}) const;
    [[nodiscard]] bool hasDollarRate(Date day) const;
    [[nodiscard]] bool isAudited(const QString& text) const;
    [[nodiscard]] bool reportIsFiled(Date day);
    [[nodiscard]] int mailed(const char* address, const QString& attachmentPrefix) const;

    Company& m_company;
    OutsideWorld m_world;
    std::chrono::milliseconds m_pace;
    std::ostream& m_out;
    Date m_dayWithoutReport;
    std::optional<DaemonProcess> m_daemon;
};

} // namespace telvoran::sandbox
