#pragma once

#include "costing/depots.h"

namespace telvoran {

/// The stock of a product at the end of a date, over a range of depots; none for an unknown product.
Stock pstkprod(Context& ctx, qint64 product, Date date, DepotRange depots, Cancelling cancelling = Cancelling::Never);

/// Asks what each depot holds of a product at the end of a day.
struct StockRequest {
    qint64 product = 0;
    Date day{};
    /// A range of one depot is worked out even when that depot is not listed.
    DepotRange depots{};
    /// How the rows are valued; `None` asks for stock alone.
    Criterion criterion = Criterion::None;
    /// After a closing, values many depots in one walk and leaves the counts unvalued: the "F" that the
    /// ERP appends to a criterion.
    bool consolidated = false;
    /// Without a closing, the day's movements of this system are left out; "STI" leaves out the day's
    /// count as well.
    QString excludedSystem = Exclusion{}.system;
    Cancelling cancelling = Cancelling::Never;
};

/// Starts from the last closing up to the day or, without one, each depot from its own last count.
/// An unknown product has no rows.
DepotArray pcalcsi2(Context& ctx, const StockRequest& request);

/// Starts each depot from its count at the given closing.
DepotArray pcalcsi2015(Context& ctx, const StockRequest& request, Date closing);

} // namespace telvoran
