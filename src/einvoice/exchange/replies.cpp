/*
 * Asks the authority about an envelope and reads its replies and a document's log by element name,
 * keeping no state between calls. The text from envelopeQuery goes to askAboutEnvelope, which
 * picks one CFE's lines out of the reply. The functions that take a Row work on DocuXML, and
 * logWith only prepares the new value.
 */
#include "einvoice/exchange/replies.h"

#include "einvoice/issuing/date_texts.h"
#include "einvoice/services/authority.h"
#include "einvoice/xml/namespaces.h"
#include "library/xml_text.h"
#include "platform/context.h"
#include "tables/documents.h"

namespace telvoran {

QStringList countedElements(const QString& xml, const QString& element, const QString& count)
{
    return firstElements(xml, element, leadingNumber(count).toInteger());
}

QString envelopeQuery(const QString& replyId, const QString& token)
{
    return QStringLiteral(R"(<ConsultaCFE xmlns="%1"><IdReceptor>%2</IdReceptor><Token>%3</Token></ConsultaCFE>)")
        .arg(webServiceNamespace, trimBlanks(replyId), trimBlanks(token));
}

std::optional<std::vector<CfeLine>> askAboutEnvelope(Context& ctx, const QString& query, int cfeType, int number)
{
    const QString reply = xcall(ctx, "estado", query);
    // No answer gives nullopt; an answer without this CFE gives an empty vector.
    if (reply.isEmpty())
        return std::nullopt;
    std::vector<CfeLine> lines;
    for (const QString& line : countedElements(reply, "ACKCFE_Det", valueOf(reply, "CantenSobre"))) {
        if (leadingNumber(valueOf(line, "TipoCFE")) == cfeType && leadingNumber(valueOf(line, "NroCFE")) == number)
            lines.push_back({valueOf(line, "Estado"), valueOf(line, "TmstCFE"), valueOf(line, "MotivosRechazoCF")});
    }
    return lines;
}

bool beforeTheAuthorityAnswers(Context& ctx, const QString& xml)
{
    return pgetisotime(valueOf(xml, "Fechahora")) > ctx.clock.now();
}

int signedCfeType(const Row& document, int codeOfKind)
{
    // Looks only inside the CFE element; missing or non-numeric text becomes 0, which selects
    // codeOfKind.
    const int type = valueOf(gettoken(document[DOCUME::DocuXML], "CFE"), "TipoCFE").toInt();
    return type > 0 ? type : codeOfKind;
}

ColumnValue logWith(const Row& document, QStringView piece)
{
    const QString longer = trimBlanks(document[DOCUME::DocuXML]).append(piece);
    // When the longer text does not fit, the column keeps its old value, untrimmed.
    return DOCUME::DocuXML(DOCUME::DocuXML.fits(longer) ? longer : document[DOCUME::DocuXML]);
}

} // namespace telvoran
