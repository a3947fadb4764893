#pragma once

#include "einvoice/exchange/report_documents.h"
#include "einvoice/xml/types.h"

namespace telvoran {

/// Counts a document in the report, and adds it to the summary of its CFE type. A document whose type
/// has no summary, or one that is not for its class, is only counted.
/// `ticketThreshold` is the net amount above which tickets are counted apart.
void addToReport(ReporteDefType& report, const ReportedDocument& document, const Decimal& ticketThreshold);

/// The first CFE that a report counts twice, in the used or in the annulled numbers of one summary, as "101 A 1001":
/// the authority refuses the whole day's report for it.
std::optional<QString> cfeCountedTwice(const ReporteDefType& report);

} // namespace telvoran
