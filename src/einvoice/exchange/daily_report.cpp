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
#include "library/xml_text.h"
#include "platform/os/files.h"
#include "tables/installation.h"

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
    for (const ReportedDocument& document : readReportedDocuments(ctx, date))
        addToReport(report, document, ticketThreshold);
    return ctx.db.failures() == failuresBefore ? xCryptoSign(ctx, report.toXml(), "Reporte") : QString();
}

} // namespace

Date electronicInvoicingStart(Context& ctx)
{
    return ctx.db.find({EMPRES::Cod_empres(ownCompany)}, {EMPRES::EmprAlElec})[EMPRES::EmprAlElec];
}

namespace {

std::map<QString, QString> reportsIn(const StoreFolder& folder)
{
    std::map<QString, QString> names;
    for (const FileEntry& file : folder.list("rep_*.xml"))
        names.emplace(file.name.toLower(), file.name);
    return names;
}

} // namespace

ReportFiles::ReportFiles(Context& ctx)
    : m_taxId(pgetruc(ctx)), m_store(efacturStore(ctx)), m_waiting(reportsIn(m_store.waiting)),
      m_accepted(reportsIn(m_store.accepted)), m_rejected(reportsIn(m_store.rejected))
{}

std::optional<LastReport> ReportFiles::lastOf(Date date) const
{
    std::optional<LastReport> last;
    for (int sequence = 1;; ++sequence) {
        const QString name = reportFileName(m_taxId, date, sequence).toLower();
        const auto waiting = m_waiting.find(name);
        const auto accepted = m_accepted.find(name);
        if (waiting != m_waiting.end() || accepted != m_accepted.end()) {
            const QString path = waiting != m_waiting.end() ? m_store.waiting.pathOf(waiting->second)
                                                            : m_store.accepted.pathOf(accepted->second);
            const QString report = QString::fromUtf8(readFile(path).value_or(QByteArray()));
            last = LastReport{sequence, waiting != m_waiting.end(), valueOf(report, "CantComprobantes").toInt()};
        } else if (!m_rejected.contains(name)) {
            if (last)
                last->next = sequence;
            return last;
        }
    }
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
