#include "einvoice/exchange/report_review.h"

#include "einvoice/exchange/daily_report.h"
#include "einvoice/exchange/report_documents.h"
#include "einvoice/exchange/report_sending.h"
#include "einvoice/issuing/document_rules.h"
#include "einvoice/services/authority.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/store/cfe_record.h"
#include "einvoice/store/efactur_store.h"
#include "einvoice/store/file_names.h"
#include "installation/audit.h"
#include "installation/company.h"
#include "installation/heartbeat.h"
#include "library/xml_text.h"
#include "platform/context.h"
#include "platform/values/text.h"
#include "tables/currencies.h"
#include "tables/installation.h"

#include <algorithm>
#include <map>
#include <set>
#include <variant>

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

/// Whether the authority has had a report of the date under that sequence, in any state; nothing when it does not
/// answer.
std::optional<bool> hasReached(Context& ctx, Date date, int sequence)
{
    const QString answer = xStatRep(ctx, date, sequence);
    if (answer.isEmpty())
        return std::nullopt;
    return !gettoken(answer, "DatosReporte").isEmpty();
}

/// The highest sequence of those reports that `is` picks; nothing when there is none.
const SignedReport* highest(const std::vector<SignedReport>& reports, const auto& is)
{
    const SignedReport* found = nullptr;
    for (const SignedReport& report : reports) {
        if (is(report) && (!found || report.sequence > found->sequence))
            found = &report;
    }
    return found;
}

/// Whether the report counts just the CFEs that the day holds. One that the version before signed is held to the
/// numbers that it carries, and to how many contingency CFEs of each type it says that it counts.
bool countsJust(const SignedReport& report, const std::vector<CfeNumber>& held)
{
    std::vector<CfeNumber> counts = report.counts;
    std::sort(counts.begin(), counts.end());
    if (!report.tallied)
        return counts == held;
    std::vector<CfeNumber> numbered;
    std::map<int, int> tally;
    for (const CfeNumber& cfe : held) {
        if (CfeType::ordinary(cfe.type) == cfe.type)
            numbered.push_back(cfe);
        else
            ++tally[cfe.type];
    }
    std::erase_if(tally, [](const auto& each) { return each.second == 0; });
    std::map<int, int> told = *report.tallied;
    std::erase_if(told, [](const auto& each) { return each.second == 0; });
    return counts == numbered && tally == told;
}

/// A day of whose reports the record knows nothing, as after an older copy of it was put back: the authority is asked
/// which of the day's sequences it holds before a report is built. One that it lists accepted is taken in as the
/// day's accepted report, counting what the day holds unless its file in ACEPTADS says what it counts; otherwise the
/// first sequence that the authority does not hold is the one to build.
std::variant<int, QString> askedOfTheAuthority(Context& ctx, const EfacturStore& store, Date date,
                                               const std::vector<CfeNumber>& held)
{
    const QString taxId = trimBlanks(pgetruc(ctx));
    for (int sequence = 1; sequence <= lastSequenceResent; ++sequence) {
        const QString answer = xStatRep(ctx, date, sequence);
        if (answer.isEmpty())
            return QStringLiteral("DGI no responde");
        const QStringList listed = firstElements(answer, "DatosReporte", answer.size());
        if (listed.isEmpty())
            return sequence;
        const bool accepted = std::ranges::any_of(
            listed, [](const QString& each) { return trimBlanks(valueOf(each, "Estado")).startsWith(u"AR"); });
        if (accepted) {
            const SignedReport report{
                .date = date, .sequence = sequence, .file = reportFileName(taxId, date, sequence), .counts = held};
            if (!takeInAcceptedReport(ctx, CfeRecord::of(ctx), store, report))
                return QStringLiteral("no se puede escribir ") + CfeRecord::fileName;
            return 0;
        }
    }
    return QStringLiteral("ya usó %1 secuencias").arg(lastSequenceResent);
}

/// The sequence under which the date's report is to be built so that it counts just what the day holds: 0 when an
/// accepted report, or one on its way, counts that already, and the reason when none can be built.
std::variant<int, QString> sequenceToCount(Context& ctx, const EfacturStore& store,
                                           const std::vector<SignedReport>& reports, Date date,
                                           const std::vector<CfeNumber>& held)
{
    if (reports.empty())
        return askedOfTheAuthority(ctx, store, date, held);
    const StoreFolder& waiting = store.waiting;
    const SignedReport* accepted =
        highest(reports, [](const SignedReport& report) { return report.state == ReportFate::Accepted; });
    if (accepted && countsJust(*accepted, held))
        return 0;
    const SignedReport* latest = highest(reports, [](const SignedReport& /*report*/) { return true; });
    if (latest && latest != accepted && latest->state != ReportFate::Rejected) {
        // One that never went is built again in its place, also when a stop left it without its file. One that went
        // may have been taken in, whatever became of its reply: built again with other contents under its sequence,
        // it would be refused as a repetition.
        const bool neverWent = latest->state == ReportFate::Signed;
        if (countsJust(*latest, held) && (!neverWent || waiting.hasInAnyCase(latest->file)))
            return 0;
        if (neverWent)
            return latest->sequence;
        const auto reached = hasReached(ctx, date, latest->sequence);
        if (!reached)
            return QStringLiteral("DGI no responde");
        if (!*reached)
            return latest->sequence;
    }
    const int next = latest ? latest->sequence + 1 : 1;
    if (next > lastSequenceResent)
        return QStringLiteral("ya usó %1 secuencias").arg(lastSequenceResent);
    return next;
}

/// Every CFE that a day holds ends in an accepted report of that day, and no other: as when one was signed after the
/// report went, with a clock set back or an old stamp kept, when the report's reply was lost, or when a CFE left the
/// day, its envelope rejected after the report went. The program's record says which CFEs a day holds and which
/// each of its reports counts, whatever the rows and the names of the files say now. A day that still lacks such a
/// report is named in the trail, with the reason.
void reportLateDocuments(Context& ctx, Date from, Date to, const std::set<Date>& builtTonight)
{
    const EfacturStore store = efacturStore(ctx);
    for (Date date = from; date <= to; date = date + 1) {
        if (builtTonight.contains(date))
            continue;
        const auto documents = readCountedDocuments(ctx, date);
        const std::vector<SignedReport> reports =
            documents ? CfeRecord::of(ctx).reportsOf(date) : std::vector<SignedReport>();
        const std::vector<CfeNumber> held = documents ? numbersOf(*documents) : std::vector<CfeNumber>();
        const bool countsNothing = std::ranges::none_of(reports, [](const SignedReport& report) {
            return !report.counts.empty()
                   || (report.tallied
                       && std::ranges::any_of(*report.tallied, [](const auto& each) { return each.second > 0; }));
        });
        if (documents && held.empty() && countsNothing && signedRowsTheRecordLacks(ctx, date).isEmpty())
            continue;
        const auto sequence =
            documents ? sequenceToCount(ctx, store, reports, date, held)
                      : std::variant<int, QString>(QStringLiteral("no se puede leer ") + CfeRecord::fileName);
        QString lacking;
        bool built = false;
        if (const auto* reason = std::get_if<QString>(&sequence)) {
            lacking = *reason;
        } else if (const int due = std::get<int>(sequence); due > 0) {
            pdaemts(ctx, erpDaemonUser);
            built = true;
            if (const DailyReport report = prepdiar(ctx, date, due); report.outcome != ReportOutcome::Written)
                lacking = report.why;
        }
        if (!lacking.isEmpty())
            auditOnceADay(ctx, erpDaemonUser,
                          "Sin Reporte Diario del " + date.toText() + " con todos sus CFE: " + lacking);
        if (built && cancelCheck(ctx.op))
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
    for (const QString& listed : firstElements(list, "DatosReporte", mostReportsExamined)) {
        chosen = listed;
        if (stateIn(chosen) == ReportState::Processed)
            break;
        ++position;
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
    std::set<Date> built;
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
            built.insert(date);
        }
        if (cancelled)
            break;
    }
    if (!cancelled && ctx.db.failures() == failuresBefore)
        reportLateDocuments(ctx, from, today - 1, built);
    ctx.db.commit();
}

} // namespace telvoran
