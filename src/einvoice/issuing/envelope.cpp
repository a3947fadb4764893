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

namespace telvoran {

namespace {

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

/// Commits the envelope with further values, unless another program has changed the row meanwhile. An
/// envelope that the log would cut is not stored.
IssueError store(Context& ctx, const DocumentKey& key, const Cover& cover, const QString& envelope, ColumnValues values,
                 const std::function<bool(const Row&)>& isUnchanged)
{
    if (!DOCUME::DocuXML.fits(envelope))
        return IssueError::NoEnvelope;
    values.insert(values.end(), {DOCUME::DocuXML(envelope), DOCUME::DocuDigest(xGetDigest(envelope)),
                                 DOCUME::DocuIdResp(cover.number)});
    const bool written = isUnchanged(ctx.db.findForUpdate(documentRow(key), signingColumns()))
                         && ctx.db.update(values, documentRow(key));
    const bool committed = ctx.db.commit() == DataStatus::Ok;
    return written && committed ? IssueError::None : IssueError::NoEnvelope;
}

} // namespace

std::optional<Cover> prepareCover(Context& ctx, const DocumentKey& key, int codeOfKind)
{
    const QString certificate = pgetcertemp(ctx);
    if (certificate.isEmpty()) {
        ctx.op.errorBox("No se encontró Certificado Digital");
        return std::nullopt;
    }
    const int failuresBefore = ctx.db.failures();
    const QString issuer = pgetruc(ctx);
    if (ctx.db.failures() != failuresBefore)
        return std::nullopt;
    return Cover{.receiverTaxId = ctx.settings.text(fileExists(testServiceFlagFile) ? "DgiRutPrueba" : "DgiRut"),
                 .issuerTaxId = issuer,
                 .number = envelopeNumber(codeOfKind, key.number),
                 .certificate = certificate};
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

IssueError signAndStore(Context& ctx, const DocumentKey& key, const Cover& cover)
{
    const FilledCfe filled = pcargacfe(ctx, key);
    if (filled.error != IssueError::None)
        return filled.error;
    const QString envelope = xCryptoSign(ctx, newEnvelope(cover, filled), "CFE");
    if (xGetDigest(envelope).isEmpty())
        return IssueError::NoCertificate;
    return store(ctx, key, cover, envelope,
                 {DOCUME::DocuStatDG(DgiState::Signed), DOCUME::DocuFirmaT(filled.stamp),
                  DOCUME::DocuFirmaF(pgetisodate(filled.stamp)), DOCUME::DocuSobre(QString())},
                 awaitsSignature);
}

IssueError rewrapAndStore(Context& ctx, const DocumentKey& key, const Cover& cover, const Row& document)
{
    const QString log = document[DOCUME::DocuXML];
    QString cfe = gettoken(log, "CFE");
    if (!cfe.isEmpty() && xGetDigest(cfe).isEmpty())
        cfe = xCryptoSign(ctx, cfe, "CFE");
    if (xGetDigest(cfe).isEmpty())
        return IssueError::NoEnvelope;
    return store(ctx, key, cover, envelopeAround(cfe, cover, trimBlanks(document[DOCUME::DocuFirmaT])), {},
                 [&](const Row& now) { return awaitsFile(now) && now[DOCUME::DocuXML] == log; });
}

} // namespace telvoran
