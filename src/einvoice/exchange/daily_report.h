#pragma once

#include "einvoice/store/efactur_store.h"
#include "platform/values/date.h"

#include <QString>

#include <map>
#include <optional>

namespace telvoran {

struct Context;

/// How building a daily report ended, by the numbers that the ERP knows.
enum class ReportOutcome {
    Written = 0,
    StillWaiting = 1,
    AlreadyAccepted = 2,
    NotWritten = 4,
    NoFolder = 7,
    NoCertificate = 8,
    BeforeElectronicInvoicing = 9,
};

/// What `prepdiar` did.
struct DailyReport {
    ReportOutcome outcome = ReportOutcome::Written;
    /// The sequence given, or the one that the search reached.
    int sequence = 0;
    /// The full path; empty unless the report was written.
    QString file{};

    /// Whether a report is owed for the date and there is none.
    [[nodiscard]] bool failed() const
    {
        using enum ReportOutcome;
        return outcome == NotWritten || outcome == NoFolder || outcome == NoCertificate;
    }
};

/// Asks `prepdiar` for the first sequence that the authority has not rejected.
inline constexpr int nextFreeSequence = 0;

/// Brings the states of the documents signed on a date up to date, and writes their signed daily
/// report into EFACTUR. A given sequence replaces a waiting report of that sequence.
DailyReport prepdiar(Context& ctx, Date date, int sequence = nextFreeSequence);

/// Where a date's reports lie in the EFACTUR tree, by their highest sequences; 0 for none.
struct FiledReports {
    int accepted = 0;
    int waiting = 0;
    /// The sequence after every one that the date's reports have taken, rejected ones included.
    int next = 1;
};

/// The daily reports in the EFACTUR tree, each folder listed once, for a look at many dates.
class ReportFiles {
public:
    explicit ReportFiles(Context& ctx);

    [[nodiscard]] FiledReports of(Date date) const;
    /// The date's accepted or waiting report of that sequence, as it was signed; empty when it cannot be read.
    [[nodiscard]] QByteArray read(Date date, int sequence) const;

private:
    /// Adds a folder's reports to their dates: each raises the next sequence, and the highest that `highest` names.
    void take(const StoreFolder& folder, int FiledReports::*highest);

    QString m_taxId;
    std::map<Date, FiledReports> m_dates;
    /// Of each accepted or waiting report, by its date and sequence.
    std::map<std::pair<Date, int>, QString> m_paths;
};

/// What the name of a daily report's file tells.
struct ReportName {
    QString taxId;
    Date date;
    int sequence = 0;
};

/// Nothing for a name that is not one of a daily report.
std::optional<ReportName> reportNamed(const QString& name);

/// The company's first day of electronic invoicing; empty when it is not known.
Date electronicInvoicingStart(Context& ctx);

} // namespace telvoran
