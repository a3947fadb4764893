#include "einvoice/services/authority.h"

#include "einvoice/services/web_service.h"
#include "einvoice/signing/authority_actions.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/signing/signature_parts.h"
#include "library/xml_text.h"
#include "platform/os/files.h"
#include "platform/values/text.h"

#include <QRegularExpression>

namespace telvoran {

using namespace Qt::StringLiterals;

namespace {

Endpoint endpointOf(AuthorityService service)
{
    const QString host = u"DgiHost"_s;
    if (service == AuthorityService::Queries)
        return {u"DgiUrlConsultas"_s, host, u":6440"_s, u"/efactura/ws_consultas"_s};
    if (fileExists(u"_dgihomologacion.txt"_s))
        return {u"DgiUrlCertificacion"_s, host, u":6443"_s, u"/efactura/ws_certificacion"_s};
    if (fileExists(testServiceFlagFile))
        return {u"DgiUrlPrueba"_s, host, u":6443"_s, u"/ePrueba/ws_eprueba"_s};
    return {u"DgiUrl"_s, host, {}, u"/efactura/ws_efactura"_s};
}

/// The authority appends the action to its namespace with no slash.
QString soapActionOf(const AuthorityAction& action)
{
    const QStringView service =
        action.service == AuthorityService::Reception ? QStringView(u"AWS_EFACTURA") : u"AWS_eFactura_Consultas";
    return u"%1action/%2.%3"_s.arg(webServiceNamespace, service, action.operation);
}

/// The whole reply; empty when none came or nothing could be sent.
QString exchange(Context& ctx, const QString& key, const QString& payload)
{
    const auto certificate = usableCertificate(ctx);
    const QString message = certificate ? certificate->SignSoap(payload, key) : QString();
    if (message.isEmpty())
        return {};
    return callws(ctx, authorityAddress(ctx, key), soapActionOf(*findAction(key)), certificate->rut, message);
}

/// For the queries whose callers must tell silence from an empty list, which may come as a self-closing element.
QString askForList(Context& ctx, const QString& key, const QString& payload)
{
    const QString reply = exchange(ctx, key, payload);
    const AuthorityAction& action = *findAction(key);
    const auto emptyList = QRegularExpression(uR"(<%1(\s[^<>]*)?/>)"_s.arg(action.replyElement)).match(reply);
    return emptyList.hasMatch() ? emptyList.captured() : gettoken(reply, action.replyElement.toString());
}

QString argument(const QString& name, const QString& value = {})
{
    return u"<dgi:%1>%2</dgi:%1>"_s.arg(name, canonicalText(value));
}

QString cfeArguments(int cfeType, const QString& series, qint64 number)
{
    return argument(u"TipoCFE"_s, QString::number(cfeType)) + argument(u"Serie"_s, trimBlanks(series))
           + argument(u"Nro"_s, QString::number(number));
}

} // namespace

QString authorityAddress(const Context& ctx, const QString& action)
{
    const AuthorityAction* found = findAction(action);
    return found ? addressOf(ctx, endpointOf(found->service)) : QString();
}

QString xcall(Context& ctx, const QString& action, const QString& payload)
{
    QString reply = exchange(ctx, action, payload);
    if (reply.isEmpty())
        return {};
    const AuthorityAction& called = *findAction(action);
    if (called.service == AuthorityService::Reception)
        reply.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s);
    return gettoken(reply, called.replyElement.toString());
}

std::optional<IssuerListing> askAboutIssuer(Context& ctx, const QString& taxId)
{
    const QString wanted = trimBlanks(taxId);
    if (wanted.isEmpty() || !wanted.front().isDigit())
        return IssuerListing();
    const QString reply = askForList(ctx, u"ruc"_s,
                                     argument(u"Filtro_eFacDocNro"_s, wanted) + argument(u"Filtro_eFacDenominacion"_s)
                                         + argument(u"Filtro_eFacRUCEmisorAudFchHora"_s, u"2013-05-20T15:18:58Z"_s));
    if (reply.isEmpty())
        return std::nullopt;
    return IssuerListing{.since = Date::fromIso(valueOf(reply, u"FECHA_INICIO"_s)), .mail = valueOf(reply, u"MAIL"_s)};
}

QString xRutMail(Context& ctx, const QString& taxId)
{
    return askAboutIssuer(ctx, taxId).value_or(IssuerListing()).mail;
}

Date xRutFecha(Context& ctx, const QString& taxId)
{
    return askAboutIssuer(ctx, taxId).value_or(IssuerListing()).since;
}

QString xStatCFE(Context& ctx, int cfeType, const QString& series, qint64 number)
{
    return xcall(ctx, u"statcfe"_s, cfeArguments(cfeType, series, number));
}

QString xEnviosCFE(Context& ctx, int cfeType, const QString& series, qint64 number)
{
    return xcall(ctx, u"envios"_s, cfeArguments(cfeType, series, number));
}

QString xStatRep(Context& ctx, Date date, std::optional<int> sequence)
{
    return askForList(ctx, u"statrep"_s,
                      argument(u"FechaResumen"_s, date.toIso())
                          + argument(u"Secuencia"_s, sequence ? QString::number(*sequence) : QString())
                          + argument(u"IdEmisor"_s, u"0"_s));
}

QString xRespRep(Context& ctx, const QString& receiptId)
{
    return xcall(ctx, u"resprep"_s, argument(u"IdReceptor"_s, receiptId));
}

QString xDiaCFE(Context& ctx, const QString& taxId, int cfeType, Date from, Date to)
{
    return xcall(ctx, u"diacfe"_s,
                 argument(u"RUCEmisor"_s, taxId) + cfeArguments(cfeType, {}, 0)
                     + argument(u"FechaDesde"_s, from.toIso()) + argument(u"FechaHasta"_s, to.toIso()));
}

} // namespace telvoran
