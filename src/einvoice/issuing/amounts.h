#pragma once

#include "einvoice/issuing/sales_document.h"

namespace telvoran {

/// What was withheld under one code.
struct WithheldTotal {
    QString code;
    Decimal amount;
};

/// A document's totals, rounded to cents. They come from the lines' net amounts, also where the items
/// of the CFE carry gross prices.
struct Amounts {
    Decimal basic{};
    Decimal basicVat{};
    Decimal minimum{};
    Decimal minimumVat{};
    Decimal exempt{};
    Decimal nonBillable{};
    Decimal exported{};
    Decimal withheld{};
    std::vector<WithheldTotal> withheldByCode{};
    /// 0 when the document's own amount stands in for its lines.
    int countedLines = 0;
};

/// Whether a line takes part in the totals.
bool isCounted(const SalesDocument& document, const SalesLine& line);

/// Quantity times price times rate, not rounded.
Decimal withheldOn(const SalesLine& line);

Amounts workOutAmounts(const SalesDocument& document);

} // namespace telvoran
