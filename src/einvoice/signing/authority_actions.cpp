/*
 * Holds the fixed table of the tax authority's operations and finds one by its short key.
 */
#include "einvoice/signing/authority_actions.h"

#include <algorithm>
#include <array>

namespace telvoran {

// Walks the table from the top and compares without regard to case, so "Sobre" finds "sobre". Keys
// must stay distinct even in case, as the first match wins.
const AuthorityAction* findAction(const QString& key)
{
    using enum AuthorityService;
    // Static, since the caller gets a pointer into the table, which thus stays valid for the whole
    // run. The fields follow the order of AuthorityAction.
    static constexpr auto actions = std::to_array<AuthorityAction>({
        {u"sobre", Reception, u"EFACRECEPCIONSOBRE", u"Datain", u"xmlData"},
        {u"reporte", Reception, u"EFACRECEPCIONREPORTE", u"Datain", u"xmlData"},
        {u"estado", Reception, u"EFACCONSULTARESTADOENVIO", u"Datain", u"xmlData"},
        {u"ruc", Queries, u"EFACCONSULTARRUCEMISORES", u"Consultarucemisores", u"Rucemisoresmail"},
        {u"statcfe", Queries, u"EFACCONSULTARESTADOCFE", u"Cfeid", u"Ackconsultaestadocfe"},
        {u"envios", Queries, u"EFACCONSULTARENVIOSCFE", u"Cfeid", u"Ackconsultaenvioscfe"},
        {u"statrep", Queries, u"EFACCONSULTARENVIOSREPORTE", u"Consultaenviosreporte", u"Ackconsultaenviosreporte"},
        {u"diacfe", Queries, u"EFACCONSULTARCFERECIBIDOS", u"Consultacferecibidos", u"Ackconsultacferecibidos"},
        {u"resprep", Queries, u"EFACCONSULTARRESPUESTAREPORTE", {}, u"Ackrepdiario"},
    });
    const auto found = std::ranges::find_if(
        actions, [&](const AuthorityAction& action) { return action.key.compare(key, Qt::CaseInsensitive) == 0; });
    // Callers must check for null before they use the result.
    return found == actions.end() ? nullptr : &*found;
}

} // namespace telvoran
