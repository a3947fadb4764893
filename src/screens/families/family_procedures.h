#pragma once

#include "platform/context.h"

#include <functional>

// What the family screens ask of the rest of the ERP.

namespace telvoran {

/// The selector of `ptraimpc` that asks for the consumption account of a new subfamily.
inline constexpr int consumptionAccountSelector = 29;

/// Gives the imputation that a selector names; 0 where the installation keeps none.
Decimal ptraimpc(Context& ctx, int selector);

/// Hears that a subfamily's sales imputation has changed from `before` to `after`.
void pimpupr(Context& ctx, int family, int subfamily, const Decimal& before, const Decimal& after);

/// Gives a product's description, blank when there is no such product.
QString pgetdepr(Context& ctx, qint64 product);

/// The procedures that the family screens call, which a test or an installation may replace.
struct FamilyProcedures {
    std::function<Decimal(Context&, int)> defaultImputation = ptraimpc;
    std::function<void(Context&, int, int, const Decimal&, const Decimal&)> salesImputationChanged = pimpupr;
};

} // namespace telvoran
