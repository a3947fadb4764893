#include "einvoice/exchange/report_review.h"

#include "einvoice/exchange/daily_report.h"
#include "einvoice/exchange/report_documents.h"
#include "einvoice/services/authority.h"
#include "einvoice/signing/certificate.h"
#include "installation/heartbeat.h"
#include "library/xml_text.h"
#include "platform/context.h"
#include "tables/currencies.h"
#include "tables/installation.h"

#include <algorithm>

namespace telvoran {

namespace {

constexpr int mostReportsExamined = 99;
constexpr int oldestReviewed = 100;
constexpr int newestReviewed = 10;
constexpr int lastSequenceResent = 10;

QString receiptIdIn(const QString& xml)
{
    return valueOf(xml, "IdReceptor");
}

ReportState stateIn(const QString& listedReport)
{
    const QString code = valueOf(listedReport, "Estado");
    return code.isEmpty() ? ReportState::None : static_cast<ReportState>(code.front().unicode() - u'A' + 1);
}

/// The list does not tell sequences, so each is asked for in turn, from the highest that it can be.
int sequenceOf(Context& ctx, Date date, const QString& receiptId, int highest)
{
    if (receiptId.isEmpty())
        return 0;
    int sequence = highest;
    while (sequence > 0 && receiptIdIn(xStatRep(ctx, date, sequence)) != receiptId)
        --sequence;
    return sequence;
}

bool isComplete(const ReportStanding& standing)
{
    return standing.state > ReportState::None && standing.state < ReportState::NoAnswer && standing.sequence > 0;
}

ColumnValues stateRowOf(Date date)
{
    return {COTIZA::Cod_moneda(dailyReportCurrency), COTIZA::Fecha_coti(date)};
}

/// Commits, so that no row stays locked through the questions about the next dates.
void record(Database& db, Date date, const ReportStanding& standing)
{
    db.insert(COTIZA::table, stateRowOf(date));
    if (isComplete(standing))
        db.update({COTIZA::Arbitraje_(*standing.state), COTIZA::MoneIndice(standing.sequence)}, stateRowOf(date));
    db.commit();
}

/// The dates on which the authority left no doubt.
struct Standings {
    std::vector<Date> certain;
    bool cancelled = false;
};

/// Records each date's standing.
Standings recordStandings(Context& ctx, Date from, Date to)
{
    Standings standings;
    auto& certain = standings.certain;
    for (Date date = from; date <= to; date = date + 1) {
        const ReportStanding standing = pstatrep(ctx, date);
        if (!standing.state || isComplete(standing))
            certain.push_back(date);
        if (standing.state <= ReportState::None)
            continue;
        record(ctx.db, date, standing);
        if (cancelCheck(ctx.op)) {
            std::erase_if(certain, [&](Date each) { return each != from; });
            standings.cancelled = true;
            break;
        }
    }
    return standings;
}

bool isDueAgain(ReportState state, int sequence)
{
    const bool refused = state == ReportState::Rejected || state == ReportState::Questioned;
    return state == ReportState::None || (refused && sequence < lastSequenceResent);
}

/// A document signed on a day whose report had gone, as with a clock set back or an old stamp kept, is counted
/// by that day's next report. A report still waiting is built again in its place.
void reportLateDocuments(Context& ctx, Date from, Date to)
{
    const ReportFiles reports(ctx);
    for (const auto& [date, most] : mostReportedBetween(ctx, from, to)) {
        const auto last = reports.lastOf(date);
        if (!last || most <= last->counted || countReportedDocuments(ctx, date) <= last->counted)
            continue;
        pdaemts(ctx, erpDaemonUser);
        prepdiar(ctx, date, last->waiting ? last->sequence : last->next);
        if (cancelCheck(ctx.op))
            return;
    }
}

} // namespace

ReportStanding pstatrep(Context& ctx, Date date)
{
    const QString list = xStatRep(ctx, date);
    if (list.isEmpty())
        return {ReportState::NoAnswer};

    QString chosen;
    int position = 1;
    for (; position <= mostReportsExamined; ++position) {
        const QString listed = gettoken(list, "DatosReporte", position);
        if (listed.isEmpty())
            break;
        chosen = listed;
        if (stateIn(chosen) == ReportState::Processed)
            break;
    }
    if (chosen.isEmpty())
        return {};
    return {stateIn(chosen), sequenceOf(ctx, date, receiptIdIn(chosen), position)};
}

void pdaemdgi10(Context& ctx)
{
    const int failuresBefore = ctx.db.failures();
    const Date today = ctx.clock.today();
    const Date from = std::max(today - oldestReviewed, electronicInvoicingStart(ctx));
    if (pgetcertemp(ctx).isEmpty()) {
        ctx.db.commit();
        return;
    }
    auto [dates, cancelled] = recordStandings(ctx, from, today - newestReviewed);
    for (const Date date : dates) {
        const Row stored = ctx.db.find(stateRowOf(date));
        // A state that could not be stored or read would look like a report that was never sent.
        if (ctx.db.failures() != failuresBefore)
            break;
        cancelled = (stored && cancelCheck(ctx.op)) || cancelled;
        const auto sequence = static_cast<int>(stored[COTIZA::MoneIndice].toInteger());
        if (isDueAgain(static_cast<ReportState>(stored[COTIZA::Arbitraje_].toInteger()), sequence)) {
            pdaemts(ctx, erpDaemonUser);
            prepdiar(ctx, date, sequence + 1);
        }
        if (cancelled)
            break;
    }
    if (!cancelled && ctx.db.failures() == failuresBefore)
        reportLateDocuments(ctx, from, today - 1);
    ctx.db.commit();
}

} // namespace telvoran
