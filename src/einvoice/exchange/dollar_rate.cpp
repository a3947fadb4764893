/*
 * Fills in today's dollar rate when it is missing or zero: it asks the central bank, stores the
 * answer under today's date, even if it is an earlier day's rate, and notes it in the audit trail.
 */
#include "einvoice/exchange/dollar_rate.h"

#include "einvoice/services/central_bank.h"
#include "installation/audit.h"
#include "installation/company.h"
#include "platform/context.h"
#include "platform/values/text.h"
#include "tables/currencies.h"
#include "tables/installation.h"

namespace telvoran {

namespace {

/// Enough to reach back over a long weekend.
constexpr int daysSearched = 5;

// Goes back day by day and stops at the first rate that is not zero: 5 days reach from today to
// today - 4. Zero when none was found.
Decimal newestRate(Context& ctx, Date today, int days)
{
    const QString taxId = pgetruc(ctx);
    Decimal rate;
    for (int back = 0; back < days && rate.isZero(); ++back)
        rate = xgetCot(ctx, today - back, taxId);
    return rate;
}

/// A rate that another program stored while the bank was being asked stays.
bool store(Database& db, Date today, const Decimal& rate)
{
    // When the insert fails, the update fills today's row only while its rate is still 0.
    const ColumnValue dollar = COTIZA::Cod_moneda(dollarCurrency);
    return db.insert(COTIZA::table, {dollar, COTIZA::Fecha_coti(today), COTIZA::Imp_cotiz(rate)})
           || db.update({COTIZA::Imp_cotiz(rate)}, {dollar, COTIZA::Fecha_coti(today), COTIZA::Imp_cotiz(0)});
}

} // namespace

void pdaemdgi9(Context& ctx)
{
    const Date today = ctx.clock.today();
    const Row stored = ctx.db.find({COTIZA::Cod_moneda(dollarCurrency), COTIZA::Fecha_coti(today)});
    const bool cancelled = stored && cancelCheck(ctx.op);
    if (stored[COTIZA::Imp_cotiz].isZero()) {
        // After a cancellation only today's rate is asked for.
        const Decimal rate = newestRate(ctx, today, cancelled ? 1 : daysSearched);
        if (rate > 0 && COTIZA::Imp_cotiz.fits(rate) && store(ctx.db, today, rate))
            paudit(ctx, erpDaemonUser, "Tipo de Cambio establecido en " + formatNumber(rate, 10, 4));
    }
    ctx.db.commit();
}

} // namespace telvoran
