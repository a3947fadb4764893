#include "panels/panels.h"

#include "forms/view/panel_window.h"
#include "installation/company.h"
#include "tables/parties.h"
#include "tables/places.h"
#include "tables/prices.h"
#include "tables/taxes.h"

namespace telvoran {

namespace {

using Field = PanelField;

/// Chooses a supplier. It opens empty, since the name is nearly always typed first.
PanelDefinition wselacre(Context& ctx, Arguments&)
{
    // The first client firm keeps its suppliers in the creditor screen, whatever other flag it has.
    const char* screen = !pesbrivo(ctx) && peskwynd(ctx) ? "tkwyacreed" : "tacreed";
    const Mask number = Mask::of(ACREED::Nro_acreed).digitsOnly();
    return {
        .heading = {"Seleccionar Acreedores", "WSelAcre"},
        .fields = {Field::prefix("Nombre ::", ACREED::Nom_acreed).capitals(),
                   Field::startValue("Código >=", ACREED::Nro_acreed).shownAs(number),
                   Field::prefix("RUT ::", ACREED::Ruc_acreed)},
        .list = {.columns = {PanelColumn(" Número ", ACREED::Nro_acreed, number),
                             PanelColumn(" Nombre ", ACREED::Nom_acreed).capitals(),
                             PanelColumn(" Contribuyente ", ACREED::Ruc_acreed)},
                 .order = {ACREED::Nro_acreed},
                 .pageSize = 11,
                 .deferred = true},
        .add = {opens(screen, {Decimal(0)})},
    };
}

/// A code and its description, which the supplier screens choose from with F4. They have no screen of
/// their own here, so there is nothing to add.
PanelDefinition codeList(const QString& caption, const QString& screenId, const ColumnInfo& code,
                         const ColumnInfo& description)
{
    // A code of letters is kept in capitals, as its description is.
    Field start = Field::startValue("Código >=", code);
    if (code.type == ColumnType::Text)
        start = start.capitals();
    return {
        .heading = {caption, screenId},
        .fields = {start, Field::prefix("Descripción ::", description).capitals()},
        .list = {.columns = {PanelColumn(" Código ", code), PanelColumn(" Descripción ", description).capitals()},
                 .order = {code}},
    };
}

/// Chooses a purchase price list.
PanelDefinition wselcpre()
{
    PanelDefinition panel = codeList("Seleccionar Listas de Compra", "WSelCPre", LISTA::Cod_lista, LISTA::Des_lista);
    panel.list.columns.push_back(PanelColumn(" Moneda ", LISTA::Cod_moneda));
    panel.list.where = equalTo(LISTA::ListaTipo, "C");
    return panel;
}

/// Chooses a line of one of the authority's withholding forms, and hands back the form and the line.
PanelDefinition wseldgirlin()
{
    return {
        .heading = {"Seleccionar Lineas de Retención DGI", "WSelDGIRLin"},
        .fields = {Field::startValue("Formulario >=", DGIRLIN::DGIRForm),
                   Field::prefix("Descripción ::", DGIRLIN::DGiRDesc).capitals()},
        .list = {.columns = {PanelColumn(" Formulario ", DGIRLIN::DGIRForm), PanelColumn(" Linea ", DGIRLIN::DGIRLin),
                             PanelColumn(" Descripción ", DGIRLIN::DGiRDesc).capitals(),
                             PanelColumn(" Tasa ", DGIRLIN::DGIRTasa)},
                 .order = {DGIRLIN::DGIRForm, DGIRLIN::DGIRLin}},
        .results = {{0, DGIRLIN::DGIRForm}, {1, DGIRLIN::DGIRLin}},
    };
}

} // namespace

void registerSupplierPanels(FormRegistry& forms)
{
    forms.add(panelForm("wselacre", {Decimal(0)}, wselacre));

    struct CodeList {
        const char* name;
        const char* caption;
        const char* screenId;
        ColumnInfo code;
        ColumnInfo description;
        Value sample;
    };
    const CodeList codeLists[] = {
        {"wselpais", "Seleccionar Paises", "WSelPais", PAISES::Cod_pais, PAISES::Des_pais, Decimal(0)},
        {"wseldpto", "Seleccionar Departamentos", "WSelDpto", DEPART::Cod_dep, DEPART::Des_dep, Decimal(0)},
        {"wselloc", "Seleccionar Localidades", "WSelLoc", LOCALI::Cod_loc, LOCALI::Des_loc, Decimal(0)},
        {"wselzona", "Seleccionar Zonas", "WSelZona", ZONAS::ZonaCod, ZONAS::ZonaDesc, QString()},
        {"wselramo", "Seleccionar Ramos", "WSelRamo", RAMOS::Cod_ramo, RAMOS::Des_ramo, Decimal(0)},
        {"wselplaz", "Seleccionar Perfiles de Vencimientos", "WSelPlaz", PERFIL::PlazCod, PERFIL::PlazDesc, Decimal(0)},
        {"wselpoco", "Seleccionar Políticas Comerciales", "WSelPoCo", POLITI::PoliCod, POLITI::PoliDes, Decimal(0)},
        {"wselcust", "Seleccionar Status de Cuenta", "WSelCuSt", CUESTT::CueSCod, CUESTT::CueSDet, Decimal(0)},
    };
    for (const CodeList& each : codeLists)
        forms.add(panelForm(each.name, {each.sample}, [each](Context&, Arguments&) {
            return codeList(each.caption, each.screenId, each.code, each.description);
        }));
    forms.add(panelForm("wselcpre", {Decimal(0)}, wselcpre));
    forms.add(panelForm("wseldgirlin", {Decimal(0), Decimal(0)}, wseldgirlin));
}

} // namespace telvoran
