#pragma once

#include "einvoice/exchange/report_documents.h"
#include "einvoice/issuing/amounts.h"

namespace telvoran {

/// What one document adds to a daily report, in national currency and rounded to cents: the totals of its CFE.
struct ReportedAmounts : Amounts {
    /// Of all its lines, the non-billable ones too. It only decides whether a ticket is above the threshold.
    Decimal net{};
};

/// The totals of its CFE, each converted to national currency before it is rounded; all 0 for an annulled document.
ReportedAmounts reportedAmounts(const ReportedDocument& document);

} // namespace telvoran
