#pragma once

#include "platform/context.h"

namespace telvoran {

/// How a price is paid in instalments.
struct InstalmentTerms {
    int instalments = 0;
    Decimal termSurcharge{};      ///< in percent
    Decimal subfamilySurcharge{}; ///< in percent, on top of the term's
};

/// What a product sells for. Only the cash price is rounded.
struct SaleValue {
    Decimal unitPrice{}; ///< without VAT
    Decimal cashPrice{}; ///< with VAT
    Decimal afterPromotion{};
    InstalmentTerms terms{};
    Decimal financedPrice{};
    Decimal instalment{}; ///< 0 without instalments
};

/// What a product sells for today in the base sale list, less a promotion in percent. `fallback` holds
/// when its subfamily has no suggested term.
SaleValue pvalorvta(Context& ctx, qint64 product, const Decimal& promotion = 0, const InstalmentTerms& fallback = {});

} // namespace telvoran
