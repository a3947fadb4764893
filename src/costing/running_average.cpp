/*
 * Replays a product's movements on top of the figures stored at a closing, to get its stock,
 * average cost and last purchase at a later day. Each average builds on the one before it, so the
 * movements must come in the order of their keys. Reading starts after the keys of the closing's
 * own day, whose movements are left out. `pcalc2015` replays all the movements in that range,
 * while `pcalc2018` keeps to real depots and also tells the stock of each.
 */
#include "costing/running_average.h"

#include "costing/closings.h"
#include "platform/values/text.h"
#include "tables/stock.h"

namespace telvoran {

namespace {

// One currency below zero is enough. A value of -0.0000000000001 rounds to 0 and does not count as
// negative.
bool isNegative(const StockCost& amount)
{
    // Stock that leaves at an average which does not divide evenly leaves a crumb of either sign.
    constexpr int meaningfulPlaces = 12;
    return amount.national.rounded(meaningfulPlaces) < 0 || amount.dollars.rounded(meaningfulPlaces) < 0;
}

// A negative amount in either currency clears both.
StockCost neverNegative(const StockCost& average)
{
    return isNegative(average) ? StockCost{} : average;
}

bool isPricedEntry(const Movement& movement)
{
    return (movement.isOfPurchases() || beginsWith(movement.system, "ST")) && movement.moved.quantity > 0
           && movement.cost.national > 0 && !beginsWith(movement.type, "TMOV");
}

class RunningAverage {
public:
    // The value is rebuilt from average and quantity, as a valuation does not carry it.
    explicit RunningAverage(const Valuation& start) : m_now(start), m_value(start.average * start.stock.quantity) {}

    void apply(const Movement& movement)
    {
        // Goes first, because the checks below look at the stock as the movement leaves it.
        m_now.stock += movement.moved;
        const StockCost ownCost = movement.cost.forStock();
        const bool priced = isPricedEntry(movement);
        // Has to be set before `settleAverage`, which may use this very purchase as the average.
        if (priced)
            m_now.lastPurchase = {ownCost, movement.date, movement.moved.quantity};

        // Purchases move at their own cost, even unpriced or negative ones, and the rest at the
        // average, which they thus leave alone. With 10 in stock at 5, buying 10 at 7 gives 120 /
        // 20 = 6, and taking out 5 leaves 90 / 15 = 6.
        const StockCost unitCost = priced || movement.isOfPurchases() ? ownCost : m_now.average;
        // Movements while there is no stock must not build up a value that would distort the
        // average later.
        const bool staysEmpty = m_hasRunOut && m_now.stock.quantity <= 0;
        m_value = staysEmpty ? StockCost{} : m_value + unitCost * movement.moved.quantity;
        settleAverage();
    }

    [[nodiscard]] const Valuation& now() const { return m_now; }

private:
    /// Once the stock or its value has run out there is nothing to average: the last purchase cost
    /// stands in, and values whatever stock there is when it comes back.
    void settleAverage()
    {
        const Decimal& quantity = m_now.stock.quantity;
        StockCost average = m_now.lastPurchase.cost;
        // The negative value is kept. While there is stock, later entries have to make up for it
        // before the stock is valued afresh.
        if (isNegative(m_value)) {
            m_hasRunOut = true;
        } else if (quantity <= 0) {
            m_hasRunOut = true;
            m_value = {};
        } else if (m_hasRunOut) {
            // The stock is back and is valued as a whole: 4 units after a last purchase at 7 are
            // worth 28. The next movement averages from there.
            m_hasRunOut = false;
            m_value = average * quantity;
        } else {
            average = {m_value.national / quantity, m_value.dollars / quantity};
        }
        m_now.average = neverNegative(average);
    }

    Valuation m_now;
    StockCost m_value; ///< of the whole stock
    bool m_hasRunOut = false;
};

/// Sorts after the key of every movement of that day, and before those of the next.
QString endOf(Date day)
{
    return day.isEmpty() ? QString() : day.toCompact() + u'z';
}

// A key that begins with 20240305 belongs to 5 March 2024.
Date dateIn(const QString& key)
{
    return {key.left(4).toInt(), key.mid(4, 2).toInt(), key.mid(6, 2).toInt()};
}

Movements movementsBetween(Context& ctx, qint64 product, const QString& firstKey, const QString& lastKey)
{
    return movementsOf(ctx, product, "StkmOrden BETWEEN ? AND ? ORDER BY StkmOrden", {firstKey, lastKey});
}

Valuation valuationAt(Context& ctx, qint64 product, Date closing)
{
    // Without a closing, the replay starts from no stock and no cost.
    if (closing.isEmpty())
        return {};
    const Row count = countOf(ctx, product, allDepots, closing);
    return {
        .stock = stockIn(count),
        .average = neverNegative({count[INVFIS::InvFPondMN], count[INVFIS::InvFPondMC]}),
        .lastPurchase = {{count[INVFIS::InvFUComMN], count[INVFIS::InvFUComMC]}, count[INVFIS::InvFUComFc]},
    };
}

DepotArray depotsAt(Context& ctx, qint64 product, Date closing)
{
    DepotArray depots;
    // Every existing depot gets a row, even if the closing counted nothing in it.
    for (const int depot : depotsIn(ctx, DepotRange{}))
        depots[depot].countedOn = closing;
    if (closing.isEmpty())
        return depots;

    const Sql counts = "SELECT Cod_deposi, InvFCant, InvFBlts FROM INVFIS"
                       " WHERE Cod_prod = ? AND InvFFch = ? AND Cod_deposi > ?";
    for (const Row& count : ctx.db.all(counts, {product, closing, allDepots})) {
        DepotRow& row = depots[count[INVFIS::Cod_deposi]];
        // Both start equal. `pcalc2018` then moves only `onHand`, and `counted` keeps the figure
        // of the closing.
        row.counted.stock = row.onHand.stock = stockIn(count);
    }
    return depots;
}

Movements inRealDepots(Movements movements)
{
    // Rows under the code for all depots, or a lower one, belong to no single depot.
    std::erase_if(movements, [](const Movement& movement) { return movement.depot <= allDepots; });
    return movements;
}

} // namespace

Valuation rollForward(const Valuation& start, const Movements& movements)
{
    RunningAverage running(start);
    for (const Movement& movement : movements)
        running.apply(movement);
    return running.now();
}

Valuation pcalc2015(Context& ctx, qint64 product, Date date, const QString& upToKey, Cancelling cancelling)
{
    const Date day = date.isEmpty() ? dateIn(upToKey) : date;
    const Date closing = pgetuiff(ctx, allDepots, day + 1, cancelling);
    // A key that is given sets the end of the reading, even next to a date, which then serves only
    // to find the closing.
    const QString lastKey = isBlank(upToKey) ? endOf(day) : upToKey;
    return rollForward(valuationAt(ctx, product, closing), movementsBetween(ctx, product, endOf(closing), lastKey));
}

DepotValuation pcalc2018(Context& ctx, qint64 product, Date date, Date closing, Cancelling cancelling)
{
    if (closing.isEmpty())
        closing = pgetuiff(ctx, allDepots, ctx.clock.today(), cancelling);

    const Valuation start = valuationAt(ctx, product, closing);
    DepotValuation result{
        .closing = closing,
        .total = rollForward(start, inRealDepots(movementsBetween(ctx, product, endOf(closing), endOf(date)))),
        .depots = depotsAt(ctx, product, closing),
    };

    // The costs follow the movements' keys, the quantities their dates.
    result.total.stock = start.stock;
    // The stock from the replay has been put back to that of the closing, and is built up again by
    // date. Each movement goes to the total and to its depot alike, so the two advance together.
    for (const Movement& movement :
         inRealDepots(movementsOf(ctx, product, "StkMFech > ? AND StkMFech <= ?", {closing, date}))) {
        result.total.stock += movement.moved;
        result.depots[movement.depot].onHand.stock += movement.moved;
    }
    return result;
}

} // namespace telvoran
