#pragma once

#include "platform/context.h"

#include <optional>

// How every reader understands the price tables. Prices are net of VAT, in their list's currency.

namespace telvoran {

/// `Cod_lista` of the list that labels and a product's sale value are taken from.
inline constexpr int baseSaleList = 1;

/// Whether a row with `ListaTipo` is that of a sale list. Only those yield sale prices.
bool isSaleList(const Row& list);

/// The supplier that the code of a purchase list names, if it names one.
std::optional<int> supplierOfPurchaseList(int list);

/// The dated price in force, as stored; 0 when none is. A price of 0 hides all earlier ones.
Decimal listPriceAt(Context& ctx, int list, qint64 product, Date date);

/// The price of one unit, from a list price that covers `Upre_venta` of them.
Decimal pricePerUnit(const Decimal& listPrice, const Decimal& unitsPerPrice);

} // namespace telvoran
