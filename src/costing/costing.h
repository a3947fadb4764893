#pragma once

#include "costing/fifo.h"
#include "costing/unit_cost.h"

#include <optional>

// The unit cost of a product at a date: `pgetcosz` by any criterion, `pgetfifk` for a quantity sold.

namespace telvoran {

class RecipeTrail;

/// What only some criteria need. The defaults are those of a posting.
struct CostOptions {
    int priceList = 0;       ///< for "PREC"
    bool withLabour = false; ///< for "PROD"
    Date recipeDate{};       ///< for "PROD": the version; empty for the one in force
    Cancelling cancelling = Cancelling::Never;
    RecipeTrail* trail = nullptr; ///< set by `rprocost` alone, while it costs a recipe's materials
};

/// The unit cost of a product at a date. The criterion has four letters, or eight when a second one
/// follows: after "VREP" its fallback; after "PROD", "VREP" values the materials by replacement first.
///
/// Nothing when the product's recipe is missing or contains itself; zeros when no cost was found.
/// "PROD" writes audit lines, which commit, and "PREC" may ask the operator for a missing price.
std::optional<Cost> pgetcosz(Context& ctx, qint64 product, const QString& criterion, Date date,
                             const CostOptions& options = {});

} // namespace telvoran
