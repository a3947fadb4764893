#include "costing/depot_stock.h"

#include "costing/closings.h"
#include "costing/movement_cost.h"
#include "costing/running_average.h"
#include "platform/values/text.h"
#include "tables/products.h"
#include "tables/stock.h"

#include <algorithm>

namespace telvoran {

namespace {

/// The values of `InvFStat` in which a count is accepted. At a closing, only the first is.
constexpr std::array acceptedStates{2, 4, 6};

/// Up to so many depots, the consolidated walk is not worth its while.
constexpr std::size_t fewDepots = 2;

std::vector<int> depotsOf(Context& ctx, const StockRequest& request)
{
    const DepotRange range{std::max(request.depots.first, 1), request.depots.last};
    return range.first == range.last ? std::vector{range.first} : depotsIn(ctx, range);
}

Row productOf(Context& ctx, const StockRequest& request)
{
    return ctx.db.find({PRODUC::Cod_prod(request.product)}, {PRODUC::Des_prod});
}

StockCost costAt(Context& ctx, const StockRequest& request, Date date, const QString& excludedSystem)
{
    if (request.criterion == Criterion::None)
        return {};
    const Exclusion excluded{excludedSystem, request.day};
    return pgetcosy(ctx, request.product, request.criterion, date, excluded, request.cancelling).forStock();
}

Row lastAcceptedCount(Context& ctx, const StockRequest& request, int depot)
{
    const Sql query = "SELECT InvFFch, InvFCant, InvFBlts FROM INVFIS"
                      " WHERE Cod_prod = ? AND Cod_deposi = ? AND InvFFch <= ? AND InvFStat IN (?, ?, ?)"
                      " ORDER BY InvFFch DESC";
    const Date latest = sameText(request.excludedSystem, "STI") ? request.day - 1 : request.day;
    return ctx.db.first(query.limit(1),
                        {request.product, depot, latest, acceptedStates[0], acceptedStates[1], acceptedStates[2]});
}

DepotRow fromOwnCount(Context& ctx, const StockRequest& request, int depot)
{
    const Row count = lastAcceptedCount(ctx, request, depot);
    DepotRow row{.counted = {stockIn(count)}, .countedOn = count[INVFIS::InvFFch]};
    if (!row.counted.stock.quantity.isZero())
        row.counted.cost = costAt(ctx, request, row.countedOn, request.excludedSystem);

    row.onHand = row.counted;
    const Date start = count ? row.countedOn : Date(1990, 1, 1);
    const Exclusion excluded{request.excludedSystem, request.day};
    for (const Movement& movement : movementsOf(
             ctx, request.product, "Cod_deposi = ? AND StkMFech > ? AND StkMFech <= ?", {depot, start, request.day})) {
        if (!excluded.covers(movement))
            row.onHand.stock += movement.moved;
    }
    if (!row.onHand.stock.quantity.isZero())
        row.onHand.cost = costAt(ctx, request, request.day, request.excludedSystem);
    return row;
}

StockCost costAtClosing(Context& ctx, const StockRequest& request, Date closing)
{
    if (request.criterion == Criterion::None || request.consolidated)
        return {};
    if (request.criterion == Criterion::Fifo)
        return costAt(ctx, request, closing, {});
    const Row total = countOf(ctx, request.product, allDepots, closing);
    if (request.criterion == Criterion::Average)
        return {total[INVFIS::InvFPondMN], total[INVFIS::InvFPondMC]};
    return {total[INVFIS::InvFUComMN], total[INVFIS::InvFUComMC]};
}

Stock movedSince(Context& ctx, const StockRequest& request, int depot, Date closing)
{
    const Row sums = ctx.db.first("SELECT SUM(StkMLogCan), SUM(StkMBltCan) FROM STKMOV"
                                  " WHERE Cod_prod = ? AND Cod_deposi = ? AND StkMFech > ? AND StkMFech <= ?",
                                  {request.product, depot, closing, request.day});
    // SQLite adds in binary; at the column's decimals its sum is exact.
    return {sums.number(0).rounded(STKMOV::StkMLogCan.decimals), sums.number(1).toInteger()};
}

DepotRow fromClosing(Context& ctx, const StockRequest& request, int depot, Date closing)
{
    DepotRow row;
    const Row count = countOf(ctx, request.product, depot, closing);
    if (count[INVFIS::InvFStat] == acceptedStates.front())
        row = {.counted = {stockIn(count)}, .countedOn = closing};
    if (!row.counted.stock.quantity.isZero())
        row.counted.cost = costAtClosing(ctx, request, closing);

    row.onHand.stock = row.counted.stock;
    row.onHand.stock += movedSince(ctx, request, depot, closing);
    return row;
}

DepotArray consolidated(Context& ctx, const StockRequest& request, const std::vector<int>& depots, Date closing)
{
    DepotValuation valuation = pcalc2018(ctx, request.product, request.day, closing, request.cancelling);
    const Valuation& total = valuation.total;
    for (const int depot : depots) {
        valuation.depots[depot].onHand.cost =
            request.criterion == Criterion::LastPurchase ? total.lastPurchase.cost : total.average;
    }
    return std::move(valuation.depots);
}

} // namespace

Stock pstkprod(Context& ctx, qint64 product, Date date, DepotRange depots, Cancelling cancelling)
{
    const StockRequest request{.product = product, .day = date, .depots = depots, .cancelling = cancelling};
    const Date closing = pgetuiff(ctx, allDepots, date, cancelling);

    Stock total;
    for (const auto& [depot, row] : closing.isEmpty() ? pcalcsi2(ctx, request) : pcalcsi2015(ctx, request, closing))
        total += row.onHand.stock;
    return total;
}

DepotArray pcalcsi2(Context& ctx, const StockRequest& request)
{
    if (const Date closing = pgetuiff(ctx, allDepots, request.day + 1, request.cancelling); !closing.isEmpty())
        return pcalcsi2015(ctx, request, closing);

    const Row product = productOf(ctx, request);
    if (!product)
        return {};
    ctx.op.status(formatNumber(request.product, PRODUC::Cod_prod.width) + u' ' + product[PRODUC::Des_prod]);

    DepotArray rows;
    for (const int depot : depotsOf(ctx, request))
        rows[depot] = fromOwnCount(ctx, request, depot);
    return rows;
}

DepotArray pcalcsi2015(Context& ctx, const StockRequest& request, Date closing)
{
    const std::vector<int> depots = depotsOf(ctx, request);
    if (request.consolidated && depots.size() > fewDepots && request.criterion != Criterion::Fifo)
        return consolidated(ctx, request, depots, closing);
    if (!productOf(ctx, request))
        return {};

    const StockCost cost = costAt(ctx, request, request.day, {});
    DepotArray rows;
    for (const int depot : depots) {
        rows[depot] = fromClosing(ctx, request, depot, closing);
        rows[depot].onHand.cost = cost;
    }
    return rows;
}

} // namespace telvoran
