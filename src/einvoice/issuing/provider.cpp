/*
 * Takes one sales document from its row to the outside provider and boils the outcome down to a
 * single number, where 0 lets the document be posted. A document still awaiting its signature is
 * signed and stored first; one signed earlier goes straight on. Either way the row is read again,
 * and the CFE in it is entered in the record before a SOAP request is built around it and sent.
 * The order matters: the commit and the durable record come before the network call, so a crash
 * during it can't lose track of a number already used.
 */
#include "einvoice/issuing/provider.h"

#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/envelope.h"
#include "einvoice/issuing/sales_document.h"
#include "einvoice/issuing/signed_record.h"
#include "einvoice/services/provider_inbox.h"
#include "einvoice/signing/authority_actions.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/signing/xml_signature.h"
#include "einvoice/store/cfe_record.h"
#include "installation/company.h"
#include "library/scrambler.h"
#include "library/xml_text.h"

namespace telvoran {

namespace {

/// Values go in as they stand: those from the CFE are XML text already.
QString web(const QString& name, const QString& content)
{
    return "<web:" + name + u'>' + content + "</web:" + name + u'>';
}

QString verificationLink(Context& ctx, const QString& cfe)
{
    // The link wants the day first, so an issue date of 2024-03-09 is cut by position into
    // 09/03/2024.
    const QString issued = valueOf(cfe, "FchEmis");
    const QStringList fields{valueOf(cfe, "RUCEmisor"),
                             valueOf(cfe, "TipoCFE"),
                             valueOf(cfe, "Serie"),
                             valueOf(cfe, "Nro"),
                             issued.mid(8, 2) + u'/' + issued.mid(5, 2) + u'/' + issued.left(4),
                             xGetDigest(cfe)};
    return ctx.settings.text("DgiQrHost") + "/consultaQR/cfe?" + fields.join(u',');
}

Decimal numberOf(IssueError error)
{
    return static_cast<int>(error);
}

/// The loop has usually signed a document hours before the job queue reaches it.
bool holdsSignedCfe(const Row& document)
{
    // The state alone isn't enough: the log must also yield a CFE with a digest, or there would be
    // nothing to send.
    const auto state = document.as<DgiState>(DOCUME::DocuStatDG);
    return (state == DgiState::Signed || state == DgiState::Accepted)
           && !xGetDigest(gettoken(document[DOCUME::DocuXML], "CFE")).isEmpty();
}

Decimal signAndSend(Context& ctx, const DocumentKey& key)
{
    const int failuresBefore = ctx.db.failures();
    const auto aReadFailed = [&] { return ctx.db.failures() != failuresBefore; };
    const int code = pgete2(ctx, key.type);
    // A failed read can also end in code 0, which would pass for a kind that is not electronic and
    // let the document be posted unsigned; the failure count tells the two apart.
    if (code == 0)
        return numberOf(aReadFailed() ? IssueError::NotFillable : IssueError::None);
    const auto [lack, cover] = prepareCover(ctx, key, code);
    if (lack != IssueError::None)
        return numberOf(lack);

    if (const Row document = readDocumentToIssue(ctx, key); awaitsSignature(document)) {
        if (const IssueError error = signAndStore(ctx, key, cover, document).error; error != IssueError::None)
            return numberOf(error);
    }
    // Signing has changed the row, so the columns read before it no longer serve.
    const Row document = readSigningColumns(ctx, key);
    // Asked before the failure check below, so that a failed read here also stops the document.
    const bool skipsProvider = pesbrivo(ctx);
    if (!holdsSignedCfe(document) || aReadFailed())
        return numberOf(IssueError::NotFillable);
    // Committed, it goes into the ledger, and usually to the provider: it is never signed again.
    if (!noteLeftByProvider(ctx, document[DOCUME::DocuXML]))
        return numberOf(IssueError::NoRecord);
    if (skipsProvider)
        return 0;
    ctx.db.commit(); // no row stays locked while the provider takes its time
    if (!CfeRecord::of(ctx).makeDurable())
        return numberOf(IssueError::NoRecord);
    return xEnvioUCFE(ctx, xucfe(ctx, document[DOCUME::DocuXML]));
}

} // namespace

QString xucfe(Context& ctx, const QString& signedText)
{
    const QString cfe = gettoken(signedText, "CFE");
    // Read once, so that the dates, the time and `Uuid` of one request agree.
    const DateTime now = ctx.clock.now();
    const QString date = now.date.toCompact();
    const QString time = now.timeText().remove(u':');
    const QString certificate =
        xCrypCreate(ctx, providerCertificate, xencripta(ctx.settings, ctx.settings.text("UcfeCertPassword")));
    const QString terminal = web("CodComercio", "ZOV") + web("CodTerminal", "ZOV-01");

    // Inside CDATA the CFE travels as plain text, its markup left unparsed by the envelope's
    // reader.
    const QStringList request{
        web("Certificado", certificate),
        web("CfeXmlOTexto", "<![CDATA[ " + cfe + " ]]>"),
        terminal,
        web("DatosQr", verificationLink(ctx, cfe)),
        web("FechaReq", date),
        web("HoraReq", time),
        web("IdReq", "1"),
        web("NumeroCfe", valueOf(cfe, "Nro")),
        web("Serie", valueOf(cfe, "Serie")),
        web("TipoCfe", valueOf(cfe, "TipoCFE")),
        web("TipoMensaje", "300"),
        web("Uuid", date + time + QString::number(now.sinceMidnight.count())),
    };
    const QString call =
        web("Req", request.join(QString())) + web("RequestDate", date) + web("Tout", "30000") + terminal;
    // One `arg` call with all three values replaces them in a single pass, so a `%1` within the
    // CFE's text stays as it is.
    return QStringLiteral("<?xml version=\"1.0\"?>\n"
                          "<soapenv:Envelope xmlns:soapenv=\"%1\" xmlns:web=\"%2\">"
                          "<soapenv:Header/><soapenv:Body>%3</soapenv:Body></soapenv:Envelope>")
        .arg(soapNamespace, ctx.settings.text("UcfeNamespace"), web("Invoke", web("req", call)));
}

Decimal pzovenviacfe2(Context& ctx, const DocumentKey& key)
{
    // Refusals are committed too, since the early returns leave open whatever was written on the
    // way.
    const Decimal result = signAndSend(ctx, key);
    ctx.db.commit();
    return result;
}

} // namespace telvoran
