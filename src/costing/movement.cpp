/*
 * Reads rows of `STKMOV` into movements and tells which of them bring goods in. Both public
 * readers share one column list and one condition on the product, so callers supply only the rest
 * of the query. `newestMovements` reads in growing batches, for callers that need just the recent
 * end of a history.
 */
#include "costing/movement.h"

#include "platform/values/text.h"
#include "tables/stock.h"

namespace telvoran {

namespace {

Movement movementIn(const Row& row)
{
    return {
        .depot = row[STKMOV::Cod_deposi],
        .date = row[STKMOV::StkMFech],
        .system = row[STKMOV::SisCod],
        .type = row[STKMOV::StkMTipo],
        .number = row[STKMOV::StkMNro],
        .moved = {row[STKMOV::StkMLogCan], row[STKMOV::StkMBltCan]},
        .cost = {row[STKMOV::StkMCMNUCo], row[STKMOV::StkMCMOUCo], row[STKMOV::StkMCUSUCo]},
        .average = {row[STKMOV::StkMCMNPon], row[STKMOV::StkMCMOPon], row[STKMOV::StkMCUSPon]},
    };
}

// The text ends in AND, so `clauses` must open with a condition. A column that `movementIn` reads
// has to be in this list.
Sql queryWith(const QString& clauses)
{
    return "SELECT Cod_deposi, StkMFech, SisCod, StkMTipo, StkMNro, StkMLogCan, StkMBltCan,"
           " StkMCMNUCo, StkMCMOUCo, StkMCUSUCo, StkMCMNPon, StkMCMOPon, StkMCUSPon"
           " FROM STKMOV WHERE Cod_prod = ? AND "
           + clauses;
}

Movements read(Context& ctx, const Sql& query, const Parameters& parameters)
{
    Movements movements;
    for (const Row& row : ctx.db.all(query, parameters))
        movements.push_back(movementIn(row));
    return movements;
}

} // namespace

bool Movement::isOfPurchases() const
{
    return sameText(system, "COM");
}

bool Movement::isTransferIn() const
{
    return beginsWith(type, "TING");
}

bool Movement::isEntry() const
{
    // The sign matters: a purchase movement with a negative quantity is no entry.
    return moved.quantity > 0 && (isOfPurchases() || isTransferIn());
}

bool Exclusion::covers(const Movement& movement) const
{
    return movement.date == date && sameText(movement.system, system);
}

Movements movementsOf(Context& ctx, qint64 product, const QString& clauses, Parameters parameters)
{
    // The product's placeholder comes before those of the clauses.
    parameters.emplace(parameters.begin(), product);
    return read(ctx, queryWith(clauses), parameters);
}

// `isEnough` gets the whole list from the newest on at every try, so it must not add up anything
// from one call to the next.
Movements newestMovements(Context& ctx, qint64 product, Date from, Date to,
                          const std::function<bool(const Movements&)>& isEnough)
{
    // Each try starts from the newest again: movements have no key from which to go on.
    const Sql query = queryWith("StkMFech BETWEEN ? AND ? ORDER BY StkMFech DESC, StkMOriCan");
    for (const int limit : {10, 100, 1'000, 10'000}) {
        Movements movements = read(ctx, query.limit(limit), {product, from, to});
        // Fewer rows than the limit, say 7 of 10, mean that the history has ended and a larger
        // batch would bring no more.
        if (std::ssize(movements) < limit || isEnough(movements))
            return movements;
    }
    return read(ctx, query, {product, from, to});
}

} // namespace telvoran
