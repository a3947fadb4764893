#pragma once

#include "daemon/job_queue.h"
#include "einvoice/services/slow_calls.h"
#include "platform/context.h"
#include "tables/documents.h"

#include <functional>

namespace telvoran {

/// The work that the loop schedules. The loop knows when each step is due, and nothing of what it does.
struct LoopSteps {
    std::function<void()> loadCertificate;
    /// Whether the tax authority answers.
    std::function<bool()> probeAuthority;

    // Every pass.
    std::function<void()> fetchDollarRate;
    std::function<void(const DocumentKey&)> issueDocument;
    std::function<void()> readMailbox;
    /// False when the authority left an envelope unanswered.
    std::function<bool()> workOutbox;
    std::function<void(const DocumentKey&)> queryState;
    /// False when the authority did not answer.
    std::function<bool(const DocumentKey&)> adjustState;
    std::function<void()> sendDailyReports;
    std::function<void()> answerSuppliers;
    /// Last, so that nothing for the authority waits for a mail server.
    std::function<void()> mailFirms;

    // The night.
    /// False when the day is left without its report.
    std::function<bool(Date)> closeDay;
    std::function<void(Date)> refundVat;
    std::function<void(Date)> invoiceFees;
    std::function<void()> purgeEnvelopes;
    std::function<void()> reviewDailyReports;
    std::function<void()> annulPreSales;
    std::function<void(const JobKey&)> advanceJob;

    /// Tells the loop which of the authority's steps another step kept from its service: that step goes first in the
    /// next pass; and which documents' states were asked in vain: they go last. Empty for a run without web services.
    std::function<WebCallTally()> webCalls{};
};

/// The daemon's own steps.
LoopSteps daemonSteps(Context& ctx);

/// The scheduling loop: probes until the tax authority answers, and then makes pass after pass.
///
/// | hours          | after a pass                          |
/// |----------------|---------------------------------------|
/// | 02:00 to 03:00 | yesterday's daily report              |
/// | 03:00 to 04:00 | the nightly steps, once for each date |
/// | 05:00 to 08:00 | one step of each waiting job          |
///
/// It returns only when the operator stops it: by "666" during a rest, by a confirmed cancel, which
/// lets the iteration finish, or through `stopRequested`, which is asked wherever a key is.
void PDemZovBvo(Context& ctx, const LoopSteps& steps, const std::function<bool()>& stopRequested);

} // namespace telvoran
