/*
 * Builds the reference lines of a CFE. A note's own line is worked out first, from prescribed
 * values, the affected document or the note's comment; prescribed references, where the document
 * has them, then displace it. Lines are numbered in the order in which they are added.
 */
#include "einvoice/issuing/cfe_parts.h"

namespace telvoran {

namespace {

using Reference = dgi_ReferenciaReferencia;

constexpr int refersToNoCfe = 1; // IndGlobal

// Overwrites only type, series and number, so a reason already in the line passed in survives.
Reference referringTo(const ReferredCfe& cfe, Reference line = {})
{
    line.tpodocref = cfe.cfeType;
    line.serie = cfe.series;
    line.nrocferef = cfe.number;
    return line;
}

Reference givingReason(const SalesDocument& note)
{
    Reference line;
    line.indglobal = refersToNoCfe;
    line.razonref = note.comment.isEmpty() ? "Devolucion" : note.comment;
    return line;
}

Reference referenceOf(const SalesDocument& note)
{
    // The prescribed CFE gives way as soon as the note has a comment; the choices below then
    // apply.
    if (const auto prescribed = fixed::valueFor<fixed::NoteRefersTo>(note); prescribed && note.comment.isEmpty())
        return referringTo(prescribed->cfe);
    if (note.affectedCfeType > 0)
        return referringTo({note.affectedCfeType, note.affected.number, seriesOf(note.affected.type)});
    if (note.affected.number > 0)
        return note.typeBegins(u"NC") ? givingReason(note) : Reference();
    if (note.comment.isEmpty() && note.typeBegins(u"DC")) {
        const auto prescribed = fixed::valueFor<fixed::BareDebitNoteRefersTo>(note);
        return referringTo(prescribed ? prescribed->cfe : ReferredCfe{});
    }
    return givingReason(note);
}

} // namespace

void fillReferences(dgi_Referencia& references, const SalesDocument& document)
{
    auto& lines = references.dgi_referencia;
    const auto add = [&](const Reference& line) {
        // The count is read after the line is in, so the first line of an empty collection gets 1.
        Reference& added = lines.add(line);
        added.nrolinref = lines.count();
    };

    const Reference own = document.isNote() ? referenceOf(document) : Reference();
    if (const auto prescribed = fixed::valueFor<fixed::References>(document)) {
        // The first takes the place of the note's own line, and keeps its reason.
        for (const ReferredCfe& cfe : prescribed->cfes)
            add(referringTo(cfe, lines.esNulo() ? own : Reference()));
    } else if (document.isNote()) {
        add(own);
    }
}

} // namespace telvoran
