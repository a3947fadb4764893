#pragma once

#include "platform/context.h"

#include <array>
#include <optional>

// A product's weight, handed on to the other products of its master.

namespace telvoran {

/// The attributes by which the other products of a master must equal the product, in the order of
/// the master's opening flags. An attribute that is not marked is not compared.
struct MasterFilter {
    enum Attribute { Subfamily, Size, Variant, Colour, Origin, Batch, Factor, Count };
    std::array<bool, Count> compares{};
};

/// The values of the product on the screen, as they stand there.
struct WeighedProduct {
    qint64 code = 0;
    qint64 master = 0;
    int subfamily = 0;
    int size = 0;
    int variant = 0;
    int colour = 0;
    int origin = 0;
    int batch = 0;
    Decimal factor{};
    Decimal weight{};
    /// The map whose percentages scale the weight; 0 for none.
    int weightMap = 0;
};

/// What a map says that a size, a variant and a colour take, in percent.
using MapPercentages = std::array<Decimal, 3>;

/// The weight of a related product: each ratio of its percentage to the product's, unless either is 0.
Decimal scaledWeight(Decimal weight, const MapPercentages& product, const MapPercentages& related);

/// Copies the product's weight to the other products of its master that the filter lets through,
/// scaled by the weight map, and stores the map in them; commits.
void preplpeso(Context& ctx, const WeighedProduct& product, const MasterFilter& filter);

} // namespace telvoran
