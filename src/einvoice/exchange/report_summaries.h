#pragma once

#include "einvoice/exchange/report_documents.h"
#include "einvoice/xml/types.h"

namespace telvoran {

/// Counts a document in the report, and adds it to the summary of its CFE type. A document whose type
/// has no summary, or one that is not for its class, is only counted.
/// `ticketThreshold` is the net amount above which tickets are counted apart.
void addToReport(ReporteDefType& report, const ReportedDocument& document, const Decimal& ticketThreshold);

} // namespace telvoran
