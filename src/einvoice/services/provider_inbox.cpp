/*
 * Posts a ready request to the inbox service of one of two configured hosts, and turns the CodRta
 * element of the reply into a number.
 */
#include "einvoice/services/provider_inbox.h"

#include "einvoice/services/web_service.h"
#include "platform/context.h"

#include <QDir>
#include <QRegularExpression>

namespace telvoran {

namespace {

constexpr int noCode = -1;

/// The consolidating installation, known by its folder, has a host of its own.
QString inboxHost(const Settings& settings)
{
    const QString name = "UcfeHosts";
    const QStringList hosts = settings.text(name).split(u',');
    // Exactly two entries, since the folder picks one by position: of "a,b", a folder with
    // "consolid" in its path takes a, any other b.
    if (hosts.size() != 2)
        throw Settings::malformed(name, "dos servidores separados por una coma");
    return hosts[QDir::currentPath().contains(u"consolid", Qt::CaseInsensitive) ? 0 : 1].trimmed();
}

Decimal answerCode(const QString& reply)
{
    // A namespace prefix and attributes may stand in the tag; a self-closed element does not
    // match.
    static const QRegularExpression element(R"(<(?:[\w.-]+:)?CodRta(?:\s[^<>]*)?(?<!/)>([^<]*)<)");
    // Without a match the capture is empty, which parses to no number and so gives noCode. A
    // decimal comma is read as a point.
    return Decimal::parse(element.match(reply).captured(1).trimmed().replace(u',', u'.')).value_or(noCode);
}

} // namespace

Decimal xEnvioUCFE(Context& ctx, const QString& request)
{
    const QString url = QStringLiteral("http://%1/Inbox/CfeService.svc?singleWsdl").arg(inboxHost(ctx.settings));
    const QString action = ctx.settings.text("UcfeNamespace") + "/ICfeService/Invoke";
    return answerCode(callws(ctx, url, action, ctx.settings.text("UcfeRut"), request));
}

} // namespace telvoran
