#include "panels/panels.h"

#include "forms/view/panel_window.h"
#include "panels/behaviours.h"
#include "panels/plain_master.h"
#include "tables/products.h"

namespace telvoran {

namespace {

using Field = PanelField;

/// Chooses a family.
PanelDefinition wselfami()
{
    return {
        .heading = {"Seleccionar Familias", "WSelFami", 263486},
        .fields = {Field::startValue("Código >=", FAMILI::Cod_famili),
                   Field::prefix("Nombre ::", FAMILI::Des_famili).capitals()},
        .list = {.columns = {PanelColumn(" Código ", FAMILI::Cod_famili).help(327916),
                             PanelColumn(" Descripción ", FAMILI::Des_famili).capitals(),
                             PanelColumn(" Piso ", FAMILI::FamiMastPi), PanelColumn(" Techo ", FAMILI::FamiMastTe),
                             PanelColumn(" FinTemp. ", FAMILI::FamiLiFiTe)},
                 .order = {FAMILI::Cod_famili},
                 .span = {.caption = "Rango de Maestros", .first = 2, .last = 3}},
        .add = {opens("tfamili", {Decimal(0)})},
    };
}

/// Chooses a subfamily of one family. Its arguments are the family and the subfamily.
PanelDefinition wselsfam(Context&, Arguments& arguments)
{
    const Value family = arguments[0];
    return {
        .heading = {"Seleccionar SubFamilia", "WSelSFam", 263616},
        .fields = {Field("Selección de SubFamilia en Familia", Mask::of(SUBFAM::Cod_famili)).fixedAt(family),
                   Field::startValue("Código >=", SUBFAM::SFamCod),
                   Field::prefix("Nombre ::", SUBFAM::SFamDesc).capitals()},
        .list = {.columns = {PanelColumn(" Subfamilia ", SUBFAM::SFamCod).help(327933),
                             PanelColumn(" Abreviación ", SUBFAM::SFamAbrv),
                             PanelColumn(" Descripción ", SUBFAM::SFamDesc).capitals(), behavioursColumn(" Atrib ")},
                 .order = {SUBFAM::SFamCod},
                 .where = equalTo(SUBFAM::Cod_famili, family)},
        .results = {{1, SUBFAM::SFamCod}},
        .add = {opens("tfamipa", {family})},
        .tips = {.accented = true},
    };
}

/// A code of a subfamily's classification, chosen by its name. Other programs make them, so the panel
/// has no "Agregar".
PanelDefinition classificationList(FormHeading heading, const ColumnInfo& code, const ColumnInfo& name)
{
    return plainMaster(std::move(heading),
                       {MasterColumn("Código >=", " Código ", code), MasterColumn("Nombre ::", " Descripción ", name)},
                       {}, {.accented = true});
}

/// Chooses a unit of measure.
PanelDefinition wselmedi()
{
    return classificationList({"Seleccionar Medidas", "WSelMedi"}, MEDIDA::Cod_medida, MEDIDA::Des_medida);
}

/// Chooses a packing.
PanelDefinition wselempa()
{
    return classificationList({"Seleccionar Empaques", "WSelEmpa"}, EMPAQU::EmpaCod, EMPAQU::EmpaDes);
}

/// Chooses an elaboration, named by the section of its code. One without a section is not offered,
/// since a subfamily cannot take it.
PanelDefinition wselelab()
{
    PanelDefinition panel =
        classificationList({"Seleccionar Elaboraciones", "WSelElab"}, ELABOR::ElabCod, SECCIO::Des_seccio);
    panel.list.from = "ELABOR INNER JOIN SECCIO ON SECCIO.Cod_seccio = ELABOR.ElabCod";
    return panel;
}

} // namespace

void registerFamilyPanels(FormRegistry& forms)
{
    forms.add(panelForm("wselfami", {Decimal(0)}, wselfami));
    forms.add(panelForm("wselsfam", {Decimal(0), Decimal(0)}, wselsfam));
    forms.add(panelForm("wselmedi", {Decimal(0)}, wselmedi));
    forms.add(panelForm("wselempa", {Decimal(0)}, wselempa));
    forms.add(panelForm("wselelab", {Decimal(0)}, wselelab));
}

} // namespace telvoran
