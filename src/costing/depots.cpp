#include "costing/depots.h"

#include "tables/stock.h"

namespace telvoran {

std::vector<int> depotsIn(Context& ctx, DepotRange range)
{
    const Sql query = "SELECT Cod_deposi FROM DEPOSI WHERE Cod_deposi BETWEEN ? AND ? ORDER BY Cod_deposi";
    std::vector<int> depots;
    for (const Row& row : ctx.db.all(query, {range.first, range.last}))
        depots.push_back(row[DEPOSI::Cod_deposi]);
    return depots;
}

Row countOf(Context& ctx, qint64 product, int depot, Date date)
{
    return ctx.db.find({INVFIS::Cod_prod(product), INVFIS::Cod_deposi(depot), INVFIS::InvFFch(date)});
}

Stock stockIn(const Row& count)
{
    return {count[INVFIS::InvFCant], count[INVFIS::InvFBlts]};
}

} // namespace telvoran
