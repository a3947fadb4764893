#include "einvoice/exchange/state_query.h"

#include "einvoice/exchange/replies.h"
#include "einvoice/exchange/state_text.h"
#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/signed_record.h"
#include "einvoice/signing/certificate.h"
#include "installation/audit.h"
#include "library/xml_text.h"
#include "tables/installation.h"

namespace telvoran {
namespace {

constexpr QStringView acceptedWithoutToken = u"\r\n---\r\nAprobado sin Token";
constexpr QStringView rejectedWithoutToken = u"\r\n---\r\nRechazado sin Token";

/// A time stamp up to the sign of its zone.
constexpr qsizetype comparedStampLength = 20;

ColumnValues decided(DgiState state, const Row& document, QStringView remark)
{
    return {DOCUME::DocuStatDG(state), logWith(document, remark)};
}

/// The envelope number gives way to the authority's id of the envelope, if the column can hold it.
ColumnValues withReplyId(ColumnValues changes, const QString& query)
{
    const Decimal id = leadingNumber(valueOf(query, "IdReceptor"));
    if (DOCUME::DocuIdResp.fits(id))
        changes.push_back(DOCUME::DocuIdResp(id.toInteger()));
    return changes;
}

/// What the authority says of a number is the document's own only where the record has its signing for the one
/// that holds the number; else it is of another signing, which the trail names once a day.
bool mayAskByNumber(Context& ctx, const DocumentKey& key, const Row& document)
{
    if (answersForItsNumber(ctx, key, document[DOCUME::DocuXML]))
        return true;
    auditOnceADay(ctx, erpDaemonUser, "Estado sin consultar: " + keyText(key) + " no tiene su número de CFE");
    return false;
}

ColumnValues askByNumber(Context& ctx, const DocumentKey& key, const Row& document)
{
    if (!mayAskByNumber(ctx, key, document))
        return {};
    switch (verdictOf(pconsultacfe(ctx, key))) {
    case CfeVerdict::Accepted:
        return decided(DgiState::Accepted, document, acceptedWithoutToken);
    case CfeVerdict::Rejected:
        return decided(DgiState::Rejected, document, rejectedWithoutToken);
    default:
        return {};
    }
}

/// One envelope's "BE" may only say that another brought the CFE first.
ColumnValues confirmRejection(Context& ctx, const DocumentKey& key, const Row& document, const QString& query,
                              const CfeLine& line)
{
    if (!mayAskByNumber(ctx, key, document))
        return {};
    switch (verdictOf(pconsultacfe(ctx, key))) {
    case CfeVerdict::Accepted:
        return withReplyId(decided(DgiState::Accepted, document, acceptedWithoutToken), query);
    case CfeVerdict::Rejected:
        return decided(DgiState::Rejected, document, QString(line.reasons + "\r\n"));
    default:
        return {};
    }
}

ColumnValues askByToken(Context& ctx, const DocumentKey& key, const Row& document, const QString& query)
{
    showStateQuery(ctx, key);
    const int type = signedCfeType(document, peqdgi(ctx, key.type));
    for (const CfeLine& line : askAboutEnvelope(ctx, query, type, key.number).value_or(std::vector<CfeLine>())) {
        if (!beginsWith(document[DOCUME::DocuFirmaT], line.signedAt.left(comparedStampLength)))
            continue;
        if (line.state == cfeAccepted)
            return withReplyId({DOCUME::DocuStatDG(DgiState::Accepted)}, query);
        return line.state == cfeRejected ? confirmRejection(ctx, key, document, query, line) : ColumnValues();
    }
    return {};
}

std::optional<DgiState> stateIn(const ColumnValues& changes)
{
    for (const ColumnValue& change : changes) {
        if (change.column.id == DOCUME::DocuStatDG.id)
            if (const auto* number = std::get_if<Decimal>(&change.value))
                return DgiState(number->toInteger());
    }
    return std::nullopt;
}

void queryAndStore(Context& ctx, const DocumentKey& key)
{
    ColumnValues where = documentRow(key);
    where.push_back(DOCUME::DocuStatDG(DgiState::Signed));
    const Row document =
        ctx.db.findForUpdate(where, {DOCUME::DocuStatDG, DOCUME::DocuXML, DOCUME::DocuIdResp, DOCUME::DocuFirmaT});
    if (document) {
        // The reply to the envelope said from when on the authority may be asked.
        if (beforeTheAuthorityAnswers(ctx, document[DOCUME::DocuXML]))
            return;
        const QString query = storedQuery(document);
        const ColumnValues changes =
            query.isEmpty() ? askByNumber(ctx, key, document) : askByToken(ctx, key, document, query);
        // What the record could not be told, the row does not say yet: the next pass asks again.
        if (const auto state = stateIn(changes); state && noteStateOfLog(ctx, document[DOCUME::DocuXML], *state))
            ctx.db.update(changes, documentRow(key));
    }
    ctx.op.status(" ");
}

} // namespace

void pdaemdgi3(Context& ctx, const DocumentKey& key)
{
    if (!pgetcertemp(ctx).isEmpty())
        queryAndStore(ctx, key);
    ctx.db.commit();
}

} // namespace telvoran
