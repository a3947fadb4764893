/*
 * Carries the program's SOAP calls over one transport, kept in the context and made at its first
 * use. addressOf builds the URL from the settings, callws adds the loaded certificate and the
 * time-out and posts, and webServicePass opens a pass on that same transport.
 */
#include "einvoice/services/web_service.h"

#include "einvoice/signing/certificate.h"
#include "installation/audit.h"
#include "platform/context.h"
#include "platform/net/soap_transport.h"
#include "platform/os/files.h"
#include "tables/installation.h"

#include <QUrl>

namespace telvoran {

using namespace std::chrono_literals;

namespace {

SoapTransport& transportOf(Context& ctx)
{
    if (!ctx.soap)
        ctx.soap = std::make_shared<SoapTransport>();
    return *ctx.soap;
}

} // namespace

bool xHayWS(Context& ctx)
{
    if (transportOf(ctx).available())
        return true;
    ctx.op.status("En este Puesto no ha sido Registrada la Biblioteca para consumir WebServices");
    return false;
}

QString addressOf(const Context& ctx, const Endpoint& endpoint)
{
    // The URL setting replaces the host but not the path, which is appended in both cases.
    if (!ctx.settings.has(endpoint.urlSetting))
        return "https://" + ctx.settings.text(endpoint.hostSetting) + endpoint.port + endpoint.path;
    const QString base = ctx.settings.text(endpoint.urlSetting);
    // One closing slash is dropped, as in "base/" with "/path", which gives "base/path".
    return (base.endsWith(u'/') ? base.chopped(1) : base) + endpoint.path;
}

QString callws(Context& ctx, const QString& url, const QString& action, const QString& taxId, const QString& message)
{
    // Also creates the transport, so that ctx.soap is set for the post below.
    if (!xHayWS(ctx))
        return {};
    // Without a loaded certificate the identity stays empty, and without the CaFile setting so
    // does caFile; the call is posted all the same.
    const SoapRequest request{
        .url = url,
        .action = action,
        .taxId = taxId,
        .envelope = message,
        .identity = ctx.certificate ? ctx.certificate->identity : TlsIdentity(),
        .caFile = ctx.settings.has("CaFile") ? realPath(ctx.settings.text("CaFile")) : QString(),
        .timeout = std::chrono::seconds(ctx.settings.number(soapTimeoutSetting)),
    };
    QString reply = ctx.soap->post(request, [&] { ctx.op.pause(0ms); });
    // Otherwise a server that falls silent would hold the daemon a time-out for each call, with no word why.
    if (ctx.soap->heldUp())
        auditOnceADay(ctx, erpDaemonUser,
                      "El servicio " + QUrl(url).host() + " no respondió a tiempo: se lo deja hasta la próxima pasada");
    return reply;
}

SoapTransport::Pass webServicePass(Context& ctx)
{
    // The pass takes ctx.soap itself, which would still be null before the first call.
    transportOf(ctx);
    return SoapTransport::Pass(ctx.soap);
}

} // namespace telvoran
