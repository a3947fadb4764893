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

/// A date's last report that the authority did not reject.
struct LastReport {
    int sequence = 0;
    bool waiting = false; ///< it is still to be sent
    /// Its `CantComprobantes`.
    int counted = 0;
    /// The sequence after every one that the date's reports have taken, rejected ones included.
    int next = 0;
};

/// The daily reports in the EFACTUR tree, each folder listed once, for a look at many dates.
class ReportFiles {
public:
    explicit ReportFiles(Context& ctx);

    /// Nothing when every report of the date was rejected, or none was built.
    [[nodiscard]] std::optional<LastReport> lastOf(Date date) const;

private:
    /// The real names of a folder's reports, by their names in lower case.
    using Names = std::map<QString, QString>;

    QString m_taxId;
    EfacturStore m_store;
    Names m_waiting;
    Names m_accepted;
    Names m_rejected;
};

/// The company's first day of electronic invoicing; empty when it is not known.
Date electronicInvoicingStart(Context& ctx);

} // namespace telvoran
