#include "einvoice/exchange/report_sending.h"

#include "einvoice/exchange/daily_report.h"
#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/signed_record.h"
#include "einvoice/services/authority.h"
#include "einvoice/services/slow_calls.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/store/cfe_record.h"
#include "einvoice/store/efactur_store.h"
#include "einvoice/store/file_names.h"
#include "installation/audit.h"
#include "library/xml_text.h"
#include "platform/context.h"
#include "platform/values/text.h"
#include "tables/installation.h"

namespace telvoran {

namespace {

/// The authority's first reason for refusing a report, its code and its words; the whole reply lies beside the report.
QString refusalOf(const QString& reply)
{
    const QString reason = gettoken(reply, "MotivosRechazo");
    if (reason.isEmpty()) // the answer to a question about its state
        return "estado " + valueOf(gettoken(reply, "DatosReporte"), "Estado");
    return trimBlanks(valueOf(reason, "Motivo") + u' ' + valueOf(reason, "Glosa"));
}

/// Sends the reports that wait in EFACTUR, and files each where the authority's answer, or the record, says it
/// stands. The record has what became of a report before its file moves, and that it went before it goes.
class Sender {
public:
    Sender(Context& ctx, const EfacturStore& store, CfeRecord& record) : m_ctx(ctx), m_store(store), m_record(record) {}

    /// Sends one report, or first asks after it when it went before and its reply never came.
    ReportSending send(const QString& name, const QString& report)
    {
        const auto known = recorded(name);
        if (known && (known->state == ReportFate::Accepted || known->state == ReportFate::Rejected)) {
            fileAs(name, known->state); // its answer came before a stop
            return ReportSending::Done;
        }
        if (known && (known->state == ReportFate::Sent || known->state == ReportFate::ReplyMissing)) {
            const QString answer = xStatRep(m_ctx, known->date, known->sequence);
            if (answer.isEmpty())
                return keptBack(name);
            if (const auto held = heldBy(answer)) {
                fileByAnswer(*known, name, answer, *held);
                return ReportSending::Done;
            }
        }
        // A report that the record does not know went, as after a backup put back, goes only under a sequence that
        // the authority does not hold: sent again, it would be refused as a repetition. One that the record knows
        // never went does not wait for the question, which is for replies that were lost.
        if (!known || known->state == ReportFate::Signed) {
            const auto named = reportNamed(name);
            const QString answer = named ? xStatRep(m_ctx, named->date, named->sequence) : QString();
            if (named && answer.isEmpty() && !known)
                return keptBack(name);
            if (const auto held = named ? heldBy(answer) : std::nullopt; held && held->startsWith(u"AR")) {
                takeInAsAccepted(known, name, *named);
                return ReportSending::Done;
            } else if (held) {
                setAsideAsSpent(known, name, answer, *named);
                return ReportSending::Done;
            }
        }
        if (known && !m_record.noteReportFate(known->date, known->sequence, ReportFate::Sent))
            return ReportSending::Done; // it goes once the record can tell that it went
        m_ctx.op.status("El Demonio está enviando Reporte Diario");
        const QString reply = xcall(m_ctx, "reporte", report);
        if (reply.isEmpty()) {
            if (known)
                std::ignore = m_record.noteReportFate(known->date, known->sequence, ReportFate::ReplyMissing);
            auditOnceADay(m_ctx, erpDaemonUser, "Reporte Diario " + called(name) + " sin respuesta de DGI");
            return ReportSending::NoAnswer;
        }
        fileByAnswer(known, name, reply, valueOf(reply, "Estado"));
        return ReportSending::Done;
    }

private:
    /// The report that the program signed under that name, if it is one.
    [[nodiscard]] std::optional<SignedReport> recorded(const QString& name) const
    {
        const auto named = reportNamed(name);
        auto report = named ? m_record.report(named->date, named->sequence) : std::nullopt;
        if (report && report->file.compare(name, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return report;
    }

    /// What the authority, asked by the report's date and sequence, holds of it: "AR" when it accepted it, "BR" when
    /// it refused it, and its state otherwise, which leaves it waiting: a questioned report is not an accepted one.
    /// Nothing when it lists no report of that sequence, which then never came.
    static std::optional<QString> heldBy(const QString& answer)
    {
        std::optional<QString> held;
        for (const QString& listed : firstElements(answer, "DatosReporte", answer.size())) {
            const QString state = trimBlanks(valueOf(listed, "Estado"));
            if (!held || state.startsWith(u"AR") || (!held->startsWith(u"AR") && !state.startsWith(u"BR")))
                held = state;
        }
        return held;
    }

    /// "del 09/03/26 (1)", or the file's name.
    static QString called(const QString& name)
    {
        const auto named = reportNamed(name);
        return named ? QString("del %1 (%2)").arg(named->date.toText()).arg(named->sequence) : name;
    }

    /// The authority does not answer whether it has the report, which may have gone: it waits for the answer.
    ReportSending keptBack(const QString& name)
    {
        auditOnceADay(m_ctx, erpDaemonUser,
                      "Reporte Diario " + called(name) + " en espera: DGI no responde si lo tiene");
        return ReportSending::NoAnswer;
    }

    /// A report whose sequence the authority lists accepted is the day's accepted report. One that lies in ACEPTADS
    /// already is the one that went; the one that waits never went, and is let go.
    void takeInAsAccepted(const std::optional<SignedReport>& known, const QString& name, const ReportName& named)
    {
        std::optional<SignedReport> report = known;
        if (!report)
            report = signedReportIn(QString::fromUtf8(m_store.waiting.read(name)),
                                    reportFileName(named.taxId, named.date, named.sequence));
        if (!report || report->date != named.date || report->sequence != named.sequence
            || !takeInAcceptedReport(m_ctx, m_record, m_store, *report))
            return; // asked again at the next pass
        if (m_store.accepted.hasInAnyCase(name))
            std::ignore = m_store.waiting.remove(name);
        else
            std::ignore = m_store.waiting.fileIntoReplacing(m_store.accepted, name);
    }

    /// A report whose sequence the authority holds already, whatever it holds under it, never goes: it lies among the
    /// rejected with the answer beside it, so that the day's next report takes the next sequence.
    void setAsideAsSpent(const std::optional<SignedReport>& known, const QString& name, const QString& answer,
                         const ReportName& named)
    {
        if (known
            && !m_record.noteReportFate(known->date, known->sequence, ReportFate::Rejected,
                                        QStringLiteral("DGI ya tiene esa secuencia")))
            return;
        const QString listedId = valueOf(gettoken(answer, "DatosReporte"), "IdReceptor");
        if (!m_store.rejected.add(replyFileName(listedId, name), answer.toUtf8()))
            return;
        auditOnceADay(m_ctx, erpDaemonUser,
                      QString("Reporte Diario del %1 (%2) sin enviar: DGI ya tiene esa secuencia")
                          .arg(named.date.toText())
                          .arg(named.sequence));
        std::ignore = m_store.waiting.fileIntoReplacing(m_store.rejected, name);
    }

    /// By the answer's state, "AR" or "BR", with the answer beside a refused report. Any other state leaves it.
    void fileByAnswer(const std::optional<SignedReport>& known, const QString& name, const QString& answer,
                      const QString& state)
    {
        const bool accepted = state.startsWith(u"AR");
        if (!accepted && !state.startsWith(u"BR"))
            return;
        const ReportFate fate = accepted ? ReportFate::Accepted : ReportFate::Rejected;
        const QString reason = accepted ? QString() : refusalOf(answer);
        if (known && !m_record.noteReportFate(known->date, known->sequence, fate, reason))
            return; // asked after at the next pass
        if (!accepted) {
            const QString receiptId = valueOf(gettoken(answer, "Caratula"), "IDReceptor");
            const QString listedId = valueOf(gettoken(answer, "DatosReporte"), "IdReceptor");
            if (!m_store.rejected.add(replyFileName(receiptId.isEmpty() ? listedId : receiptId, name), answer.toUtf8()))
                return;
            // Its day's CFEs are in no accepted report until another is built, the next night at the latest.
            auditOnceADay(m_ctx, erpDaemonUser, "DGI rechazó el Reporte Diario " + called(name) + ": " + reason);
        }
        std::ignore = m_store.waiting.fileIntoReplacing(accepted ? m_store.accepted : m_store.rejected, name);
    }

    void fileAs(const QString& name, ReportFate fate)
    {
        std::ignore =
            m_store.waiting.fileIntoReplacing(fate == ReportFate::Accepted ? m_store.accepted : m_store.rejected, name);
    }

    Context& m_ctx;
    const EfacturStore& m_store;
    CfeRecord& m_record;
};

} // namespace

bool takeInAcceptedReport(Context& ctx, CfeRecord& record, const EfacturStore& store, const SignedReport& report)
{
    SignedReport taken = report;
    // Filed under its name in lower case.
    if (const auto there = signedReportIn(QString::fromUtf8(store.accepted.read(report.file.toLower())), report.file);
        there && there->date == report.date && there->sequence == report.sequence) {
        // A report carries no numbers of contingency CFEs, only how many: those are the ones that the day holds.
        taken.counts = there->counts;
        std::ranges::copy_if(report.counts, std::back_inserter(taken.counts),
                             [](const CfeNumber& cfe) { return CfeType::ordinary(cfe.type) != cfe.type; });
        std::sort(taken.counts.begin(), taken.counts.end());
    }
    // Told again only where it is new to the record or counts otherwise, so that a stop between the two lines leaves
    // what the record knew of it.
    const auto known = record.report(report.date, report.sequence);
    if ((!known || known->counts != taken.counts) && !record.noteReportSigned(taken))
        return false;
    if (!record.noteReportFate(report.date, report.sequence, ReportFate::Accepted, QStringLiteral("DGI ya lo tenía")))
        return false;
    auditOnceADay(ctx, erpDaemonUser,
                  QString("Reporte Diario del %1 (%2) aceptado antes: DGI ya lo tiene")
                      .arg(report.date.toText())
                      .arg(report.sequence));
    return true;
}

ReportSending pdaemdgi4(Context& ctx)
{
    if (pgetcertemp(ctx).isEmpty())
        return ReportSending::NoCertificate;
    const EfacturStore store = efacturStore(ctx);
    // What became of each report must be told in the record before it goes.
    CfeRecord* record = knownCfeRecord(ctx);
    if (!record)
        return ReportSending::Done;
    Sender sender(ctx, store, *record);
    auto result = ReportSending::Done;
    QStringList reports;
    for (const FileEntry& file : store.waiting.list("*.xml")) {
        if (kindOfWaitingFile(file.name) == FileKind::DailyReport)
            reports << file.name;
    }
    // A report that the authority hangs on goes after the others, so that it keeps no other day's from it.
    workInTurn(
        ctx, SlowKind::Report, reports,
        [&](const QString& name) {
            const QString report = QString::fromUtf8(store.waiting.read(name));
            if (isBlank(report))
                return false;
            if (sender.send(name, report) == ReportSending::NoAnswer)
                result = ReportSending::NoAnswer;
            return true;
        },
        [](const QString& name) { return name; });
    ctx.op.status({});
    return result;
}

} // namespace telvoran
