/*
 * Asks the authority about one CFE and returns a text that opens with a code, which verdictOf
 * turns back into a verdict. pconsultacfe asks by number first; only a rejection leads on to the
 * envelopes that carried the CFE, whose lines are gathered into a report. As the verdict is read
 * from the start of the text alone, whether a piece is prepended or appended decides the outcome.
 */
#include "einvoice/exchange/state_text.h"

#include "einvoice/exchange/replies.h"
#include "einvoice/issuing/document_rules.h"
#include "einvoice/services/authority.h"
#include "einvoice/signing/certificate.h"
#include "library/xml_text.h"

namespace telvoran {
namespace {

constexpr QLatin1String lineEnd{"\r\n"};
// Texts for these two cases must begin with their code, blanks included, or verdictOf no longer
// recognises them.
constexpr QLatin1String noAnswerCode{"  "};
constexpr QLatin1String notReceivedCode{"??"};

QString acceptedText()
{
    return cfeAccepted + lineEnd + QStringLiteral("Aceptado");
}

void addLine(QString& report, const CfeLine& line)
{
    // An acceptance goes to the front, so it outweighs rejections noted before it, and a rejection
    // that comes later is appended behind it.
    if (line.state == cfeAccepted)
        report.prepend(acceptedText() + lineEnd);
    else if (line.state == cfeRejected)
        report += cfeRejected + lineEnd + QStringLiteral("Rechazado") + lineEnd + line.reasons + lineEnd;
    report += "<TS>" + line.signedAt + "</TS>" + lineEnd;
}

/// What each of the envelopes that carried the CFE says of it.
QString envelopeReport(Context& ctx, const DocumentKey& key, int cfeType)
{
    const QString listing = xEnviosCFE(ctx, cfeType, seriesOf(key.type), key.number);
    QString report;
    const QStringList envelopes = firstElements(listing, "DatosSobres", listing.size());
    bool allAnswered = true;
    for (const QString& envelope : envelopes) {
        const QString query = envelopeQuery(valueOf(envelope, "IdReceptor"), valueOf(envelope, "Token"));
        const auto lines = askAboutEnvelope(ctx, query, cfeType, key.number);
        // A missing value means that the envelope's query went unanswered; an empty list is an
        // answer, and leaves the flag as it was.
        allAnswered = allAnswered && lines;
        for (const CfeLine& line : lines.value_or(std::vector<CfeLine>()))
            addLine(report, line);
    }
    // The envelope that was not heard of may be the one that accepted the CFE.
    if (!allAnswered && report.startsWith(cfeRejected))
        report.prepend(noAnswerText.toString() + lineEnd);
    return report + "Cantidad de Envíos: " + formatNumber(envelopes.size(), 3);
}

} // namespace

QString pconsultacfe(Context& ctx, const DocumentKey& key)
{
    // An empty text carries no code, so verdictOf makes it Undecided and callers change no state.
    if (pgetcertemp(ctx).isEmpty())
        return {};
    const int codeOfKind = pgete2(ctx, key.type);
    if (codeOfKind < lowestCfeType)
        return {};

    showStateQuery(ctx, key);
    const int cfeType = signedCfeType(ctx.db.find(documentRow(key), {DOCUME::DocuXML}), codeOfKind);
    const QString reply = xStatCFE(ctx, cfeType, seriesOf(key.type), key.number);
    switch (cfeOnRecord(reply)) {
    case CfeOnRecord::NoAnswer:
        return noAnswerCode + lineEnd + noAnswerText.toString();
    case CfeOnRecord::NotReceived:
        return notReceivedCode + lineEnd + QStringLiteral("No Recibido");
    case CfeOnRecord::Held:
        break;
    }
    const QString state = valueOf(reply, "EstadoCFE");
    if (state == cfeAccepted)
        return acceptedText();

    // Any state other than accepted or rejected leaves the text empty, which also reads as
    // Undecided.
    QString text = state == cfeRejected ? envelopeReport(ctx, key, cfeType) : QString();
    ctx.op.status(" ");
    return text;
}

CfeVerdict verdictOf(const QString& stateText)
{
    if (stateText.startsWith(cfeAccepted))
        return CfeVerdict::Accepted;
    if (stateText.startsWith(cfeRejected))
        return CfeVerdict::Rejected;
    if (stateText.startsWith(notReceivedCode))
        return CfeVerdict::NotReceived;
    return stateText.startsWith(noAnswerCode) ? CfeVerdict::NoAnswer : CfeVerdict::Undecided;
}

void showStateQuery(Context& ctx, const DocumentKey& key)
{
    ctx.op.status("Consultando Estado de Comprobante " + fit(key.type, DOCUME::DocuTip.width) + u' '
                  + formatNumber(key.number, 7));
}

} // namespace telvoran
