#include "panels/panels.h"

#include "forms/panel/selection_panel.h"
#include "forms/view/panel_window.h"
#include "tables/products.h"

namespace telvoran {

namespace {

using Field = PanelField;

/// Chooses a model.
PanelDefinition wselmode()
{
    return {
        .heading = {"Seleccionar Modelos", "WSelMode", 263529},
        .fields = {Field::startValue("Código >=", COMODE::Cod_modelo).capitals(),
                   Field::prefix("Nombre ::", COMODE::Des_modelo).capitals()},
        .list = {.columns = {PanelColumn(" Código ", COMODE::Cod_modelo),
                             PanelColumn(" Descripción Modelos ", COMODE::Des_modelo)},
                 .order = {COMODE::Cod_modelo}},
        .add = {opens("tmodelo", {QString(" ")})},
    };
}

/// Chooses a year of a model. Its arguments are the model, which "Agregar" may change, and the year.
PanelDefinition wselanio(Context& ctx, Arguments& arguments)
{
    enum { Model };
    // The model's screen may hand back another model, whose years are listed from then on.
    const auto addYears = [&ctx, &arguments](SelectionPanel& panel) {
        QString model = toText(panel.value(Model));
        openForm(ctx, "tmodelo", model);
        panel.setValue(Model, model);
        arguments[0] = model;
    };
    return {
        .heading = {"Seleccionar Año de Variante", "WSelAnio", 263407},
        .fields = {Field("", Mask::of(ANIOS::Cod_modelo))
                       .fixedAt(arguments[0])
                       .filtering(std::bind_front(equalTo, ANIOS::Cod_modelo))},
        .list = {.columns = {PanelColumn(" Año de Variante del Modelo ", ANIOS::ModeAnio)},
                 .order = {ANIOS::Cod_modelo, ANIOS::ModeAnio}},
        .results = {{1, ANIOS::ModeAnio}},
        .add = {addYears},
    };
}

} // namespace

void registerModelPanels(FormRegistry& forms)
{
    forms.add(panelForm("wselmode", {QString()}, wselmode));
    forms.add(panelForm("wselanio", {QString(), Decimal(0)}, wselanio));
}

} // namespace telvoran
