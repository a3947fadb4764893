#include "panels/panels.h"

#include "forms/panel/selection_panel.h"
#include "forms/view/panel_window.h"
#include "panels/plain_master.h"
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
    return plainMaster({"Seleccionar Grupos", "WSelGrup", 263499},
                       {MasterColumn("Código >=", " Código ", GRUPOS::ProdGrupCo).help(328785),
                        MasterColumn("Nombre ::", " Descripción ", GRUPOS::ProdGrupDe)},
                       {opens("tprodgr", {Decimal(0)})});
}

/// "Agregar" of an attribute's panel, which leaves the focus on its button.
AddDefinition addsThrough(const QString& screen)
{
    return {.run = opens(screen), .focusStaysOnButton = true};
}

/// Chooses an origin.
PanelDefinition wselorig()
{
    PanelDefinition panel = plainMaster({"Selección de Orígenes", "WSelOrig", 263554},
                                        {MasterColumn("Origen    >=", " Origen ", ORIGEN::OrigNro),
                                         MasterColumn("Abreviación ::", " Abreviación ", ORIGEN::OrigCod),
                                         MasterColumn("Descripción ::", " Descripción ", ORIGEN::OrigDes)},
                                        addsThrough("torigen"), {.accented = true});
    // The description is asked before the abbreviation, which the list shows first.
    std::swap(panel.fields[1], panel.fields[2]);
    return panel;
}

/// Chooses a size.
PanelDefinition wseltalle()
{
    return plainMaster({"Selección de Talles", "WSelTalle", 263633},
                       {MasterColumn("Talle         >=", " Talle ", TALLES::TalleNro),
                        MasterColumn("Abreviación ::", " Abreviación ", TALLES::TalleCod),
                        MasterColumn("Descripción ::", " Descripción ", TALLES::TalleDes)},
                       addsThrough("ttalles"), {.accented = true});
}

/// Chooses a variant. Its description, alone among the attributes', keeps its small letters.
PanelDefinition wselvari()
{
    return plainMaster({"Selección de Variantes", "WSelVari", 263645},
                       {MasterColumn("Variante    >=", " Variante ", VARIAN::VariNro).digitsOnly(),
                        MasterColumn("Abreviación ::", " Abreviación ", VARIAN::VariCod),
                        MasterColumn("Descripción ::", " Descripción ", VARIAN::VariDes).asStored()},
                       addsThrough("tvarian"), {.accented = true});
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
