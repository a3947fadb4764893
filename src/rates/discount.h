#pragma once

#include "platform/values/decimal.h"

namespace telvoran {

/// What is left of 1 after two discounts in percent, one applied after the other.
inline Decimal discountFactor(const Decimal& first, const Decimal& second)
{
    return (1 - first / 100) * (1 - second / 100);
}

} // namespace telvoran
