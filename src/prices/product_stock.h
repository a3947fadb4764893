#pragma once

#include "platform/context.h"

namespace telvoran {

/// A product's stock in all depots together, and its last purchase.
struct ProductStock {
    Decimal quantity{};
    qint64 packages = 0;
    Date lastPurchaseDate{};
    Decimal lastPurchaseQuantity{};
    Decimal lastPurchaseCost{}; ///< in national currency
    Decimal lastPurchaseDollars{};
};

/// Whether the stock is wanted, or the last purchase alone.
enum class StockCount { Counted, Skipped };

/// The stock at the end of a date: the count of an inventory closing and the movements since. All is
/// 0 without a closing date, or for an unknown product.
ProductStock pstkprodg(Context& ctx, Date date, Date closing, qint64 product, StockCount count = StockCount::Counted);

} // namespace telvoran
