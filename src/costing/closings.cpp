#include "costing/closings.h"

#include "tables/stock.h"

namespace telvoran {

Date pgetuiff(Context& ctx, int depot, Date before, Cancelling cancelling)
{
    const Sql closings = "SELECT InvFFch FROM INVEFI WHERE Cod_deposi = ? AND InvFFch < ? ORDER BY InvFFch";
    Date latest;
    for (const Row& closing : ctx.db.all(closings, {depot, before})) {
        latest = closing[INVEFI::InvFFch];
        if (isCancelled(ctx, cancelling))
            break;
    }
    return latest;
}

} // namespace telvoran
