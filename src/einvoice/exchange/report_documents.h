#pragma once

#include "einvoice/issuing/sales_document.h"

#include <vector>

// What a daily report reads. The date and source of its exchange rate differ from those of the CFE on purpose.

namespace telvoran {

/// A signed document as the daily report sees it.
struct ReportedDocument {
    DocumentKey key{};
    DgiState state = DgiState::Accepted;
    CfeClass cfeClass = CfeClass::None;
    int cfeType = 0;
    int branchCode = 0;
    Date issued{};
    Decimal basicRate{};
    Decimal minimumRate{};
    /// National currency per unit of the document's.
    Decimal currencyFactor = 1;
    Decimal firstDiscount{};
    Decimal secondDiscount{};
    /// All of them, also those without a product, which count only towards the net amount of the threshold.
    std::vector<SalesLine> lines{};
    /// The net amount and its VAT rate, which stand in for missing lines.
    Decimal goods{};
    Decimal goodsRate{};

    /// Rejected or annulled: its number is used up, and its amounts count for nothing.
    [[nodiscard]] bool isAnnulled() const { return state < DgiState::Unsigned; }
};

/// The documents signed on a date, whatever became of them, by type, branch and number.
std::vector<DocumentKey> documentsSignedOn(Context& ctx, Date date);

/// Those of them that the report counts.
std::vector<ReportedDocument> readReportedDocuments(Context& ctx, Date date);

/// The same without their lines and rates: all that decides in which summary and range each is counted.
std::vector<ReportedDocument> readCountedDocuments(Context& ctx, Date date);

} // namespace telvoran
