#pragma once

#include "drill/tripwire/step.h"
#include "sandbox/company.h"

#include <atomic>
#include <functional>
#include <thread>

namespace telvoran::drill {

/// What becomes of the program at a step.
enum class Fate { GoesOn, IsKilled };

/// The drill's end of the tripwire. It serves one program after another, on a thread of its own.
class Lockstep {
public:
    /// The program stands still while this decides, so no outcome depends on who is faster.
    using Decision = std::function<Fate(const Step&)>;

    explicit Lockstep(Decision decide);
    /// The last program must have ended.
    ~Lockstep();

    /// The variables that put the tripwire into a program.
    [[nodiscard]] sandbox::Company::SettingList environment() const;
    /// Whether a program has been heard from, but not just now: it is probably resting.
    [[nodiscard]] bool isQuiet() const;

private:
    using Time = std::chrono::steady_clock::time_point;

    void follow(int line);

    Decision m_decide;
    QByteArray m_name;
    int m_listener;
    std::atomic<Time> m_quietFrom = Time::max();
    std::thread m_thread;
};

} // namespace telvoran::drill
