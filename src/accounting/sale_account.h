#pragma once

#include "platform/context.h"

namespace telvoran {

/// What a document says of one of its lines.
struct SaleAccountRequest {
    qint64 product = 0;
    int list = 0;
    bool listIsBinding = false; ///< the line names its list; otherwise that list is only preferred
    int currency = 0;
    Decimal vatRate{};
    Date date{};
    int entry = 0; ///< named in the audit line; without one, none is written
};

/// Where the amount of a line goes, and under which tax code.
struct SaleAccount {
    Decimal account{};
    int vatCode = 0;

    friend bool operator==(const SaleAccount&, const SaleAccount&) = default;
};

/// Takes them from the product's row in the sale list that best fits the line, or else from its
/// subfamily. A doubtful choice is audited, which commits.
SaleAccount pgetivli(Context& ctx, const SaleAccountRequest& request);

/// The sales account of a product's subfamily; 0 when either is missing.
Decimal pgetvenimp(Context& ctx, qint64 product);

} // namespace telvoran
