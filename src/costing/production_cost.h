#pragma once

#include "costing/costing.h"

namespace telvoran {

/// What a recipe's materials are valued by.
enum class MaterialValue {
    OwnCriterion,     ///< the one on each line
    ReplacementFirst, ///< their replacement value, where they have one
};

/// What it costs to make a quantity of a product: the materials of its recipe at `date` and, if the
/// options ask for it, its labour. A material without a positive cost adds nothing.
///
/// Nothing when the product has no recipe, or when its recipe leads back to itself.
std::optional<Cost> rprocost(Context& ctx, qint64 product, const Decimal& quantity, Date date,
                             const CostOptions& options = {}, MaterialValue value = MaterialValue::OwnCriterion);

} // namespace telvoran
