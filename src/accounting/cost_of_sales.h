#pragma once

#include "accounting/sale.h"

namespace telvoran {

/// The installation's costing criterion; "POND" when it has none.
QString pgetcrit(Context& ctx);

/// The cost of a document's line, given as its `DOCULI` row. Nothing when its subfamily posts no cost,
/// or when its product's recipe cannot be costed. It may commit, and may ask for a missing price.
std::optional<ItemCost> costOfSale(Context& ctx, const Row& line, const QString& criterion, Date date);

} // namespace telvoran
