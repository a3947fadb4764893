#include "costing/costing.h"

#include "costing/movement_cost.h"
#include "costing/production_cost.h"
#include "platform/values/text.h"
#include "prices/lookup.h"
#include "rates/currency.h"
#include "rates/in_force.h"
#include "tables/stock.h"

namespace telvoran {

namespace {

struct Criteria {
    Criterion first;
    Criterion second = Criterion::None;
};

Criteria criteriaIn(const QString& text)
{
    constexpr int width = 4;
    const QString letters = trimBlanks(text);
    if (letters.size() != 2 * width)
        return {criterionOf(letters)};
    return {criterionOf(letters.left(width)), criterionOf(letters.right(width))};
}

Cost listPrice(Context& ctx, qint64 product, Date date, int list)
{
    // Each lookup may ask the operator, so none is made twice for one currency.
    const auto priceIn = [&](int currency) {
        return pgetpriz(ctx, {.list = list,
                              .product = product,
                              .currency = currency,
                              .date = date,
                              .documentType = "FCDO",
                              .affectedDate = date});
    };
    const int accountCurrency = accountCurrencyOf(ctx, product);
    Cost cost{.national = priceIn(nationalCurrency)};
    cost.account = accountCurrency == nationalCurrency ? cost.national : priceIn(accountCurrency);
    cost.dollars = accountCurrency == dollarCurrency ? cost.account : priceIn(dollarCurrency);
    return cost;
}

/// The criteria that can also stand in for a missing replacement value.
std::optional<Cost> costBy(Context& ctx, qint64 product, Criteria criteria, Date date, const CostOptions& options)
{
    switch (criteria.first) {
    case Criterion::Average:
    case Criterion::LastPurchase:
        return pgetcosy(ctx, product, criteria.first, date, {}, options.cancelling);
    case Criterion::ListPrice:
        return listPrice(ctx, product, date, options.priceList);
    case Criterion::Production:
        return rprocost(ctx, product, 1, date, options,
                        criteria.second == Criterion::Replacement ? MaterialValue::ReplacementFirst
                                                                  : MaterialValue::OwnCriterion);
    default:
        return Cost{};
    }
}

std::optional<Cost> replacementCost(Context& ctx, qint64 product, Criterion fallback, Date date,
                                    const CostOptions& options)
{
    const Row row =
        rowInForce(ctx, {VREPO::Cod_prod(product)}, VREPO::VRepoFech, date, {VREPO::VRepoImpo, VREPO::VRepoMone});
    const Decimal value = row[VREPO::VRepoImpo];
    const int currency = row[VREPO::VRepoMone];

    if (value.isZero()) {
        const bool lastPurchaseStandsIn = fallback == Criterion::None && currency > 0;
        return costBy(ctx, product, {lastPurchaseStandsIn ? Criterion::LastPurchase : fallback}, date, options);
    }
    if (value < 0)
        return Cost{};
    const auto valueIn = [&](int target) { return pxchange(ctx, value, currency, target, date); };
    return Cost{valueIn(nationalCurrency), valueIn(accountCurrencyOf(ctx, product)), valueIn(dollarCurrency)};
}

} // namespace

std::optional<Cost> pgetcosz(Context& ctx, qint64 product, const QString& criterion, Date date,
                             const CostOptions& options)
{
    const Criteria criteria = criteriaIn(criterion);
    if (criteria.first == Criterion::Fifo)
        return pgetcosfifo(ctx, product, date, options.cancelling);
    if (criteria.first == Criterion::Replacement)
        return replacementCost(ctx, product, criteria.second, date, options);
    return costBy(ctx, product, criteria, date, options);
}

} // namespace telvoran
