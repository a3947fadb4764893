/*
 * Finds a product's unit cost in one of three ways: by FIFO, by the running average if the
 * preferences ask for it, or by a search back through the costs stored on the movements. The
 * search goes through three windows, from the newest to the oldest, and carries its cost and its
 * count of misses from one to the next. A positive national cost ends it at once.
 */
#include "costing/movement_cost.h"

#include "costing/fifo.h"
#include "costing/running_average.h"
#include "tables/preferences.h"
#include "tables/stock.h"

namespace telvoran {

namespace {

bool usesRunningAverage(Context& ctx)
{
    return ctx.db.find({SPRF::SPrfCod(preferencesRow)}, {SPRF::SPrfAbrDsc})[SPRF::SPrfAbrDsc] == u"X";
}

// The two purchase criteria take the last purchase cost, and any other takes the average.
Cost runningCost(Context& ctx, qint64 product, Criterion criterion, Date date, Cancelling cancelling)
{
    const Valuation valuation = pcalc2015(ctx, product, date, {}, cancelling);
    const bool byLastPurchase = criterion == Criterion::LastPurchase || criterion == Criterion::LastImport;
    return withAccountCurrency(ctx, byLastPurchase ? valuation.lastPurchase.cost : valuation.average,
                               accountCurrencyOf(ctx, product), date);
}

bool belongsToImport(Context& ctx, const Movement& transfer)
{
    return ctx.db.exists({TRASIE::RasiTip(transfer.type), TRASIE::RasiNro(transfer.number), TRASIE::CarpTipo("CIMP")});
}

/// What a movement says of the cost under a criterion, if anything.
std::optional<Cost> costIn(Context& ctx, const Movement& movement, Criterion criterion)
{
    // Exits carry an average too, so this comes before the check for entries.
    if (criterion == Criterion::Average)
        return movement.average;
    if (!movement.isEntry())
        return std::nullopt;
    if (criterion == Criterion::LastPurchase)
        return movement.cost;
    // A purchase counts as it stands, but a transfer in needs its document to be linked to an
    // import. The database is asked only about transfers.
    if (criterion == Criterion::LastImport && (!movement.isTransferIn() || belongsToImport(ctx, movement)))
        return movement.cost;
    return std::nullopt;
}

/// A stretch of the product's history. A day on an edge belongs to both windows, and counts in each.
struct Window {
    Date from;
    Date to;
    int patience;       ///< the misses, since the search began, beyond which it gives up
    bool givesUpMidway; ///< otherwise only at the window's end
};

struct Search {
    Cost cost{};
    int misses = 0;
    bool hasStopped = false;
};

Cost storedCost(Context& ctx, qint64 product, Criterion criterion, Date date, const Exclusion& excluded)
{
    // For 15 June these run from 15 May to 15 June, from 15 December to 15 May, and from the
    // beginning to 15 December.
    const Window windows[] = {
        {date.plusMonths(-1), date, 150, false},
        {date.plusMonths(-6), date.plusMonths(-1), 300, false},
        {Date{}, date.plusMonths(-6), 450, true},
    };

    Search search;
    for (const Window& window : windows) {
        // Works on a copy of `search`, because it runs again from the window's newest movement
        // with each larger batch. Changing `search` itself would count the same misses several
        // times.
        const auto goneOnThrough = [&](const Movements& movements) {
            Search further = search;
            for (const Movement& movement : movements) {
                // An excluded movement leaves the cost as it was and still counts as a miss.
                if (!excluded.covers(movement))
                    further.cost = costIn(ctx, movement, criterion).value_or(further.cost);
                further.hasStopped =
                    further.cost.national > 0 || (++further.misses > window.patience && window.givesUpMidway);
                if (further.hasStopped)
                    break;
            }
            return further;
        };
        search = goneOnThrough(newestMovements(ctx, product, window.from, window.to,
                                               [&](const Movements& read) { return goneOnThrough(read).hasStopped; }));
        // With 151 misses in the first window the older ones are not read, although that window
        // was read to its end.
        if (!search.cost.national.isZero() || search.misses > window.patience)
            break;
    }
    return search.cost;
}

} // namespace

Cost pgetcosy(Context& ctx, qint64 product, Criterion criterion, Date date, const Exclusion& excluded,
              Cancelling cancelling)
{
    // `pgetcosfifo` calls back here when there is no stock, but with the last purchase criterion,
    // so the two do not go round in circles.
    if (criterion == Criterion::Fifo)
        return pgetcosfifo(ctx, product, date, cancelling);
    if (usesRunningAverage(ctx))
        return runningCost(ctx, product, criterion, date, cancelling);
    return storedCost(ctx, product, criterion, date, excluded);
}

} // namespace telvoran
