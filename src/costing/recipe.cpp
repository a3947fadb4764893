/*
 * Works out which materials a quantity of a product takes, and how much of each. `pcalcpr2` picks
 * a version of the recipe, and an `Exploder` lists its lines and, if asked for all levels, goes on
 * through the recipes of the materials. Rows that are exploded stay in the list with nothing
 * needed, so the needed quantities can be added up without counting a material and its components
 * twice. Checks for cycles come before repeated materials are merged.
 */
#include "costing/recipe.h"

#include "installation/audit.h"
#include "platform/values/text.h"
#include "tables/recipes.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace telvoran {

namespace {

// A date on which no version starts is treated like an empty one.
std::optional<RecipeVersion> versionToExplode(Context& ctx, qint64 product, Date recipeDate)
{
    if (!recipeDate.isEmpty()
        && ctx.db.exists({PRPROM::PrPrProd(product), PRPROM::PrPrTipo(costingRecipe), PRPROM::PrPrInicio(recipeDate)}))
        return RecipeVersion{product, recipeDate};
    return newestRecipeOf(ctx, product);
}

// A revision is taken without looking it up. If it has no lines, `append` returns false and the
// material stays needed as it is.
std::optional<RecipeVersion> ownRecipeOf(Context& ctx, const MaterialRow& row)
{
    return row.revision.isEmpty() ? newestRecipeOf(ctx, row.material) : RecipeVersion{row.material, row.revision};
}

Rows linesOf(Context& ctx, const RecipeVersion& version)
{
    return ctx.db.all("SELECT PrPrProd, PrPrMatP, PrPrMPRef, PrPrMPCant, PrMPRevisi, PrPrMPCrit, PrPrMPList,"
                      " PrPrMPDto1, PrPrMPDto2, PrPrMPReca"
                      " FROM PRMP WHERE PrPrProd = ? AND PrPrTipo = ? AND PrPrInicio = ? ORDER BY PrPrMatP",
                      {version.product, PRMP::PrPrTipo(costingRecipe), version.start});
}

MaterialRow materialIn(const Row& line, const Decimal& quantity)
{
    const Dose dose{line[PRMP::PrPrMPCant], line[PRMP::PrPrMPRef]};
    return {
        .material = line[PRMP::PrPrMatP],
        .parent = line[PRMP::PrPrProd],
        .dose = dose,
        .revision = line[PRMP::PrMPRevisi],
        .criterion = line[PRMP::PrPrMPCrit],
        .priceList = line[PRMP::PrPrMPList],
        .firstDiscount = line[PRMP::PrPrMPDto1],
        .secondDiscount = line[PRMP::PrPrMPDto2],
        .surcharge = line[PRMP::PrPrMPReca],
        .needed = dose.forMaking(quantity),
    };
}

/// Collects the rows of an explosion, level by level.
class Exploder {
public:
    Exploder(Context& ctx, Cancelling cancelling) : m_ctx(ctx), m_cancelling(cancelling) {}

    /// Appends the lines of the last recipe of `path`; false when it has none.
    bool append(const std::vector<RecipeVersion>& path, const Decimal& quantity)
    {
        const Rows lines = linesOf(m_ctx, path.back());
        for (const Row& line : lines) {
            // The two lists grow together, so one index serves for a row and its path.
            m_rows.push_back(materialIn(line, quantity));
            m_paths.push_back(path);
            m_cancelled = isCancelled(m_ctx, m_cancelling);
            if (m_cancelled)
                break;
        }
        return !lines.empty();
    }

    /// Replaces every produced material by its own, those appended on the way included.
    ExplosionResult descend(qint64 product)
    {
        auto result = ExplosionResult::Done;
        // The size is read again on each pass, so rows appended by `append` get their turn. An
        // index stays valid when the vector grows, which an iterator might not.
        for (std::size_t i = 0; i < m_rows.size() && !m_cancelled; ++i) {
            // Compares products and not versions, and ends the explosion at once, even after a
            // milder result.
            if (m_rows[i].material == product)
                return ExplosionResult::ContainsItself;
            const auto recipe = ownRecipeOf(m_ctx, m_rows[i]);
            if (!recipe)
                continue;
            // Has to be a copy: `append` pushes into `m_paths`, which can move the element that a
            // reference would point to.
            auto path = m_paths[i];
            // Going down into a version that is already on the path would never end. The row is
            // left unexploded and the others are still examined.
            if (std::ranges::count(path, *recipe) > 0) {
                result = ExplosionResult::ContainEachOther;
                continue;
            }
            path.push_back(*recipe);
            // The quantity is copied because `append` can move the rows while it still uses it. If
            // 6 were needed, the row ends with 6 exploded and 0 needed.
            if (append(path, Decimal(m_rows[i].needed)))
                m_rows[i].exploded = std::exchange(m_rows[i].needed, 0);
        }
        return result;
    }

    // Empties the exploder, so it has to be the last call.
    std::vector<MaterialRow> takeRows() { return std::move(m_rows); }

private:
    Context& m_ctx;
    Cancelling m_cancelling;
    bool m_cancelled = false;
    std::vector<MaterialRow> m_rows;
    std::vector<std::vector<RecipeVersion>> m_paths; ///< for each row, the recipes that lead to it
};

/// Whatever their versions. A line that lists its own product is such a pair too.
bool containEachOther(const std::vector<MaterialRow>& rows)
{
    std::set<std::pair<qint64, qint64>> lines;
    return std::ranges::any_of(rows, [&](const MaterialRow& row) {
        // Put in before the lookup, so that a line from 5 to 5 finds itself. For lines from 5 to 7
        // and from 7 to 5, the second finds the first.
        lines.emplace(row.parent, row.material);
        return lines.contains({row.material, row.parent});
    });
}

void mergeRepeatedMaterials(std::vector<MaterialRow>& rows)
{
    // The pointers hold only while `rows` neither grows nor is reordered.
    std::map<qint64, MaterialRow*> firstNeeded;
    for (MaterialRow& row : rows) {
        if (const auto first = firstNeeded.find(row.material); first != firstNeeded.end()) {
            // Rows that need 3 and 2 of a material end with 5 and 0.
            first->second->needed += std::exchange(row.needed, 0);
            row.isMerged = true;
        } else if (row.needed > 0) {
            // An exploded row needs 0 and so cannot become the one that collects the quantities.
            firstNeeded[row.material] = &row;
        }
    }
}

} // namespace

std::optional<RecipeVersion> newestRecipeOf(Context& ctx, qint64 product)
{
    const Sql query = "SELECT PrPrInicio FROM PRPROM WHERE PrPrProd = ? AND PrPrTipo = ? ORDER BY PrPrInicio DESC";
    const Row newest = ctx.db.first(query.limit(1), {product, PRPROM::PrPrTipo(costingRecipe)});
    return newest ? std::optional(RecipeVersion{product, newest[PRPROM::PrPrInicio]}) : std::nullopt;
}

Decimal Dose::forMaking(const Decimal& quantity) const
{
    // At 2 for every 100, making 50 takes 50 * 2 / 100 = 1. With a reference of 0 it takes 2,
    // whatever is made.
    return reference > 0 ? quantity * amount / reference : amount;
}

Explosion pcalcpr2(Context& ctx, qint64 product, const Decimal& quantity, Date recipeDate, Depth depth,
                   Cancelling cancelling)
{
    const auto version = versionToExplode(ctx, product, recipeDate);
    if (!version)
        return {.result = ExplosionResult::NoRecipe};
    // Only a product with a recipe gets this far and leaves a line. The line shows the date asked
    // for, which may differ from the start of the version used.
    paudit(ctx, workstationUser,
           "CalcPr2 " + formatNumber(product, PRPROM::PrPrProd.width) + u' ' + recipeDate.toText());

    Exploder exploder(ctx, cancelling);
    exploder.append({*version}, quantity);
    // Initializers run in the order written, so `descend` is done before `takeRows` empties the
    // exploder.
    Explosion explosion{
        .result = depth == Depth::AllLevels ? exploder.descend(product) : ExplosionResult::Done,
        .version = *version,
        .rows = exploder.takeRows(),
    };
    // The path check compares versions, so two products that contain each other through different
    // versions are found only here. At one level all rows share a parent, and only a product that
    // lists itself can match.
    if (explosion.result == ExplosionResult::Done && containEachOther(explosion.rows))
        explosion.result = ExplosionResult::ContainEachOther;
    mergeRepeatedMaterials(explosion.rows);
    return explosion;
}

} // namespace telvoran
