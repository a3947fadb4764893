#include "einvoice/exchange/state_adjustment.h"

#include "einvoice/exchange/state_text.h"
#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/signed_record.h"
#include "einvoice/signing/certificate.h"
#include "installation/audit.h"

namespace telvoran {
namespace {

/// The one `DocuStatus` of a document that is never asked about.
constexpr int voidStatus = -1;

/// The audit line commits, so the state and the line that tells of it become durable together.
AdjustmentResult changeState(Context& ctx, const DocumentKey& key, const Row& document, DgiState from, DgiState to)
{
    // What the record could not be told, the row does not say either: the adjustment comes again.
    if (!noteStateOfLog(ctx, document[DOCUME::DocuXML], to)
        || !ctx.db.update({DOCUME::DocuStatDG(to)}, documentRow(key)))
        return {};
    const QString message = "DGI: Ajuste de Estado DGI de " + keyText(key) + u' '
                            + formatNumber(static_cast<int>(from), 2) + " -> " + QString::number(static_cast<int>(to));
    paudit(ctx, workstationUser, message);
    return {to == DgiState::Accepted ? Adjustment::Accepted : Adjustment::Rejected, message};
}

/// A document that the program holds for sent, and that the authority does not know, would otherwise wait
/// unseen: its envelope may be lost, or stay refused as a repetition.
AdjustmentResult unknownToAuthority(Context& ctx, const DocumentKey& key, DgiState state)
{
    const QString message = keyText(key) + "  Comprobante Desconocido por DGI";
    if (state >= DgiState::Signed)
        auditOnceADay(ctx, workstationUser, message);
    return {Adjustment::UnknownToAuthority, message};
}

AdjustmentResult adjust(Context& ctx, const DocumentKey& key)
{
    if (pgetcertemp(ctx).isEmpty())
        return {Adjustment::NoCertificate, "No se pudo realizar consulta a DGI"};
    if (pgete2(ctx, key.type) < lowestCfeType)
        return {};
    const Row document =
        ctx.db.findForUpdate(documentRow(key), {DOCUME::DocuStatDG, DOCUME::DocuStatus, DOCUME::DocuXML});
    if (!document || document[DOCUME::DocuStatus] == voidStatus)
        return {};
    // The authority answers for a number, which may be another document's signing.
    if (!answersForItsNumber(ctx, key, document[DOCUME::DocuXML]))
        return {Adjustment::NotItsNumber, keyText(key) + "  Su número de CFE es de otro documento"};

    const CfeVerdict verdict = verdictOf(pconsultacfe(ctx, key));
    if (verdict == CfeVerdict::NoAnswer)
        return {Adjustment::NoAnswer, noAnswerText.toString()};
    ctx.op.status({});

    const auto state = document.as<DgiState>(DOCUME::DocuStatDG);
    if (verdict == CfeVerdict::Accepted && state < DgiState::Accepted)
        return changeState(ctx, key, document, state, DgiState::Accepted);
    if (verdict == CfeVerdict::Rejected && state >= DgiState::Unsigned)
        return changeState(ctx, key, document, state, DgiState::Rejected);
    if (verdict == CfeVerdict::NotReceived)
        return unknownToAuthority(ctx, key, state);
    return {};
}

} // namespace

AdjustmentResult pajudgi(Context& ctx, const DocumentKey& key)
{
    AdjustmentResult result = adjust(ctx, key);
    ctx.db.commit();
    return result;
}

} // namespace telvoran
