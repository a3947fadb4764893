#include "panels/panels.h"

#include "forms/panel/selection_panel.h"
#include "forms/view/panel_window.h"
#include "tables/attributes.h"
#include "tables/maps.h"

namespace telvoran {

namespace {

using Field = PanelField;

/// Asks the colour screen for the next free code. It comes back once a colour has been stored.
constexpr int nextFreeColour = -1;

/// Chooses a group.
PanelDefinition wselgrup()
{
    return {
        .heading = {"Seleccionar Grupos", "WSelGrup", 263499},
        .fields = {Field::startValue("Código >=", GRUPOS::ProdGrupCo),
                   Field::prefix("Nombre ::", GRUPOS::ProdGrupDe).capitals()},
        .list = {.columns = {PanelColumn(" Código ", GRUPOS::ProdGrupCo).help(328785),
                             PanelColumn(" Descripción ", GRUPOS::ProdGrupDe).capitals()},
                 .order = {GRUPOS::ProdGrupCo}},
        .add = {opens("tprodgr", {Decimal(0)})},
    };
}

/// Chooses an origin.
PanelDefinition wselorig()
{
    return {
        .heading = {"Selección de Orígenes", "WSelOrig", 263554},
        .fields = {Field::startValue("Origen    >=", ORIGEN::OrigNro),
                   Field::prefix("Descripción ::", ORIGEN::OrigDes).capitals(),
                   Field::prefix("Abreviación ::", ORIGEN::OrigCod).capitals()},
        .list = {.columns = {PanelColumn(" Origen ", ORIGEN::OrigNro),
                             PanelColumn(" Abreviación ", ORIGEN::OrigCod).capitals(),
                             PanelColumn(" Descripción ", ORIGEN::OrigDes).capitals()},
                 .order = {ORIGEN::OrigNro}},
        .add = {.run = opens("torigen"), .focusStaysOnButton = true},
        .tips = {.accented = true},
    };
}

/// Chooses a size.
PanelDefinition wseltalle()
{
    return {
        .heading = {"Selección de Talles", "WSelTalle", 263633},
        .fields = {Field::startValue("Talle         >=", TALLES::TalleNro),
                   Field::prefix("Abreviación ::", TALLES::TalleCod).capitals(),
                   Field::prefix("Descripción ::", TALLES::TalleDes).capitals()},
        .list = {.columns = {PanelColumn(" Talle ", TALLES::TalleNro),
                             PanelColumn(" Abreviación ", TALLES::TalleCod).capitals(),
                             PanelColumn(" Descripción ", TALLES::TalleDes).capitals()},
                 .order = {TALLES::TalleNro}},
        .add = {.run = opens("ttalles"), .focusStaysOnButton = true},
        .tips = {.accented = true},
    };
}

/// Chooses a variant. Its description, alone among the attributes', keeps its small letters.
PanelDefinition wselvari()
{
    return {
        .heading = {"Selección de Variantes", "WSelVari", 263645},
        .fields = {Field::startValue("Variante    >=", VARIAN::VariNro).shownAs(Mask("9").digitsOnly()),
                   Field::prefix("Abreviación ::", VARIAN::VariCod).capitals(),
                   Field::prefix("Descripción ::", VARIAN::VariDes)},
        .list = {.columns = {PanelColumn(" Variante ", VARIAN::VariNro),
                             PanelColumn(" Abreviación ", VARIAN::VariCod).capitals(),
                             PanelColumn(" Descripción ", VARIAN::VariDes)},
                 .order = {VARIAN::VariNro}},
        .add = {.run = opens("tvarian"), .focusStaysOnButton = true},
        .tips = {.accented = true},
    };
}

/// Chooses a colour, in code order.
PanelDefinition wselcolr()
{
    return {
        .heading = {"Selección de Colores", "WSelColr"},
        .fields = {Field::startValue("Color         >=", COLOR::ColrCod),
                   Field::prefix("Abreviación ::", COLOR::ColrAbrv).capitals(),
                   Field::prefix("Descripción :: ", COLOR::ColrDes).capitals()},
        .list = {.columns = {PanelColumn(" Color ", COLOR::ColrCod), PanelColumn(" Abreviación ", COLOR::ColrAbrv),
                             PanelColumn(" Descripción ", COLOR::ColrDes), PanelColumn(" R ", COLOR::ColrRed),
                             PanelColumn(" G ", COLOR::ColrGreen), PanelColumn(" B ", COLOR::ColrBlue)},
                 .order = {COLOR::ColrCod}},
        .add = {.run = opens("tcolor", {Decimal(nextFreeColour), QString("INS")}), .earlyInMenu = true},
        .tips = {.accented = true},
    };
}

/// Opens the colour screen again and again, until it is left without storing a colour.
void addColours(SelectionPanel& panel)
{
    // A screen that is open beneath the panel answers nothing, which would read as "stored".
    const FormRegistry& forms = *panel.context().forms;
    const bool answers = forms.find("tcolor") && !forms.isOpen("tcolor");
    int code = nextFreeColour;
    do
        openForm(panel.context(), "tcolor", code, "INS");
    while (answers && code == nextFreeColour);
}

/// Chooses a colour by its abbreviation.
PanelDefinition wselcolr2()
{
    return {
        .heading = {"Seleccionar Color", "WSelColr2", 263439},
        .fields = {Field::prefix("Abreviación ::", COLOR::ColrAbrv).capitals()},
        .list = {.columns = {PanelColumn(" Color ", COLOR::ColrCod).help(327942),
                             PanelColumn(" Abreviación ", COLOR::ColrAbrv).capitals(),
                             PanelColumn(" Descripción ", COLOR::ColrDes).capitals(),
                             PanelColumn(" R ", COLOR::ColrRed), PanelColumn(" G ", COLOR::ColrGreen),
                             PanelColumn(" B ", COLOR::ColrBlue)},
                 .order = {COLOR::ColrAbrv, COLOR::ColrCod},
                 .deferred = true},
        .add = {.run = addColours, .earlyInMenu = true},
        .tips = {.accented = true},
    };
}

/// Chooses a map, of the three types that the maps screen knows.
PanelDefinition wselmapa()
{
    const Mask type = Mask::list({{"S", "Simple"}, {"E", "Escala"}, {"P", "Personalizado"}});
    const auto typeName = [type](const Row& row) { return type.format(row[MAPA::MapaTipo]); };
    return {
        .heading = {"SelMapa", "WSelMapa", 263520},
        .fields = {Field::startValue("Mapa  >=", MAPA::MapaCod),
                   Field::prefix("Descripción  ::", MAPA::MapaDes).capitals()},
        .list = {.columns = {PanelColumn(" Mapa ", MAPA::MapaCod),
                             PanelColumn(" Descripción ", MAPA::MapaDes).capitals(),
                             PanelColumn(" Tipo ", Mask::text(15), {MAPA::MapaTipo}, typeName)},
                 .order = {MAPA::MapaCod},
                 .where = {"MapaTipo IN ('S', 'E', 'P')"},
                 .enterInLastColumnOnly = true},
        .add = {.run = opens("tmapa"), .keepsPlace = true, .focusStaysOnButton = true},
        .tips = {.confirm = "Confirmar el Mapa Seleccionado", .add = "Crear Nuevo Mapa (F6)", .accented = true},
    };
}

} // namespace

void registerAttributePanels(FormRegistry& forms)
{
    const Arguments code{Decimal(0)};
    forms.add(panelForm("wselgrup", code, wselgrup));
    forms.add(panelForm("wselorig", code, wselorig));
    forms.add(panelForm("wseltalle", code, wseltalle));
    forms.add(panelForm("wselvari", code, wselvari));
    forms.add(panelForm("wselcolr", code, wselcolr));
    forms.add(panelForm("wselcolr2", code, wselcolr2));
    forms.add(panelForm("wselmapa", code, wselmapa));
}

} // namespace telvoran
