#pragma once

#include "costing/depots.h"

// The weighted average, worked out afresh from an inventory closing and every movement after it.

namespace telvoran {

/// The last entry that came with a price.
struct LastPurchase {
    StockCost cost{};
    Date date{};
    std::optional<Decimal> quantity{}; ///< a closing does not keep it
};

/// The stock of a product, all depots together, and what a unit of it is worth.
struct Valuation {
    Stock stock{};
    StockCost average{};
    LastPurchase lastPurchase{};
};

/// The valuation after each of the movements in turn.
Valuation rollForward(const Valuation& start, const Movements& movements);

/// Values a product at the end of a date, from the last closing up to it. With `upToKey`, a `StkmOrden`,
/// the movements end there instead, and the date may be left empty.
Valuation pcalc2015(Context& ctx, qint64 product, Date date, const QString& upToKey = {},
                    Cancelling cancelling = Cancelling::Never);

/// A valuation, with the stock of each depot. The rows carry no costs.
struct DepotValuation {
    Date closing{};
    Valuation total{};
    DepotArray depots{};
};

/// Values a product at the end of a date from the given closing or, without one, from the last before
/// today. Unlike `pcalc2015`, it ignores the movements that are in no real depot.
DepotValuation pcalc2018(Context& ctx, qint64 product, Date date, Date closing,
                         Cancelling cancelling = Cancelling::Never);

} // namespace telvoran
