#pragma once

#include "platform/context.h"

namespace telvoran {

/// The type of event that restarts the daemon of its user.
inline constexpr const char* lateDaemonEvent = "DEMONIO";

/// Something that the subscribers of its type must be told.
struct Event {
    QString code;
    int user = 0; ///< whom it concerns; 0 for the user of this workstation
    QString documentType{};
    int documentNumber = 0;
    int account = 0; ///< also the user of the audit lines that the event causes
    QString memo{};
    QString attachment{}; ///< a file for the notices
};

/// Stores an event as the next instance of its type, mails its subscribers and, for a late daemon,
/// restarts that daemon. Does nothing in the first quarter of an hour of a day. Commits.
void pevento(Context& ctx, const Event& event);

} // namespace telvoran
