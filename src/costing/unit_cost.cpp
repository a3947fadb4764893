/*
 * Turns the codes a product carries into what a costing works with: a criterion, the currency of
 * its purchases account, and a stock cost completed with its value in that currency.
 */
#include "costing/unit_cost.h"

#include "platform/values/text.h"
#include "prices/subfamily.h"
#include "rates/currency.h"
#include "tables/products.h"

namespace telvoran {

Criterion criterionOf(const QString& code)
{
    static constexpr std::pair<const char*, Criterion> codes[] = {
        {"", Criterion::None},          {"FIFO", Criterion::Fifo},         {"POND", Criterion::Average},
        {"HIST", Criterion::Average},   {"UCOM", Criterion::LastPurchase}, {"URUT", Criterion::LastImport},
        {"PREC", Criterion::ListPrice}, {"PROD", Criterion::Production},   {"VREP", Criterion::Replacement},
    };
    for (const auto& [letters, criterion] : codes) {
        if (sameText(code, letters))
            return criterion;
    }
    // An empty code has its own entry and gives `None`, so only a code that matches no entry ends
    // here.
    return Criterion::Unknown;
}

bool isCancelled(Context& ctx, Cancelling cancelling)
{
    // With `Never`, `cancelCheck` is not even called.
    return cancelling == Cancelling::Offer && cancelCheck(ctx.op);
}

int accountCurrencyOf(Context& ctx, qint64 product)
{
    const Row subfamily = productWithSubfamily(ctx, product, {SUBFAM::Com_imputa});
    return pgetmone(ctx, subfamily[SUBFAM::Com_imputa]);
}

Cost withAccountCurrency(Context& ctx, const StockCost& cost, int accountCurrency, Date date)
{
    // A dollar account takes the stored dollars as they are, so both fields agree whatever the
    // rate at `date`.
    const Decimal account = accountCurrency == dollarCurrency
                                ? cost.dollars
                                : pxchange(ctx, cost.national, nationalCurrency, accountCurrency, date);
    return {cost.national, account, cost.dollars};
}

} // namespace telvoran
