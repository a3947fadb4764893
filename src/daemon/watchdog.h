#pragma once

#include "platform/context.h"

#include <functional>

namespace telvoran {

/// How late a daemon is at `now`, in minutes, by the date and the tenths of a second of its last
/// heartbeat; 0 when it is not late.
Decimal minutesLate(const DateTime& now, Date beatDate, const Decimal& beatTenths);

/// Beats for this daemon and looks at its two siblings. One that is late gets a status message, and
/// an event on its ninth late pass and on every tenth after it. `isCancelled` is asked after each user.
void watchDaemons(Context& ctx, const DateTime& now, const std::function<bool()>& isCancelled);

} // namespace telvoran
