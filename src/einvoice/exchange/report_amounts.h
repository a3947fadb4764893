#pragma once

#include "einvoice/exchange/report_documents.h"

namespace telvoran {

/// What one document adds to a daily report, in national currency and rounded to cents.
struct ReportedAmounts {
    /// Of all its lines, the non-billable ones too. It only decides whether a ticket is above the threshold.
    Decimal net{};
    Decimal basic{};
    Decimal basicVat{};
    Decimal minimum{};
    Decimal minimumVat{};
    Decimal exempt{};
    Decimal otherRate{}; ///< at a rate of VAT that is neither basic, minimum nor 0
    Decimal otherRateVat{};
    Decimal withheld{};
    Decimal exported{};
};

/// The totals of its CFE, each converted to national currency before it is rounded; all 0 for an annulled document.
ReportedAmounts reportedAmounts(const ReportedDocument& document);

} // namespace telvoran
