/*
 * Turns questions about issuers, CFEs and daily reports into signed calls to the authority's web
 * services and cuts the answering element out of the reply. The public functions build the payload
 * from small argument helpers and pass it to xcall, or to askForList where silence must differ
 * from an empty list. Both go through exchange, which signs, then picks the address from the flag
 * files, then sends. An empty string means failure at each of these stages, so a caller learns the
 * reason from the trail only.
 */
#include "einvoice/services/authority.h"

#include "einvoice/services/web_service.h"
#include "einvoice/signing/authority_actions.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/signing/signature_parts.h"
#include "installation/audit.h"
#include "library/xml_text.h"
#include "platform/net/soap_transport.h"
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "tables/installation.h"

#include <QRegularExpression>

namespace telvoran {

namespace {

/// The service that the flag files of the working folder choose; nothing while the folder cannot be read to
/// tell, since a test document must not reach the production service, nor a real one the test service.
std::optional<Endpoint> endpointOf(AuthorityService service)
{
    const QString host = "DgiHost";
    // Queries are settled before the working folder is looked at, so they keep one address
    // whatever flags are there and still go out when the folder cannot be read.
    if (service == AuthorityService::Queries)
        return Endpoint{"DgiUrlConsultas", host, ":6440", "/efactura/ws_consultas"};
    const auto certification = fileSeen(certificationServiceFlagFile);
    if (!certification)
        return std::nullopt;
    // Certification is tested first, so it wins when both flag files are present.
    if (*certification)
        return Endpoint{"DgiUrlCertificacion", host, ":6443", "/efactura/ws_certificacion"};
    const auto test = fileSeen(testServiceFlagFile);
    if (!test)
        return std::nullopt;
    if (*test)
        return Endpoint{"DgiUrlPrueba", host, ":6443", "/ePrueba/ws_eprueba"};
    return Endpoint{"DgiUrl", host, {}, "/efactura/ws_efactura"};
}

/// The authority appends the action to its namespace with no slash.
QString soapActionOf(const AuthorityAction& action)
{
    const QStringView service =
        action.service == AuthorityService::Reception ? QStringView(u"AWS_EFACTURA") : u"AWS_eFactura_Consultas";
    return QStringLiteral("%1action/%2.%3").arg(webServiceNamespace, service, action.operation);
}

/// A connection that cannot have TLS keeps every call from going out until the installation mends it,
/// and nothing else would say why.
void noteTlsTrouble(Context& ctx)
{
    // Without a transport there is no TLS state to ask for, and nothing is noted.
    const TlsTrouble trouble = ctx.soap ? ctx.soap->tlsTrouble() : TlsTrouble::None;
    if (trouble == TlsTrouble::UnreadableAuthorities)
        auditOnceADay(ctx, erpDaemonUser,
                      "La conexión con DGI no puede usar TLS: no se puede leer el archivo de CaFile");
    else if (const QString fault = serverTlsFault(trouble); !fault.isEmpty())
        auditOnceADay(ctx, erpDaemonUser, "La conexión con DGI no pasa TLS: " + fault);
}

/// The whole reply; empty when none came or nothing could be sent.
QString exchange(Context& ctx, const QString& key, const QString& payload)
{
    const auto certificate = usableCertificate(ctx);
    // With no usable certificate the message stays empty, so this one test covers both a missing
    // certificate and a signing that gave nothing.
    const QString message = certificate ? certificate->SignSoap(payload, key) : QString();
    if (message.isEmpty())
        return {};
    const QString address = authorityAddress(ctx, key);
    if (address.isEmpty()) {
        auditOnceADay(ctx, erpDaemonUser, unreadableFlagLine(testServiceFlagFile));
        return {};
    }
    // findAction cannot give null here: an unknown key has no address and has already returned
    // above. Keep that check ahead of this dereference.
    const QString reply = callws(ctx, address, soapActionOf(*findAction(key)), certificate->_rut, message);
    if (reply.isEmpty())
        noteTlsTrouble(ctx);
    return reply;
}

/// For the queries whose callers must tell silence from an empty list, which may come as a self-closing element.
QString askForList(Context& ctx, const QString& key, const QString& payload)
{
    const QString reply = exchange(ctx, key, payload);
    // Dereferenced even when the reply is empty, so the key must be one that findAction knows; the
    // callers pass fixed names.
    const AuthorityAction& action = *findAction(key);
    // The name must be followed by a blank or by the closing slash, so a longer element name that
    // merely begins the same does not match. The matched element is returned as it stands, which
    // keeps an empty list from looking like silence.
    const auto emptyList =
        QRegularExpression(QStringLiteral(R"(<%1(\s[^<>]*)?/>)").arg(action.replyElement)).match(reply);
    return emptyList.hasMatch() ? emptyList.captured() : gettoken(reply, action.replyElement.toString());
}

// Without a value the element is still written, with nothing between its tags.
QString argument(const QString& name, const QString& value = {})
{
    return QStringLiteral("<dgi:%1>%2</dgi:%1>").arg(name, canonicalText(value));
}

QString cfeArguments(int cfeType, const QString& series, qint64 number)
{
    return argument("TipoCFE", QString::number(cfeType)) + argument("Serie", trimBlanks(series))
           + argument("Nro", QString::number(number));
}

} // namespace

QString unreadableFlagLine(QLatin1String flag)
{
    return "No se puede leer la carpeta de trabajo para buscar " + QString(flag);
}

QString authorityAddress(const Context& ctx, const QString& action)
{
    const AuthorityAction* found = findAction(action);
    const auto endpoint = found ? endpointOf(found->service) : std::nullopt;
    return endpoint ? addressOf(ctx, *endpoint) : QString();
}

QString xcall(Context& ctx, const QString& action, const QString& payload)
{
    QString reply = exchange(ctx, action, payload);
    if (reply.isEmpty())
        return {};
    const AuthorityAction& called = *findAction(action);
    // Reception replies can carry their answer as escaped text, so the angle brackets are restored
    // before gettoken looks for the element. Other entities, such as an escaped ampersand, stay as
    // they came.
    if (called.service == AuthorityService::Reception)
        reply.replace("&lt;", "<").replace("&gt;", ">");
    return gettoken(reply, called.replyElement.toString());
}

std::optional<IssuerListing> askAboutIssuer(Context& ctx, const QString& taxId)
{
    const QString wanted = trimBlanks(taxId);
    // An empty listing, not nothing: callers read this as "not listed", for instance for an id
    // such as "AB12", without a call being made.
    if (wanted.isEmpty() || !wanted.front().isDigit())
        return IssuerListing();
    const QString reply = askForList(ctx, "ruc",
                                     argument("Filtro_eFacDocNro", wanted) + argument("Filtro_eFacDenominacion")
                                         + argument("Filtro_eFacRUCEmisorAudFchHora", "2013-05-20T15:18:58Z"));
    // An empty list arrives as its self-closing element, which is not an empty string, so only
    // silence returns nothing here.
    if (reply.isEmpty())
        return std::nullopt;
    return IssuerListing{.since = Date::fromIso(valueOf(reply, "FECHA_INICIO")),
                         .mail = unescapeXml(valueOf(reply, "MAIL"))};
}

QString xRutMail(Context& ctx, const QString& taxId)
{
    // Silence and "not listed" both become an empty address here; a caller that must tell them
    // apart needs askAboutIssuer.
    return askAboutIssuer(ctx, taxId).value_or(IssuerListing()).mail;
}

Date xRutFecha(Context& ctx, const QString& taxId)
{
    return askAboutIssuer(ctx, taxId).value_or(IssuerListing()).since;
}

bool authorityAnswers(Context& ctx)
{
    // A blank setting, or one that does not begin with a digit, gives false without any call, just
    // as an unanswered probe does.
    return !xRutFecha(ctx, ctx.settings.text("DgiRutSondeo")).isEmpty();
}

QString xStatCFE(Context& ctx, int cfeType, const QString& series, qint64 number)
{
    return xcall(ctx, "statcfe", cfeArguments(cfeType, series, number));
}

CfeOnRecord cfeOnRecord(const QString& stateReply)
{
    if (stateReply.isEmpty())
        return CfeOnRecord::NoAnswer;
    // A number that it never received comes back without a state and dated at the year zero.
    if (isBlank(valueOf(stateReply, "EstadoCFE")) && valueOf(stateReply, "Fechahora").startsWith(u"0000"))
        return CfeOnRecord::NotReceived;
    // Both signs are needed for NotReceived: a reply with a blank state but an ordinary date, say
    // one beginning with 2024, still counts as held.
    return CfeOnRecord::Held;
}

QString xEnviosCFE(Context& ctx, int cfeType, const QString& series, qint64 number)
{
    return xcall(ctx, "envios", cfeArguments(cfeType, series, number));
}

QString xStatRep(Context& ctx, Date date, std::optional<int> sequence)
{
    // Without a sequence the element goes out empty, which asks for the reports of the whole date.
    // A date with no reports then returns the empty list element, while no answer returns an empty
    // string.
    return askForList(ctx, "statrep",
                      argument("FechaResumen", date.toIso())
                          + argument("Secuencia", sequence ? QString::number(*sequence) : QString())
                          + argument("IdEmisor", "0"));
}

QString xRespRep(Context& ctx, const QString& receiptId)
{
    return xcall(ctx, "resprep", argument("IdReceptor", receiptId));
}

QString xDiaCFE(Context& ctx, const QString& taxId, int cfeType, Date from, Date to)
{
    // The query spans a whole type, so the series goes out empty and the number as 0.
    return xcall(ctx, "diacfe",
                 argument("RUCEmisor", taxId) + cfeArguments(cfeType, {}, 0) + argument("FechaDesde", from.toIso())
                     + argument("FechaHasta", to.toIso()));
}

} // namespace telvoran
