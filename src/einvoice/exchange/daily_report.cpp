#include "einvoice/exchange/daily_report.h"

#include "einvoice/exchange/report_documents.h"
#include "einvoice/exchange/report_summaries.h"
#include "einvoice/exchange/state_adjustment.h"
#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/signed_record.h"
#include "einvoice/services/web_service.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/signing/xml_signature.h"
#include "einvoice/store/cfe_record.h"
#include "einvoice/store/efactur_store.h"
#include "einvoice/store/file_names.h"
#include "installation/audit.h"
#include "installation/company.h"
#include "library/dates.h"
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

/// A report signed, and the CFEs that it counts; or why there is none.
struct Signed {
    QString text{};
    std::vector<CfeNumber> counts{};
    QString why{};
};

/// Empty when it cannot be signed, or when a failed read may have left something out.
Signed signedReport(Context& ctx, const QString& taxId, Date date, int sequence)
{
    ReporteDefType report;
    report.caratula.version = "1.0";
    report.caratula.rucemisor = taxId;
    report.caratula.fecharesumen = date.toIso();
    report.caratula.secenvio = sequence;
    report.caratula.tmstfirmaenv = Iso_DateString(ctx.clock);

    adjustStates(ctx, date);
    const int failuresBefore = ctx.db.failures();
    // No ticket is signed on a day without the indexed unit's value: such a day has none to tell apart.
    const Decimal ticketThreshold = receiverThreshold(ctx, date).value_or(0);
    const auto documents = readReportedDocuments(ctx, date);
    if (!documents)
        return {.why = QStringLiteral("no se puede leer ") + CfeRecord::fileName};
    // Such a day is not reported short of what it holds.
    if (const QString lacking = signedRowsTheRecordLacks(ctx, date); !lacking.isEmpty()) {
        auditOnceADay(ctx, erpDaemonUser, "Sin Reporte Diario del " + date.toText() + ": " + lacking);
        return {.why = lacking};
    }
    QStringList fromRows;
    for (const ReportedDocument& document : *documents) {
        addToReport(report, document, ticketThreshold);
        if (document.fromRow)
            fromRows << keyText(document.key);
    }
    if (ctx.db.failures() != failuresBefore)
        return {.why = QStringLiteral("la base de datos falló")};
    if (!fromRows.isEmpty())
        auditOnceADay(ctx, erpDaemonUser,
                      "Reporte Diario del " + date.toText() + " cuenta sin registro " + manyNamed(fromRows));
    // The authority would refuse the whole day for it, the CFEs that are counted once too.
    if (const auto twice = cfeCountedTwice(report))
        return {.why = "cuenta dos veces el CFE " + *twice};
    QString text = xCryptoSign(ctx, report.toXml(), "Reporte");
    if (text.isEmpty())
        return {.why = QStringLiteral("no se pudo firmar")};
    return {std::move(text), numbersOf(*documents)};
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

DailyReport prepdiar(Context& ctx, Date date, int sequence)
{
    if (date < electronicInvoicingStart(ctx))
        return {ReportOutcome::BeforeElectronicInvoicing, sequence};
    if (pgetcertemp(ctx).isEmpty())
        return {ReportOutcome::NoCertificate, sequence, {}, QStringLiteral("no hay certificado")};
    const EfacturStore store = efacturStore(ctx);
    if (!store.waiting.exists())
        return {ReportOutcome::NoFolder, sequence, {}, QStringLiteral("no hay carpeta EFACTUR")};
    // Without them the report is still written, and waits until it can be filed.
    std::ignore = store.accepted.make();
    std::ignore = store.rejected.make();

    const QString taxId = pgetruc(ctx);
    // The authority would reject it, and its sequence would be spent.
    if (const QString fault = issuerTaxIdFault(ctx, taxId); !fault.isEmpty()) {
        auditOnceADay(ctx, erpDaemonUser, "Sin Reporte Diario: " + fault);
        return {ReportOutcome::NoCertificate, sequence, {}, fault};
    }
    if (sequence == nextFreeSequence) {
        const DailyReport found = searchSequence(store, taxId, date);
        if (found.outcome != ReportOutcome::Written)
            return found;
        sequence = found.sequence;
    }

    const QString name = reportFileName(taxId, date, sequence);
    const Signed report = signedReport(ctx, taxId, date, sequence);
    const auto notWritten = [&](const QString& why) {
        return DailyReport{ReportOutcome::NotWritten, sequence, {}, why};
    };
    if (report.text.isEmpty())
        return notWritten(report.why);
    // The record has it before it can leave, so that what becomes of it is known whatever the tree says.
    CfeRecord* record = knownCfeRecord(ctx);
    if (!record
        || !record->noteReportSigned(
            {.date = date, .sequence = sequence, .file = name, .signedAt = ctx.clock.now(), .counts = report.counts}))
        return notWritten(QStringLiteral("no se puede escribir ") + CfeRecord::fileName);
    if (!store.waiting.replace(name, report.text.toUtf8()))
        return notWritten(QStringLiteral("no se puede escribir en EFACTUR"));
    return {ReportOutcome::Written, sequence, store.waiting.pathOf(name)};
}

} // namespace telvoran
