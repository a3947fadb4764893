#include "einvoice/exchange/daily_report.h"

#include "einvoice/exchange/report_summaries.h"
#include "einvoice/exchange/state_adjustment.h"
#include "einvoice/services/web_service.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/signing/xml_signature.h"
#include "einvoice/store/efactur_store.h"
#include "einvoice/store/file_names.h"
#include "installation/audit.h"
#include "installation/company.h"
#include "library/dates.h"
#include "platform/os/files.h"
#include "tables/installation.h"

#include <set>
#include <tuple>

namespace telvoran {

namespace {

/// The folder in which each of a date's reports lies is all that is known of it.
DailyReport searchSequence(const EfacturStore& store, const QString& taxId, Date date)
{
    for (int sequence = 1;; ++sequence) {
        const QString name = reportFileName(taxId, date, sequence);
        if (store.waiting.hasInAnyCase(name))
            return {ReportOutcome::StillWaiting, sequence};
        if (!store.rejected.hasInAnyCase(name))
            return {store.accepted.hasInAnyCase(name) ? ReportOutcome::AlreadyAccepted : ReportOutcome::Written,
                    sequence};
    }
}

/// Stops at the first question that goes unanswered: the rest are reported as they are stored.
void adjustStates(Context& ctx, Date date)
{
    if (!xHayWS(ctx))
        return;
    for (const DocumentKey& key : documentsSignedOn(ctx, date)) {
        if (pajudgi(ctx, key).outcome == Adjustment::NoAnswer)
            return;
    }
}

/// Signed; empty when it cannot be signed, or when a failed read may have left something out.
QString signedReport(Context& ctx, const QString& taxId, Date date, int sequence)
{
    ReporteDefType report;
    report.caratula.version = "1.0";
    report.caratula.rucemisor = taxId;
    report.caratula.fecharesumen = date.toIso();
    report.caratula.secenvio = sequence;
    report.caratula.tmstfirmaenv = Iso_DateString(ctx.clock);

    adjustStates(ctx, date);
    const int failuresBefore = ctx.db.failures();
    const Decimal ticketThreshold = receiverThreshold(ctx, date);
    // Two documents may have been signed under one number by a version before: the authority holds one CFE.
    std::set<std::tuple<int, QString, qint64>> counted;
    for (const ReportedDocument& document : readReportedDocuments(ctx, date)) {
        if (counted.emplace(document.cfeType, seriesOf(document.key.type), document.key.number).second)
            addToReport(report, document, ticketThreshold);
    }
    if (ctx.db.failures() != failuresBefore)
        return {};
    // The authority would refuse the whole day for it, the CFEs that are counted once too.
    if (const auto twice = cfeCountedTwice(report)) {
        auditOnceADay(ctx, erpDaemonUser,
                      "Sin Reporte Diario del " + date.toText() + ": cuenta dos veces el CFE " + *twice);
        return {};
    }
    return xCryptoSign(ctx, report.toXml(), "Reporte");
}

} // namespace

Date electronicInvoicingStart(Context& ctx)
{
    return ctx.db.find({EMPRES::Cod_empres(ownCompany)}, {EMPRES::EmprAlElec})[EMPRES::EmprAlElec];
}

std::optional<ReportName> reportNamed(const QString& name)
{
    const QStringList parts = withoutExtension(name).split(u'_');
    if (parts.size() != 4)
        return std::nullopt;
    bool isNumber = false;
    const int sequence = parts[3].toInt(&isNumber);
    const QString& day = parts[2];
    const Date date = Date::fromIso(day.left(4) + u'-' + day.mid(4, 2) + u'-' + day.mid(6));
    if (!isNumber || reportFileName(parts[1], date, sequence).compare(name, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return ReportName{parts[1], date, sequence};
}

ReportFiles::ReportFiles(Context& ctx) : m_taxId(pgetruc(ctx))
{
    const EfacturStore store = efacturStore(ctx);
    take(store.rejected, nullptr);
    take(store.accepted, &FiledReports::accepted);
    take(store.waiting, &FiledReports::waiting);
}

void ReportFiles::take(const StoreFolder& folder, int FiledReports::*highest)
{
    for (const FileEntry& file : folder.list("rep_*.xml")) {
        const auto named = reportNamed(file.name);
        if (!named || named->taxId.compare(m_taxId, Qt::CaseInsensitive) != 0)
            continue;
        const auto [taxId, date, sequence] = *named;
        FiledReports& filed = m_dates[date];
        filed.next = std::max(filed.next, sequence + 1);
        if (highest) {
            filed.*highest = std::max(filed.*highest, sequence);
            m_paths[{date, sequence}] = folder.pathOf(file.name);
        }
    }
}

FiledReports ReportFiles::of(Date date) const
{
    const auto filed = m_dates.find(date);
    return filed == m_dates.end() ? FiledReports() : filed->second;
}

QByteArray ReportFiles::read(Date date, int sequence) const
{
    const auto path = m_paths.find({date, sequence});
    return path == m_paths.end() ? QByteArray() : readFile(path->second).value_or(QByteArray());
}

DailyReport prepdiar(Context& ctx, Date date, int sequence)
{
    if (date < electronicInvoicingStart(ctx))
        return {ReportOutcome::BeforeElectronicInvoicing, sequence};
    if (pgetcertemp(ctx).isEmpty())
        return {ReportOutcome::NoCertificate, sequence};
    const EfacturStore store = efacturStore(ctx);
    if (!store.waiting.exists())
        return {ReportOutcome::NoFolder, sequence};
    // Without them the report is still written, and waits until it can be filed.
    std::ignore = store.accepted.make();
    std::ignore = store.rejected.make();

    const QString taxId = pgetruc(ctx);
    // The authority would reject it, and its sequence would be spent.
    if (const QString fault = issuerTaxIdFault(ctx, taxId); !fault.isEmpty()) {
        auditOnceADay(ctx, erpDaemonUser, "Sin Reporte Diario: " + fault);
        return {ReportOutcome::NoCertificate, sequence};
    }
    if (sequence == nextFreeSequence) {
        const DailyReport found = searchSequence(store, taxId, date);
        if (found.outcome != ReportOutcome::Written)
            return found;
        sequence = found.sequence;
    }

    const QString name = reportFileName(taxId, date, sequence);
    if (!store.waiting.replace(name, signedReport(ctx, taxId, date, sequence).toUtf8()))
        return {ReportOutcome::NotWritten, sequence};
    return {ReportOutcome::Written, sequence, store.waiting.pathOf(name)};
}

} // namespace telvoran
