#pragma once

#include "daemon/events.h"
#include "platform/context.h"

#include <functional>
#include <vector>

namespace telvoran {

/// How late a daemon is at `now`, in minutes, by the date and the tenths of a second of its last
/// heartbeat; 0 when it is not late.
Decimal minutesLate(const DateTime& now, Date beatDate, const Decimal& beatTenths);

/// A late daemon's event, and the count of its late passes, which is stored once the event is raised.
struct LateDaemonEvent {
    Event event;
    int latePasses = 0;
};

/// Beats for this daemon and looks at its two siblings. One that is late gets a status message, and
/// an event on its ninth late pass and on every tenth after it. The event is given back, to be raised
/// with the pass's mail, so that no mail server holds up the work with the authority. `isCancelled` is
/// asked after each user.
[[nodiscard]] std::vector<LateDaemonEvent> watchDaemons(Context& ctx, const DateTime& now,
                                                        const std::function<bool()>& isCancelled);

/// Raises the events that the watch gave back, and then counts the late pass of each of their daemons.
void raiseLateDaemonEvents(Context& ctx, const std::vector<LateDaemonEvent>& events);

} // namespace telvoran
