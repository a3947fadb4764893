#include "einvoice/exchange/report_sending.h"

#include "einvoice/exchange/daily_report.h"
#include "einvoice/services/authority.h"
#include "einvoice/signing/certificate.h"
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
    return trimBlanks(valueOf(reason, "Motivo") + u' ' + valueOf(reason, "Glosa"));
}

/// False when the report stays where it is, to be sent again.
bool fileByAnswer(Context& ctx, const EfacturStore& store, const QString& name, const QString& reply)
{
    const QString state = valueOf(reply, "Estado");
    if (state.startsWith(u"AR"))
        return store.waiting.fileIntoReplacing(store.accepted, name);
    if (!state.startsWith(u"BR"))
        return false;
    const QString receiptId = valueOf(gettoken(reply, "Caratula"), "IDReceptor");
    const bool filed = store.rejected.add(replyFileName(receiptId, name), reply.toUtf8())
                       && store.waiting.fileIntoReplacing(store.rejected, name);
    // Its day's CFEs are in no accepted report until another is built, the next night at the latest.
    const auto named = reportNamed(name);
    const QString report = named ? QString("del %1 (%2)").arg(named->date.toText()).arg(named->sequence) : name;
    auditOnceADay(ctx, erpDaemonUser, "DGI rechazó el Reporte Diario " + report + ": " + refusalOf(reply));
    return filed;
}

} // namespace

ReportSending pdaemdgi4(Context& ctx)
{
    if (pgetcertemp(ctx).isEmpty())
        return ReportSending::NoCertificate;
    const EfacturStore store = efacturStore(ctx);
    auto result = ReportSending::Done;
    for (const FileEntry& file : store.waiting.list("*.xml")) {
        if (kindOfWaitingFile(file.name) != FileKind::DailyReport)
            continue;
        const QString report = QString::fromUtf8(store.waiting.read(file.name));
        if (isBlank(report))
            continue;
        ctx.op.status("El Demonio está enviando Reporte Diario");
        if (const QString reply = xcall(ctx, "reporte", report); reply.isEmpty())
            result = ReportSending::NoAnswer;
        else
            fileByAnswer(ctx, store, file.name, reply);
    }
    ctx.op.status({});
    return result;
}

} // namespace telvoran
