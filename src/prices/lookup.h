#pragma once

#include "platform/context.h"

namespace telvoran {

/// Which price is wanted, and for what document.
struct PriceRequest {
    int list = 0;
    qint64 product = 0;
    int currency = 0;
    Date date{}; ///< the document's issue date
    /// One that begins with "NC" is priced at `affectedDate`, if it has one; "NO" rules out the dialog.
    QString documentType{};
    Date affectedDate{};
    Decimal surcharge{}; ///< in percent; a negative one lowers the price
};

/// The price of one unit, not rounded: from the list, else from its associated list, else from the
/// operator. It is 0 for an unknown product, and when it must be converted without that very day's rate.
Decimal pgetpriz(Context& ctx, const PriceRequest& request);

} // namespace telvoran
