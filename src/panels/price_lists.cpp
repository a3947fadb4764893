#include "panels/panels.h"

#include "forms/view/panel_window.h"
#include "tables/prices.h"

namespace telvoran {

namespace {

using Field = PanelField;

/// Chooses a price list. Lists are made on the price-list screen, not from here.
PanelDefinition wselprec()
{
    return {
        .heading = {"Seleccionar Listas de Precios", "WSelPrec"},
        .fields = {Field::startValue("Código >=", LISTA::Cod_lista)},
        .list = {.columns = {PanelColumn(" Código ", LISTA::Cod_lista),
                             PanelColumn(" Descripción ", LISTA::Des_lista).capitals()},
                 .order = {LISTA::Cod_lista}},
        .add = {.run = [](SelectionPanel&) {}, .button = AddDefinition::Button::Disabled},
    };
}

} // namespace

void registerPriceListPanels(FormRegistry& forms)
{
    forms.add(panelForm("wselprec", {Decimal(0)}, wselprec));
}

} // namespace telvoran
