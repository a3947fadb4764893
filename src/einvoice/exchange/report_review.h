#pragma once

#include "platform/values/date.h"

#include <optional>

namespace telvoran {

struct Context;

/// A daily report's state: the place in the alphabet of the first letter of the authority's code.
enum class ReportState {
    None = 0,
    Received = 1,
    Rejected = 2,
    Processed = 4,
    Questioned = 5,
    NoAnswer = 9,
};

/// What the authority holds for one date.
struct ReportStanding {
    /// Nothing when it answers that it holds no report.
    std::optional<ReportState> state;
    /// 0 when it could not be found.
    int sequence = 0;
};

/// The state and sequence of a date's first processed report or, without one, of its last.
ReportStanding pstatrep(Context& ctx, Date date);

/// The nightly review of the reports from 100 to 10 days back: records their states, and builds again
/// those that are missing, rejected or questioned. A date whose standing could not be learnt waits for
/// the next night. Commits.
void pdaemdgi10(Context& ctx);

} // namespace telvoran
