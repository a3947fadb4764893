#include "panels/panels.h"

#include "forms/panel/selection_panel.h"
#include "forms/view/panel_window.h"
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
    panel.context().op.errorBox("Solo Permite seleccionar");
}

/// Chooses a tax code.
PanelDefinition wseliva()
{
    return {
        .heading = {"Seleccionar Ivas", "WSelIva", 263510},
        .fields = {Field::startValue("Código >=", IVAS::Cod_iva),
                   Field::prefix("Nombre : :", IVAS::Des_res_iv).capitals()},
        .list = {.columns = {PanelColumn(" Código ", IVAS::Cod_iva).help(329700),
                             PanelColumn(" Descripción ", IVAS::Des_res_iv).capitals().help(329694)},
                 .order = {IVAS::Cod_iva}},
        .add = {opens("tivas", {Decimal(0)})},
    };
}

/// Chooses an account.
PanelDefinition wselrubro()
{
    return {
        .heading = {"Selección de un Rubro", "WSelRubro", 263609},
        .fields = {Field::startValue("Rubro       >=", RUBROS::Cod_rubro).shownAs(accountCodePicture),
                   Field::prefix("Descripción ::", RUBROS::Nom_rubro).capitals()},
        .list = {.columns = {PanelColumn(" Rubro ", RUBROS::Cod_rubro, accountCodePicture),
                             PanelColumn(" Descripción Rubro ", RUBROS::Nom_rubro).capitals()},
                 .order = {RUBROS::Cod_rubro}},
        .add = {opens("tplanct", {Decimal(0)})},
    };
}

/// Chooses a grouping account.
PanelDefinition wverpadr()
{
    const auto nameBegins = [](const Value& typed, const Row& row) {
        return matchesLike(row[RUBROS::Nom_rubro], QString(trimRight(toText(typed)) + u'%'));
    };
    return {
        .heading = {"Seleccionar Rubros Padres", "WVerPadr"},
        .fields = {Field::startValue("Rubro  >=", RUBROS::Cod_rubro).shownAs(accountCodePicture),
                   Field("Descripción : :", Mask::of(RUBROS::Nom_rubro)).capitals().testing(nameBegins)},
        .list = {.columns = {PanelColumn(" Rubro ", RUBROS::Cod_rubro, accountCodePicture),
                             PanelColumn(" Nombre Rubro ", RUBROS::Nom_rubro).capitals()},
                 .order = {RUBROS::Cod_rubro},
                 .keeps = [](const Row& row) { return isGroupingAccount(row[RUBROS::Cod_rubro]); }},
        .add = {.run = [](SelectionPanel&) {}, .button = AddDefinition::Button::Hidden},
    };
}

/// Chooses a currency.
PanelDefinition wselmone()
{
    return {
        .heading = {"Seleccionar Monedas", "WSelMone", 263530},
        .fields = {Field::startValue("Código >=", MONEDA::Cod_moneda),
                   Field::prefix("Nombre : :", MONEDA::Nom_moneda).capitals()},
        .list = {.columns = {PanelColumn(" Código ", MONEDA::Cod_moneda),
                             PanelColumn(" Nombre de Moneda ", MONEDA::Nom_moneda).capitals()},
                 .order = {MONEDA::Cod_moneda}},
        .add = {onlySelects},
    };
}

/// Chooses a folder type.
PanelDefinition wselctipo()
{
    return {
        .heading = {"Selección de Tipo de Carpeta", "WSelCTipo"},
        .fields = {Field::prefix("Tipo de Carpeta", CARPTI::CarpTipo).capitals(),
                   Field::prefix("Descripción", CARPTI::CarpTipoDe).capitals()},
        .list = {.columns = {PanelColumn(" Tipo de Carpeta ", CARPTI::CarpTipo).capitals(),
                             PanelColumn(" Descripción ", CARPTI::CarpTipoDe).capitals()},
                 .order = {CARPTI::CarpTipo}},
        .add = {.run = onlySelects, .button = AddDefinition::Button::Disabled},
    };
}

} // namespace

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
