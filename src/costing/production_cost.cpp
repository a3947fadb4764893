#include "costing/production_cost.h"

#include "costing/labour.h"
#include "costing/recipe.h"
#include "rates/currency.h"
#include "rates/in_force.h"
#include "rates/percentages.h"
#include "tables/recipes.h"

#include <algorithm>

namespace telvoran {

/// The recipes that are being costed, each for the sake of the one before it.
class RecipeTrail {
public:
    /// False when it is on the trail already: then it and all after it lie on a cycle.
    bool enter(const RecipeVersion& version)
    {
        const auto repeated = std::ranges::find(m_steps, version, &Step::version);
        if (repeated == m_steps.end()) {
            m_steps.push_back({version});
            return true;
        }
        std::for_each(repeated, m_steps.end(), [](Step& step) { step.isOnCycle = true; });
        return false;
    }

    /// Leaves the last recipe entered; false when it has turned out to lie on a cycle.
    bool leave()
    {
        const bool isOnCycle = m_steps.back().isOnCycle;
        m_steps.pop_back();
        return !isOnCycle;
    }

private:
    struct Step {
        RecipeVersion version;
        bool isOnCycle = false;
    };

    std::vector<Step> m_steps;
};

namespace {

Date recipeDateAt(Context& ctx, qint64 product, Date date)
{
    return rowInForce(ctx, {PRPROM::PrPrProd(product), PRPROM::PrPrTipo(costingRecipe)}, PRPROM::PrPrInicio,
                      date)[PRPROM::PrPrInicio];
}

/// A recipe's discounts add up, and the second does not apply on its own.
Decimal priceFactor(const MaterialRow& row)
{
    if (row.firstDiscount <= 0 && row.surcharge <= 0)
        return 1;
    return 1 + (row.surcharge - row.firstDiscount - row.secondDiscount) / 100;
}

StockCost unitCostOf(Context& ctx, const MaterialRow& row, Date date, CostOptions options, MaterialValue value)
{
    const bool replacementFirst =
        value == MaterialValue::ReplacementFirst && criterionOf(row.criterion) != Criterion::Replacement;
    options.priceList = row.priceList;
    options.recipeDate = row.revision;
    const auto cost =
        pgetcosz(ctx, row.material, replacementFirst ? "VREP" + row.criterion : row.criterion, date, options);
    return cost.value_or(Cost{}).forStock() * priceFactor(row);
}

/// The labour is always that of the newest version, whichever one the materials come from.
Rows labourLinesOf(Context& ctx, qint64 product)
{
    const auto version = newestRecipeOf(ctx, product);
    if (!version)
        return {};
    return ctx.db.all("SELECT z.PrPrHabRef, z.PrPrHabCan, z.PrPrHabPct, a.ActiHs, a.ActiMin, a.ActiSeg, a.Cod_cargo"
                      " FROM ZHORAS z JOIN ACTIVI a ON a.ActiCod = z.ActiCod"
                      " WHERE z.PrPrProd = ? AND z.PrPrTipo = ? AND z.PrPrInicio = ? ORDER BY z.ActiCod",
                      {product, ZHORAS::PrPrTipo(costingRecipe), version->start});
}

Decimal hoursIn(const Row& line, const Decimal& quantity)
{
    const Decimal performances = Dose{line[ZHORAS::PrPrHabCan], line[ZHORAS::PrPrHabRef]}.forMaking(quantity);
    const int seconds = (line[ACTIVI::ActiHs] * 60 + line[ACTIVI::ActiMin]) * 60 + line[ACTIVI::ActiSeg];
    return performances * seconds / 3600;
}

/// Adds up the cost of an exploded recipe. Currencies are converted at the day on which it starts.
Cost costOf(Context& ctx, const Explosion& recipe, const Decimal& quantity, Date date, const CostOptions& options,
            MaterialValue value)
{
    const auto [product, recipeDate] = recipe.version;
    const int accountCurrency = accountCurrencyOf(ctx, product);
    Cost total;

    for (const MaterialRow& row : recipe.rows) {
        const StockCost unit = row.needed > 0 ? unitCostOf(ctx, row, date, options, value) : StockCost{};
        if (unit.national > 0)
            total = total + withAccountCurrency(ctx, unit, accountCurrency, recipeDate) * row.needed;
        if (isCancelled(ctx, options.cancelling))
            return total;
    }

    for (const Row& line : options.withLabour ? labourLinesOf(ctx, product) : Rows{}) {
        if (const Decimal paid = pvalhora(ctx, line[ACTIVI::Cod_cargo], options.cancelling); paid > 0) {
            const Decimal hourly = raisedBy(paid, line[ZHORAS::PrPrHabPct]);
            const StockCost hour{hourly, pxchange(ctx, hourly, nationalCurrency, dollarCurrency, recipeDate)};
            total = total + withAccountCurrency(ctx, hour, accountCurrency, recipeDate) * hoursIn(line, quantity);
        }
        if (isCancelled(ctx, options.cancelling))
            break;
    }
    return total;
}

} // namespace

std::optional<Cost> rprocost(Context& ctx, qint64 product, const Decimal& quantity, Date date,
                             const CostOptions& options, MaterialValue value)
{
    const Date recipeDate = options.recipeDate.isEmpty() ? recipeDateAt(ctx, product, date) : options.recipeDate;
    const Explosion recipe = pcalcpr2(ctx, product, quantity, recipeDate, Depth::OneLevel, options.cancelling);
    if (recipe.result != ExplosionResult::Done)
        return std::nullopt;

    RecipeTrail newTrail;
    CostOptions within = options;
    if (!within.trail)
        within.trail = &newTrail;

    if (!within.trail->enter(recipe.version))
        return std::nullopt;
    const Cost cost = costOf(ctx, recipe, quantity, date, within, value);
    return within.trail->leave() ? std::optional(cost) : std::nullopt;
}

} // namespace telvoran
