/*
 * Ties the steps of the scheduling loop to the functions that do the work, so that the loop itself
 * needs to know none of them. Building the steps runs nothing: the work starts when the loop calls
 * one. Where the loop needs an outcome, the richer result of the function is narrowed here to a
 * yes or no.
 */
#include "daemon/scheduling_loop.h"

#include "daemon/nightly_jobs.h"
#include "einvoice/exchange/daily_report.h"
#include "einvoice/exchange/dollar_rate.h"
#include "einvoice/exchange/mailbox.h"
#include "einvoice/exchange/outbox.h"
#include "einvoice/exchange/received_envelopes.h"
#include "einvoice/exchange/report_review.h"
#include "einvoice/exchange/report_sending.h"
#include "einvoice/exchange/state_adjustment.h"
#include "einvoice/exchange/state_query.h"
#include "einvoice/issuing/issuing.h"
#include "einvoice/services/authority.h"
#include "einvoice/signing/certificate.h"

namespace telvoran {

LoopSteps daemonSteps(Context& ctx)
{
    // The lambdas hold `ctx` by reference, so it must outlive the steps. `adjustState` gives false
    // only for `NoAnswer`: an adjustment that ended in another way, even without a change, still
    // counts as answered.
    return {
        .loadCertificate = [&ctx] { pgetcertemp(ctx); },
        .probeAuthority = [&ctx] { return authorityAnswers(ctx); },

        .fetchDollarRate = [&ctx] { pdaemdgi9(ctx); },
        .issueDocument = [&ctx](const DocumentKey& key) { pdaemdgi(ctx, key); },
        .readMailbox = [&ctx] { pdaemdgi8(ctx); },
        .workOutbox = [&ctx] { return pdaemdgi2(ctx) == OutboxResult::Done; },
        .queryState = [&ctx](const DocumentKey& key) { pdaemdgi3(ctx, key); },
        .adjustState = [&ctx](const DocumentKey& key) { return pajudgi(ctx, key).outcome != Adjustment::NoAnswer; },
        .sendDailyReports = [&ctx] { pdaemdgi4(ctx); },
        .answerSuppliers = [&ctx] { pdaemdgi6(ctx); },
        .mailFirms = [&ctx] { mailFromOutbox(ctx); },

        .closeDay = [&ctx](Date day) { return !prepdiar(ctx, day).failed(); },
        .refundVat = [&ctx](Date day) { pdeviva(ctx, day); },
        .invoiceFees = [&ctx](Date day) { pgegastos3(ctx, day); },
        .purgeEnvelopes = [&ctx] { pdepurasobres(ctx); },
        .reviewDailyReports = [&ctx] { pdaemdgi10(ctx); },
        .annulPreSales = [&ctx] { pmenos4(ctx); },
        .advanceJob = [&ctx](const JobKey& job) { pdemkwy2020(ctx, job); },

        .webCalls = [&ctx] { return webCallTally(ctx); },
    };
}

} // namespace telvoran
