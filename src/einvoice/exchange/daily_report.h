#pragma once

#include "platform/values/date.h"

#include <QString>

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
};

/// Nothing when every report of the date was rejected, or none was built.
std::optional<LastReport> lastReportOf(Context& ctx, Date date);

/// The company's first day of electronic invoicing; empty when it is not known.
Date electronicInvoicingStart(Context& ctx);

} // namespace telvoran
