/*
 * Values a quantity at what the newest entries cost. Movements are read newest first until their
 * entries cover it, and what they cost together is divided by the whole quantity. The two public
 * functions differ in where the quantity comes from: the caller, or the stock on hand.
 */
#include "costing/fifo.h"

#include "costing/depot_stock.h"
#include "costing/movement_cost.h"

#include <algorithm>

namespace telvoran {

namespace {

struct Layers {
    Cost total{};
    Decimal uncovered{};
};

// To cover 10 from entries of 6 at 5 and 8 at 4, it takes 6 and then 4: a total of 46, with
// nothing uncovered.
Layers cover(const Decimal& quantity, const Movements& newestFirst)
{
    Layers layers{.uncovered = quantity};
    for (const Movement& movement : newestFirst) {
        if (!movement.isEntry())
            continue;
        const Decimal portion = std::min(layers.uncovered, movement.moved.quantity);
        layers.total = layers.total + movement.cost * portion;
        layers.uncovered -= portion;
    }
    return layers;
}

Cost unitCostOf(Context& ctx, qint64 product, Date date, const Decimal& quantity, Cancelling cancelling)
{
    // Also keeps the division below from a quantity of 0.
    if (quantity <= 0)
        return pgetcosy(ctx, product, Criterion::LastPurchase, date, {}, cancelling);

    const Movements movements = newestMovements(
        ctx, product, Date{}, date, [&](const Movements& read) { return cover(quantity, read).uncovered.isZero(); });
    return cover(quantity, movements).total / quantity;
}

} // namespace

Cost pgetfifk(Context& ctx, qint64 product, Date date, const Decimal& quantity)
{
    return unitCostOf(ctx, product, date, quantity, Cancelling::Never);
}

Cost pgetcosfifo(Context& ctx, qint64 product, Date date, Cancelling cancelling)
{
    const Stock onHand = pstkprod(ctx, product, date, DepotRange{}, cancelling);
    return unitCostOf(ctx, product, date, onHand.quantity, cancelling);
}

} // namespace telvoran
