#pragma once

#include "platform/values/decimal.h"

namespace telvoran {

/// An amount raised by a percentage, or lowered by a negative one; not rounded.
inline Decimal raisedBy(const Decimal& amount, const Decimal& percent)
{
    return amount * (100 + percent) / 100;
}

/// What is left of 1 after two discounts in percent, one applied after the other.
inline Decimal discountFactor(const Decimal& first, const Decimal& second)
{
    return (1 - first / 100) * (1 - second / 100);
}

} // namespace telvoran
