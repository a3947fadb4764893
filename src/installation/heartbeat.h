#pragma once

#include "platform/context.h"

namespace telvoran {

/// A time of day as a heartbeat keeps it: tenths of a second since midnight, with their fraction.
Decimal tenthsSinceMidnight(const DateTime& instant);

/// Records a daemon's heartbeat; or, with an escalation code other than 0, stores that as the count of
/// passes that found it late. Commits. Gives -1 when the user carried the mark "A", which it clears,
/// and otherwise the escalation code.
int pdaemts(Context& ctx, int user, int escalationCode = 0);

} // namespace telvoran
