#pragma once

#include "costing/unit_cost.h"

#include <vector>

namespace telvoran {

/// The `PrPrTipo` of the recipes that costing reads.
inline constexpr auto costingRecipe = "X";

/// One version of a product's recipe.
struct RecipeVersion {
    qint64 product = 0;
    Date start{};

    friend bool operator==(const RecipeVersion&, const RecipeVersion&) = default;
};

/// The version that starts last, even in the future.
std::optional<RecipeVersion> newestRecipeOf(Context& ctx, qint64 product);

/// What a recipe takes of something: so much for a reference quantity of the product.
struct Dose {
    Decimal amount{};
    Decimal reference{}; ///< 0 or less when the amount is the same for any quantity

    [[nodiscard]] Decimal forMaking(const Decimal& quantity) const;
};

/// A line of a recipe, and how much of its material is needed.
struct MaterialRow {
    qint64 material = 0;
    qint64 parent = 0; ///< whose recipe it is a line of
    Dose dose{};
    Date revision{}; ///< the version of the material's own recipe
    QString criterion{};
    int priceList = 0;
    Decimal firstDiscount{};
    Decimal secondDiscount{};
    Decimal surcharge{};

    Decimal needed{};      ///< 0 once it is exploded or merged
    Decimal exploded{};    ///< what was needed of it, when its own materials took its place
    bool isMerged = false; ///< an earlier row of the same material holds its quantity
};

/// How an explosion ended, by the ERP's codes.
enum class ExplosionResult { Done = 0, ContainsItself = -1, ContainEachOther = -2, NoRecipe = -4 };

/// A bill of materials. Its rows mean something only when it is `Done`.
struct Explosion {
    ExplosionResult result = ExplosionResult::Done;
    RecipeVersion version{};
    std::vector<MaterialRow> rows{};
};

/// Whether the materials that are produced themselves give way to their own.
enum class Depth { OneLevel, AllLevels };

/// The materials for a quantity of a product, by the version that starts on `recipeDate`, else by the
/// newest. Writes an audit line, which commits.
Explosion pcalcpr2(Context& ctx, qint64 product, const Decimal& quantity, Date recipeDate, Depth depth,
                   Cancelling cancelling = Cancelling::Never);

} // namespace telvoran
