#pragma once

#include "platform/context.h"

namespace telvoran {

/// The currency of a missing price when the product is in neither the list nor its associated one.
inline constexpr int notInListCurrency = -1;
/// The currency of a missing price when the product is in one of them, without a usable dated price.
inline constexpr int unpricedCurrency = 0;

/// A price that the lookup did not find.
struct MissingPrice {
    int list = 0;
    qint64 product = 0;
    Date date{};
    int priceCurrency = notInListCurrency; ///< or `unpricedCurrency`
    int wantedCurrency = 0;
};

/// The price of one unit, without VAT; 0 is no price.
struct UnitPrice {
    Decimal amount{};
    int currency = notInListCurrency;
};

/// Asks the operator for a price that no list holds.
class MissingPriceDialog {
public:
    virtual ~MissingPriceDialog() = default;

    /// Holds the program until it is answered, and may commit. An operator who leaves gives 0.
    virtual UnitPrice ask(Context& ctx, const MissingPrice& missing) = 0;
};

} // namespace telvoran
