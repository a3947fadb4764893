#pragma once

#include "platform/context.h"

namespace telvoran {

/// Rounds an amount by a step's first digit that is a 1 or a 5: 0.25 rounds to 0.05, and 0.15 to 0.1.
/// A step with neither keeps four decimals.
Decimal roundedToStep(const Decimal& amount, const Decimal& step);

/// Rounds a list price by the step of its currency, 0.01 when it has none. Currency 0 gives 0.
Decimal proundlp(Context& ctx, const Decimal& amount, int currency);

} // namespace telvoran
