#include "panels/panels.h"

#include "forms/view/panel_window.h"
#include "installation/company.h"
#include "tables/parties.h"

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

} // namespace

void registerSupplierPanels(FormRegistry& forms)
{
    forms.add(panelForm("wselacre", {Decimal(0)}, wselacre));
}

} // namespace telvoran
