#pragma once

#include "drill/tripwire/step.h"

#include <QString>

#include <map>
#include <optional>

namespace telvoran::drill {

/// The kinds of the daemon's work.
enum class Work {
    Signing,
    Filing,
    Sending,
    Querying,
    Receiving,
    Answering,
    Mailing,
    Adjusting,
    Reporting,
    Queueing,
    Posting,
    Compacting
};

/// The ways in which work leaves the program.
enum class Effect { RowWrite, Commit, FileCreate, FileWrite, FileMove, WebCall, MailCommand };

/// Where a step was taken. One with both a work and an effect is a moment of that work; start-up, rests,
/// heartbeats, reads and logins have not.
struct Whereabouts {
    std::optional<Work> work;
    std::optional<Effect> effect;
    bool opensPass = false;
};

/// Tells from a step's calls, and the program's symbol table, what the program was doing.
class ProgramMap {
public:
    /// Throws std::runtime_error when the program lacks a function that the map goes by, as an optimised one does.
    explicit ProgramMap(const QString& program);

    [[nodiscard]] Whereabouts locate(const Step& step) const;

private:
    struct Function {
        std::uintptr_t start;
        Whereabouts means;
    };

    /// By the address of their ends.
    std::map<std::uintptr_t, Function> m_functions;
};

} // namespace telvoran::drill
