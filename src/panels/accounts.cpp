/*
 * Defines the panels that choose a tax code, an account, a grouping account, a currency or a
 * folder type, and registers each under the name other screens open it by. Most hand a heading,
 * their columns and an "Agregar" action to `plainMaster`; the grouping accounts are written out in
 * full because their rows are also filtered in code. The builders run no query themselves: they
 * return a definition, which `panelForm` ties to a name and its starting arguments.
 */
#include "panels/panels.h"

#include "forms/panel/selection_panel.h"
#include "forms/view/panel_window.h"
#include "panels/plain_master.h"
#include "platform/values/text.h"
#include "tables/accounts.h"
#include "tables/currencies.h"
#include "tables/folders.h"
#include "tables/taxes.h"

namespace telvoran {

namespace {

using Field = PanelField;

/// "Agregar" over a table that another program of the ERP maintains.
void onlySelects(SelectionPanel& panel)
{
    // Shows the message and does nothing more: no screen is opened and the panel is not closed
    // here.
    panel.context().op.errorBox("Solo Permite seleccionar");
}

/// Chooses a tax code.
PanelDefinition wseliva()
{
    return plainMaster({"Seleccionar Ivas", "WSelIva", 263510},
                       {MasterColumn("Código >=", " Código ", IVAS::Cod_iva).help(329700),
                        MasterColumn("Nombre : :", " Descripción ", IVAS::Des_res_iv).help(329694)},
                       {opens("tivas", {Decimal(0)})});
}

/// Chooses an account.
PanelDefinition wselrubro()
{
    return plainMaster({"Selección de un Rubro", "WSelRubro", 263609},
                       {MasterColumn("Rubro       >=", " Rubro ", RUBROS::Cod_rubro),
                        MasterColumn("Descripción ::", " Descripción Rubro ", RUBROS::Nom_rubro)},
                       {opens("tplanct", {Decimal(0)})});
}

/// Chooses a grouping account.
PanelDefinition wverpadr()
{
    // Trailing blanks are cut before the "%" is added, so "CAJA   " becomes "CAJA%" and finds
    // "CAJA CHICA"; uncut, the blanks would belong to the pattern.
    const auto nameBegins = [](const Value& typed, const Row& row) {
        return matchesLike(row[RUBROS::Nom_rubro], QString(trimRight(toText(typed)) + u'%'));
    };
    // `keeps` tests the account code of the row in code, on top of what the two fields ask. The
    // add action is empty and its button hidden, so no account can be created from here.
    return {
        .heading = {"Seleccionar Rubros Padres", "WVerPadr"},
        .fields = {Field::startValue("Rubro  >=", RUBROS::Cod_rubro),
                   Field("Descripción : :", Mask::of(RUBROS::Nom_rubro)).capitals().testing(nameBegins)},
        .list = {.columns = {PanelColumn(" Rubro ", RUBROS::Cod_rubro),
                             PanelColumn(" Nombre Rubro ", RUBROS::Nom_rubro).capitals()},
                 .order = {RUBROS::Cod_rubro},
                 .keeps = [](const Row& row) { return isGroupingAccount(row[RUBROS::Cod_rubro]); }},
        .add = {.run = [](SelectionPanel&) {}, .button = AddDefinition::Button::Hidden},
    };
}

/// Chooses a currency.
PanelDefinition wselmone()
{
    return plainMaster({"Seleccionar Monedas", "WSelMone", 263530},
                       {MasterColumn("Código >=", " Código ", MONEDA::Cod_moneda),
                        MasterColumn("Nombre : :", " Nombre de Moneda ", MONEDA::Nom_moneda)},
                       {onlySelects});
}

/// Chooses a folder type.
PanelDefinition wselctipo()
{
    // Unlike the currencies, which leave the button in its default state, this panel also disables
    // it.
    return plainMaster({"Selección de Tipo de Carpeta", "WSelCTipo"},
                       {MasterColumn("Tipo de Carpeta", " Tipo de Carpeta ", CARPTI::CarpTipo),
                        MasterColumn("Descripción", " Descripción ", CARPTI::CarpTipoDe)},
                       {.run = onlySelects, .button = AddDefinition::Button::Disabled});
}

} // namespace

// The names must stay as they are, since forms are opened by them. The folder type starts from a
// text argument, the others from a number.
void registerAccountPanels(FormRegistry& forms)
{
    const Arguments code{Decimal(0)};
    forms.add(panelForm("wseliva", code, wseliva));
    forms.add(panelForm("wselrubro", code, wselrubro));
    forms.add(panelForm("wverpadr", code, wverpadr));
    forms.add(panelForm("wselmone", code, wselmone));
    forms.add(panelForm("wselctipo", {QString()}, wselctipo));
}

} // namespace telvoran
