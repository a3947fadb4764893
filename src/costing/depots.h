#pragma once

#include "costing/movement.h"

#include <map>

namespace telvoran {

/// What a depot holds of a product at one moment.
struct Holding {
    Stock stock{};
    StockCost cost{}; ///< of one unit; the same in every depot
};

/// One depot, from the count that it starts from to the day asked for.
struct DepotRow {
    Holding counted{};
    Holding onHand{};
    Date countedOn{}; ///< empty when it starts from nothing
};

/// The rows by depot code. A depot without one holds nothing.
using DepotArray = std::map<int, DepotRow>;

/// The depots from one code to another, both included; by default, all the real ones.
struct DepotRange {
    int first = 1;
    int last = 999;
};

/// The depots of a range that exist, in order.
std::vector<int> depotsIn(Context& ctx, DepotRange range);

/// The `INVFIS` row of a product in a depot on that very date.
Row countOf(Context& ctx, qint64 product, int depot, Date date);

/// What an `INVFIS` row counted.
Stock stockIn(const Row& count);

} // namespace telvoran
