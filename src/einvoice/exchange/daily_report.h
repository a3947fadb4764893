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
    /// Why none was written, for the trail, when one is owed.
    QString why{};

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
