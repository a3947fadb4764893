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

/// The CFEs that a report counts: the numbers of its ranges, by type and series, and its contingency CFEs, whose
/// numbers it does not carry, by how many of each type.
class CountedCfes {
public:
    explicit CountedCfes(const ReporteDefType& report);
    /// What a report of these documents would count.
    explicit CountedCfes(const std::vector<ReportedDocument>& documents);

    /// Whether every CFE that the other counts is counted here too.
    [[nodiscard]] bool includes(const CountedCfes& other) const;

private:
    /// Sorted, and neither overlapping nor touching.
    using Spans = std::vector<std::pair<qint64, qint64>>;

    void joinSpans();

    std::map<std::pair<int, QString>, Spans> m_numbers;
    std::map<int, qint64> m_contingent;
};

} // namespace telvoran
