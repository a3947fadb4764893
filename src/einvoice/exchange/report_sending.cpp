#include "einvoice/exchange/report_sending.h"

#include "einvoice/services/authority.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/store/efactur_store.h"
#include "einvoice/store/file_names.h"
#include "library/xml_text.h"
#include "platform/context.h"
#include "platform/values/text.h"

namespace telvoran {

namespace {

/// False when the report stays where it is, to be sent again.
bool fileByAnswer(const EfacturStore& store, const QString& name, const QString& reply)
{
    const QString state = valueOf(reply, "Estado");
    if (state.startsWith(u"AR"))
        return store.waiting.fileIntoReplacing(store.accepted, name);
    if (!state.startsWith(u"BR"))
        return false;
    const QString receiptId = valueOf(gettoken(reply, "Caratula"), "IDReceptor");
    return store.rejected.add(replyFileName(receiptId, name), reply.toUtf8())
           && store.waiting.fileIntoReplacing(store.rejected, name);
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
            fileByAnswer(store, file.name, reply);
    }
    ctx.op.status({});
    return result;
}

} // namespace telvoran
