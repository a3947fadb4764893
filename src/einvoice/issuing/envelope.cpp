#include "einvoice/issuing/envelope.h"

#include "einvoice/issuing/date_texts.h"
#include "einvoice/issuing/filling.h"
#include "einvoice/services/authority.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/signing/xml_signature.h"
#include "einvoice/xml/cover.h"
#include "einvoice/xml/namespaces.h"
#include "installation/company.h"
#include "library/xml_text.h"
#include "platform/os/files.h"
#include "tables/parties.h"

// No two documents may share an envelope number: the authority refuses one that it has on record. Series
// "A" keeps the kind's code followed by the document number in seven digits, and the other series, which
// repeat those numbers, share the range above them: a block of numbers for each day of signing, in which
// the next free one is taken. A number is free until a row holds it, so a pass repeated after a crash draws
// the same one, and once drawn it is read back from the log, where the stored envelope keeps it.

namespace telvoran {

namespace {

constexpr qint64 firstNumberOfOtherSeries = 2'840'000'000; // above 282 * 10,000,000 + 9,999,999
constexpr qint64 lastEnvelopeNumber = 9'999'999'999;       // the schema's ten digits
constexpr int numbersPerDay = 200'000;

qint64 numberOfSeriesA(int codeOfKind, int documentNumber)
{
    return codeOfKind * qint64{10'000'000} + documentNumber;
}

qint64 numberInReference(const QString& reference)
{
    const auto underscore = reference.indexOf(u'_');
    return underscore < 0 ? 0 : reference.mid(underscore + 1).toLongLong();
}

/// The next number of a day's block, or nothing when the block is full or was not read whole.
std::optional<qint64> drawNumber(Context& ctx, Date signedOn)
{
    const Date firstDayOfOtherSeries(2020, 1, 1);
    const qint64 first = firstNumberOfOtherSeries + qint64{signedOn - firstDayOfOtherSeries} * numbersPerDay;
    const qint64 last = first + numbersPerDay - 1;
    if (signedOn < firstDayOfOtherSeries || last > lastEnvelopeNumber)
        return std::nullopt;

    const int failuresBefore = ctx.db.failures();
    qint64 highest = first - 1;
    const auto take = [&](qint64 number) {
        if (number >= first && number <= last)
            highest = std::max(highest, number);
    };
    for (const Row& row : ctx.db.all("SELECT DocuTip, DocuNro, DocuStatDG, DocuIdResp, DocuSobre FROM DOCUME"
                                     " WHERE DocuFirmaF = ?",
                                     {signedOn})) {
        const qint64 held = row[DOCUME::DocuIdResp];
        const QString reference = trimBlanks(row[DOCUME::DocuSobre]);
        take(held);
        take(numberInReference(reference));
        // The authority's reply id may have replaced the number before the reference was written.
        const bool mayHaveLostIt = reference.isEmpty() && (held < first || held > last)
                                   && row.as<DgiState>(DOCUME::DocuStatDG) != DgiState::Unsigned
                                   && seriesOf(row[DOCUME::DocuTip]) != u"A";
        if (mayHaveLostIt) {
            const DocumentKey key{row[DOCUME::DocuTip], row[DOCUME::DocuNro]};
            take(envelopeNumberIn(ctx.db.find(documentRow(key), {DOCUME::DocuXML})[DOCUME::DocuXML]));
        }
    }
    if (ctx.db.failures() != failuresBefore || highest == last)
        return std::nullopt;
    return highest + 1;
}

Columns signingColumns()
{
    return {DOCUME::DocuStatDG, DOCUME::DocuFirmaT, DOCUME::DocuFirmaF, DOCUME::DocuIdResp,
            DOCUME::DocuSobre,  DOCUME::DocuDigest, DOCUME::DocuXML};
}

QString newEnvelope(const Cover& cover, const FilledCfe& filled)
{
    dgi_EnvioCFE envelope;
    envelope.version = formatVersion;
    envelope.caratula.version = formatVersion;
    envelope.caratula.rutreceptor = cover.receiverTaxId;
    envelope.caratula.rucemisor = cover.issuerTaxId;
    envelope.caratula.idemisor = cover.number;
    envelope.caratula.cantcfe = 1;
    envelope.caratula.fecha = filled.stamp;
    envelope.caratula.x509certificate = cover.certificate;
    envelope.cfes.add(filled.cfe);
    return envelope.toXml();
}

QString envelopeAround(const QString& signedCfe, const Cover& cover, const QString& stamp)
{
    const QString coverText =
        coverOfOneCfe(cover.receiverTaxId, cover.issuerTaxId, QString::number(cover.number), stamp, cover.certificate);
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" ?>
<EnvioCFE version="1.0" xmlns="%1">
%2
%3</EnvioCFE>)")
        .arg(cfeNamespace, coverText, signedCfe);
}

/// Commits the envelope with further values, unless another program has changed the row since it was read:
/// the write itself locks the row and tests it. An envelope that the log would cut is not stored.
StoredEnvelope store(Context& ctx, const DocumentKey& key, const Cover& cover, const QString& envelope,
                     ColumnValues values, const Row& document)
{
    if (!DOCUME::DocuXML.fits(envelope))
        return {IssueError::NoEnvelope};
    const QString digest = xGetDigest(envelope);
    values.insert(values.end(),
                  {DOCUME::DocuXML(envelope), DOCUME::DocuDigest(digest), DOCUME::DocuIdResp(cover.number)});
    const bool completes = document.as<DgiState>(DOCUME::DocuStatDG) == DgiState::Signed;
    const Sql statement = "UPDATE DOCUME SET " + equalities(values, ", ")
                          + " WHERE DocuTip = ? AND DocuNro = ? AND DocuStatDG = ? AND COALESCE(DocuXML, '') = ?"
                          + (completes ? " AND RTRIM(COALESCE(DocuSobre, '')) = ''" : "");
    Parameters parameters(values.begin(), values.end());
    parameters.insert(parameters.end(), {DOCUME::DocuTip(key.type), DOCUME::DocuNro(key.number),
                                         DOCUME::DocuStatDG(document.as<DgiState>(DOCUME::DocuStatDG)),
                                         DOCUME::DocuXML(document[DOCUME::DocuXML])});
    const bool written = static_cast<bool>(ctx.db.execute(statement, parameters));
    const bool committed = ctx.db.commit() == DataStatus::Ok;
    if (!written || !committed)
        return {IssueError::NoEnvelope};
    return {.envelope = envelope, .digest = digest};
}

} // namespace

std::optional<Cover> prepareCover(Context& ctx, const DocumentKey& key, int codeOfKind)
{
    const QString certificate = pgetcertemp(ctx);
    if (certificate.isEmpty()) {
        const QString lack = companyCertificateLack(ctx);
        ctx.op.errorBox("No se encontró Certificado Digital" + (lack.isEmpty() ? QString() : ": " + lack));
        return std::nullopt;
    }
    const int failuresBefore = ctx.db.failures();
    const QString issuer = pgetruc(ctx);
    if (ctx.db.failures() != failuresBefore)
        return std::nullopt;
    return Cover{.receiverTaxId = ctx.settings.text(fileExists(testServiceFlagFile) ? "DgiRutPrueba" : "DgiRut"),
                 .issuerTaxId = issuer,
                 .number = seriesOf(key.type) == u"A" ? numberOfSeriesA(codeOfKind, key.number) : 0,
                 .certificate = certificate};
}

qint64 envelopeNumberIn(const QString& log)
{
    return valueOf(gettoken(log, "Caratula"), "Idemisor").toLongLong();
}

Row readSigningColumns(Context& ctx, const DocumentKey& key)
{
    return ctx.db.find(documentRow(key), signingColumns());
}

bool awaitsSignature(const Row& document)
{
    return document && document.as<DgiState>(DOCUME::DocuStatDG) == DgiState::Unsigned
           && isBlank(document[DOCUME::DocuXML]);
}

bool awaitsFile(const Row& document)
{
    return document.as<DgiState>(DOCUME::DocuStatDG) == DgiState::Signed && isBlank(document[DOCUME::DocuSobre]);
}

StoredEnvelope signAndStore(Context& ctx, const DocumentKey& key, Cover cover, const Row& document)
{
    const FilledCfe filled = fillCfe(ctx, key, document);
    if (filled.error != IssueError::None)
        return {filled.error};
    const Date signedOn = pgetisodate(filled.stamp);
    if (cover.number == 0) {
        const auto drawn = drawNumber(ctx, signedOn);
        if (!drawn)
            return {IssueError::NoEnvelope};
        cover.number = *drawn;
    }
    const QString envelope = xCryptoSign(ctx, newEnvelope(cover, filled), "CFE");
    if (xGetDigest(envelope).isEmpty())
        return {IssueError::NoCertificate};
    if (!DOCUME::DocuXML.fits(envelope)) {
        writeMotive(ctx, key,
                    QString("Excede el Largo del Registro: %1 de %2 Caracteres")
                        .arg(envelope.size())
                        .arg(DOCUME::DocuXML.width));
        ctx.db.commit();
        return {IssueError::NoEnvelope};
    }
    StoredEnvelope stored = store(ctx, key, cover, envelope,
                                  {DOCUME::DocuStatDG(DgiState::Signed), DOCUME::DocuFirmaT(filled.stamp),
                                   DOCUME::DocuFirmaF(signedOn), DOCUME::DocuSobre(QString())},
                                  document);
    stored.signedOn = signedOn;
    stored.customerTaxId = filled.customerTaxId;
    return stored;
}

StoredEnvelope rewrapAndStore(Context& ctx, const DocumentKey& key, Cover cover, const Row& document)
{
    const QString log = document[DOCUME::DocuXML];
    QString cfe = gettoken(log, "CFE");
    if (!cfe.isEmpty() && xGetDigest(cfe).isEmpty())
        cfe = xCryptoSign(ctx, cfe, "CFE");
    if (xGetDigest(cfe).isEmpty())
        return {IssueError::NoEnvelope};
    if (const qint64 stored = envelopeNumberIn(log); stored > 0)
        cover.number = stored;
    else if (cover.number == 0)
        cover.number = drawNumber(ctx, document[DOCUME::DocuFirmaF]).value_or(0);
    if (cover.number == 0)
        return {IssueError::NoEnvelope};
    const QString customerTaxId =
        ctx.db.find({DEUDOR::Nro_deudor(document[DOCUME::Nro_deudor])}, {DEUDOR::Ruc_deudor})[DEUDOR::Ruc_deudor];
    StoredEnvelope stored =
        store(ctx, key, cover, envelopeAround(cfe, cover, trimBlanks(document[DOCUME::DocuFirmaT])), {}, document);
    stored.signedOn = document[DOCUME::DocuFirmaF];
    stored.customerTaxId = customerTaxId;
    return stored;
}

} // namespace telvoran
