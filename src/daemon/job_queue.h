#pragma once

#include "platform/context.h"
#include "tables/documents.h"

#include <vector>

// Other programs queue a job to have one day's sales documents posted. It is worked in steps, one for
// each pass of the loop, so that the invoicing circuit never waits long for it.

namespace telvoran {

/// Names one job.
struct JobKey {
    Date date;       ///< `CoboFech`
    DateTime queued; ///< `CoboTStamp`
};

/// The waiting jobs that are due today, of any kind, oldest first.
std::vector<JobKey> waitingJobs(Context& ctx);

/// Returns to the queue each posting job that a stopped program left running, and that nobody has
/// worked on today. No document can be posted twice by that. Commits if there is any.
void requeueAbandonedJobs(Context& ctx);

/// Takes a waiting posting job one step on: makes its lines, works up to 201 of them, or closes it.
/// Leaves any other job alone. Commits.
void pdemkwy2020(Context& ctx, const JobKey& job);

/// Makes a line for each unposted document of the job's day and kind, unless it has lines. Commits.
void pdemfactgfi(Context& ctx, const JobKey& job);

/// Posts the document of a job line. One of the outside provider's kinds is issued first, and stays
/// unposted, with an audit line, when that fails.
void pdemucfe_1(Context& ctx, const DocumentKey& key);

} // namespace telvoran
