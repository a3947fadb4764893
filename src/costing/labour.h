#pragma once

#include "costing/unit_cost.h"

namespace telvoran {

/// What an hour of a job position cost in national currency, by the payroll of the calendar month before
/// today's; 0 when that month has no hours.
Decimal pvalhora(Context& ctx, int position, Cancelling cancelling = Cancelling::Never);

} // namespace telvoran
