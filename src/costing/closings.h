#pragma once

#include "costing/unit_cost.h"

namespace telvoran {

/// The date of a depot's last inventory closing strictly before a date; empty when there is none.
Date pgetuiff(Context& ctx, int depot, Date before, Cancelling cancelling);

} // namespace telvoran
