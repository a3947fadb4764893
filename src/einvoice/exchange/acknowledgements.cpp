#include "einvoice/exchange/acknowledgements.h"

#include "einvoice/exchange/replies.h"
#include "einvoice/issuing/cfe_check.h"
#include "einvoice/issuing/document_rules.h"
#include "platform/values/text.h"

#include <QRegularExpression>

namespace telvoran {
namespace {

// The limits of the acknowledgements' schemas.
constexpr qsizetype longestFileName = 40;
constexpr int mostCfesInEnvelope = 250;
constexpr int highestCfeNumber = 9'999'999;
constexpr qint64 highestEnvelopeId = 9'999'999'999;
constexpr std::array ordinaryCfeTypes{101, 102, 103, 111, 112, 113, 121, 122, 123, 124, 131,
                                      132, 133, 141, 142, 143, 151, 152, 153, 181, 182};

using CfeAnswer = dgiACKCFEdefTypeACKCFE_Det;

// An answer repeats what the supplier wrote, but not what the schema would refuse: these give 0 or
// the empty text for that, and a line is still known by its place.

Decimal validNumber(const Decimal& number, qint64 highest)
{
    return number > 0 && number <= highest && number == number.truncated() ? number : 0;
}

Decimal validCfeType(const Decimal& type)
{
    const int code = static_cast<int>(validNumber(type, highestCfeNumber).toInteger());
    return std::ranges::count(ordinaryCfeTypes, CfeType::ordinary(code)) > 0 ? code : 0;
}

QString validText(const QString& text, const QString& pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text.trimmed()).captured();
}

/// The schema's first and last days are left out, since a zone may take them beyond its range.
QString validDate(const QString& text, const QString& timePattern = {})
{
    const QString valid = validText(text, R"(\d{4}-\d\d-\d\d)" + timePattern + R"((Z|[+-](0\d|1[0-3]):[0-5]\d)?)");
    const Date day = Date::fromIso(valid);
    return day > Date(2011, 10, 1) && day < Date(2050, 12, 31) ? valid : QString();
}

QString validTimeStamp(const QString& text)
{
    return validDate(text, R"(T([01]\d|2[0-3]):[0-5]\d:[0-5]\d(\.\d{1,9})?)");
}

/// As the authority adds them, amounts at other rates of VAT, perceived and suspended too.
bool addsUp(const dgi_Totales& totals)
{
    return addedTotal(totals) == totals.mnttotal && addedPayable(totals) == totals.mntpagar;
}

bool addsUp(const dgi_Totales_Fact_Exp& totals)
{
    return totals.mntexpoyasim == totals.mnttotal && totals.mnttotal + totals.montonf == totals.mntpagar;
}

/// The answer to the part of a CFE that is filled. It gives one reason at most.
template <typename Part>
CfeAnswer answerTo(const Part& part, const QString& ownTaxId, bool totalsAddUp = true)
{
    const auto& header = part.encabezado;
    CfeAnswer answer;
    answer.tipocfe = validCfeType(header.iddoc.tipocfe);
    answer.serie = validText(header.iddoc.serie, "[A-Z]{1,2}");
    answer.nrocfe = validNumber(header.iddoc.nro, highestCfeNumber);
    answer.fechacfe = validDate(header.iddoc.fchemis);
    answer.tmstcfe = validTimeStamp(part.tmstfirma);
    answer.estado = cfeAccepted;
    if (!totalsAddUp || !header.receptor.docrecep.startsWith(ownTaxId)) {
        answer.estado = cfeRejected;
        auto& reason = answer.motivosrechazocfs.add();
        reason.motivo = "E05";
        reason.glosa = "No cumple validaciones de Formato comprobantes";
        reason.detalle = totalsAddUp ? "RUT Receptor no coincide" : "Error en Totales del Comprobante";
    }
    return answer;
}

/// An e-Boleta is none of these, and is answered as an empty ticket.
CfeAnswer answerToCfe(const dgi_CFEDefType& cfe, const QString& ownTaxId)
{
    const auto isFilled = [](const auto& part) { return part.encabezado.iddoc.tipocfe > 0; };
    if (isFilled(cfe.efact))
        return answerTo(cfe.efact, ownTaxId, addsUp(cfe.efact.encabezado.totales));
    if (isFilled(cfe.eresg))
        return answerTo(cfe.eresg, ownTaxId);
    if (isFilled(cfe.erem))
        return answerTo(cfe.erem, ownTaxId);
    if (isFilled(cfe.efact_exp))
        return answerTo(cfe.efact_exp, ownTaxId, addsUp(cfe.efact_exp.encabezado.totales));
    if (isFilled(cfe.erem_exp))
        return answerTo(cfe.erem_exp, ownTaxId);
    return answerTo(cfe.etck, ownTaxId, addsUp(cfe.etck.encabezado.totales));
}

/// The issuer that a CFE names in its filled part; nothing when no part is filled.
std::optional<QString> issuerOf(const dgi_CFEDefType& cfe)
{
    std::optional<QString> issuer;
    const auto take = [&](const auto& part) {
        if (!issuer && part.encabezado.iddoc.tipocfe > 0)
            issuer = part.encabezado.emisor.rucemisor.trimmed();
    };
    take(cfe.efact);
    take(cfe.eresg);
    take(cfe.erem);
    take(cfe.efact_exp);
    take(cfe.erem_exp);
    take(cfe.etck);
    take(cfe.eboleta);
    return issuer;
}

/// The first CFE, by its place from 1, whose own issuer is not the sender that the cover names: whoever the cover
/// names, such a CFE is another's. 0 when there is none.
int cfeOfAnotherIssuer(const EnvioCFE_entreEmpresas& envelope)
{
    const QString sender = envelope.caratula.rucemisor.trimmed();
    int place = 0;
    for (const CFE_Empresas& item : envelope.cfe_adendas) {
        ++place;
        if (const auto issuer = issuerOf(item.cfe); issuer && *issuer != sender)
            return place;
    }
    return 0;
}

template <typename Acknowledgement>
Acknowledgement addressed(const EnvioCFE_entreEmpresas& envelope, const Arrival& arrival, qint64 id)
{
    Acknowledgement answer;
    answer.version = "1.0";
    auto& cover = answer.caratula;
    cover.rucreceptor = arrival.ownTaxId;
    cover.rucemisor = senderOf(envelope);
    cover.idrespuesta = id;
    cover.nomarch = leftCodePoints(arrival.fileName.toLower(), longestFileName);
    cover.fechrecibido = arrival.timeStamp;
    cover.idemisor = validNumber(envelope.caratula.idemisor, highestEnvelopeId);
    cover.idreceptor = id;
    cover.tmst = arrival.timeStamp;
    return answer;
}

} // namespace

QString senderOf(const EnvioCFE_entreEmpresas& envelope)
{
    static const QRegularExpression taxIdForm(QStringLiteral("^[0-9]{12}$"));
    const QString taxId = envelope.caratula.rucemisor.trimmed();
    return taxIdForm.match(taxId).hasMatch() ? taxId : QString();
}

dgiACKSobredefType envelopeAcknowledgement(const EnvioCFE_entreEmpresas& envelope, const Arrival& arrival, qint64 id,
                                           const QString& token)
{
    const Decimal declared = envelope.caratula.cantcfe;
    const int found = envelope.cfe_adendas.count();

    auto answer = addressed<dgiACKSobredefType>(envelope, arrival, id);
    answer.caratula.cantidadcfe = std::clamp<Decimal>(declared.truncated(), 0, mostCfesInEnvelope);
    const int another = cfeOfAnotherIssuer(envelope);
    if (declared == found && another > 0) {
        answer.detalle.estado = envelopeRejected;
        auto& reason = answer.detalle.motivosrechazos.add();
        reason.motivo = "S02";
        reason.glosa = "No coincide RUC de Sobre, Certificado, envío o CFE";
        reason.detalle = QString("RUC Emisor del CFE %1 no es el de la carátula").arg(another);
    } else if (declared == found) {
        answer.detalle.estado = envelopeAccepted;
        answer.detalle.paramconsulta.token = token;
        answer.detalle.paramconsulta.fechahora = arrival.timeStamp;
    } else {
        answer.detalle.estado = envelopeRejected;
        auto& reason = answer.detalle.motivosrechazos.add();
        reason.motivo = "S05";
        reason.glosa = "No coinciden cantidad CFE de carátula y contenido";
        reason.detalle = "Caratula: " + formatNumber(declared, 4) + " Contenido: " + formatNumber(found, 4);
    }
    return answer;
}

dgiACKCFEdefType cfeAcknowledgement(const EnvioCFE_entreEmpresas& envelope, const Arrival& arrival, qint64 id)
{
    auto answer = addressed<dgiACKCFEdefType>(envelope, arrival, id);
    auto& cover = answer.caratula;
    for (const CFE_Empresas& item : envelope.cfe_adendas) {
        if (answer.ackcfe_dets.count() == mostCfesInEnvelope)
            break;
        CfeAnswer& line = answer.ackcfe_dets.add(answerToCfe(item.cfe, arrival.ownTaxId));
        line.nro_ordinal = answer.ackcfe_dets.count();
        (line.estado == cfeAccepted ? cover.cantcfeaceptados : cover.cantcferechazados) += 1;
    }
    cover.cantensobre = envelope.cfe_adendas.count();
    cover.cantresponden = cover.cantcfeaceptados + cover.cantcferechazados;
    return answer;
}

} // namespace telvoran
