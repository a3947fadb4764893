#pragma once

#include "costing/unit_cost.h"

// First in, first out, what is left are the newest entries, so those are the ones valued. A part that
// no entry covers is valued at 0.

namespace telvoran {

/// The unit cost of a quantity that leaves stock at a date; for 0 or less, the last purchase cost.
Cost pgetfifk(Context& ctx, qint64 product, Date date, const Decimal& quantity);

/// The unit cost of all the stock on hand at the end of a date; without any, the last purchase cost.
Cost pgetcosfifo(Context& ctx, qint64 product, Date date, Cancelling cancelling = Cancelling::Never);

} // namespace telvoran
