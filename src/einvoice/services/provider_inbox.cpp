#include "einvoice/services/provider_inbox.h"

#include "einvoice/services/web_service.h"
#include "platform/context.h"

#include <QDir>
#include <QRegularExpression>

namespace telvoran {

using namespace Qt::StringLiterals;

namespace {

constexpr int noCode = -1;

/// The consolidating installation, known by its folder, has a host of its own.
QString inboxHost(const Settings& settings)
{
    const QString name = u"UcfeHosts"_s;
    const QStringList hosts = settings.text(name).split(u',');
    if (hosts.size() != 2)
        throw Settings::malformed(name, u"dos servidores separados por una coma"_s);
    return hosts[QDir::currentPath().contains(u"consolid", Qt::CaseInsensitive) ? 0 : 1].trimmed();
}

Decimal answerCode(const QString& reply)
{
    static const QRegularExpression element(uR"(<(?:[\w.-]+:)?CodRta(?:\s[^<>]*)?(?<!/)>([^<]*)<)"_s);
    return Decimal::parse(element.match(reply).captured(1).trimmed().replace(u',', u'.')).value_or(noCode);
}

} // namespace

Decimal xEnvioUCFE(Context& ctx, const QString& request)
{
    const QString url = u"http://%1/Inbox/CfeService.svc?singleWsdl"_s.arg(inboxHost(ctx.settings));
    const QString action = ctx.settings.text(u"UcfeNamespace"_s) + u"/ICfeService/Invoke"_s;
    return answerCode(callws(ctx, url, action, ctx.settings.text(u"UcfeRut"_s), request));
}

} // namespace telvoran
