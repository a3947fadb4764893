/*
 * Defines the screen on which the models and the factory codes of one product are edited in two
 * grids. The header is the fixed one that other code here builds for a product passed by its
 * caller, and both grids hang below it as its lower levels; the same two definitions then place
 * them in the layout. A row has to get through its field rules and then a yes/no box before it is
 * written. The commit that ends the visit closes the screen.
 */
#include "screens/products/models_screen.h"

#include "forms/view/screen_window.h"
#include "screens/products/product_record.h"
#include "screens/screens.h"
#include "tables/products.h"

namespace telvoran {

namespace {

const QString caption = "Modelos y Cod. de Fabrica";

/// Every row is written only once the user has said so.
bool confirmedRow(ScreenRecord& row)
{
    // Any answer other than Yes gives false, which keeps the row from being written; Yes is only
    // the answer that the box opens on.
    return row.ask({.text = "¿Los datos son correctos? (S/N)", .title = caption, .preselected = Answer::Yes})
           == Answer::Yes;
}

bool isYearOfModel(ScreenRecord& row)
{
    // Model and year are looked for together, so a year that is listed only for another model is
    // refused: with 1998 filed for model A alone, 1998 in a row of model B does not pass.
    const bool listed =
        row.context().db.exists({ANIOS::Cod_modelo(row[PROMOD::Cod_modelo]), ANIOS::ModeAnio(row[PROMOD::ModeAnio])});
    return listed || row.refuse("No existe \"Años de Modelo\"..");
}

} // namespace

ScreenDefinition tprdold(Arguments& arguments)
{
    // 1 is the lowest code that passes; 0 and negative codes give the box.
    const auto code = ScreenField(PRODUC::Cod_prod, "Producto")
                          .require([](const ScreenRecord& record) { return record[PRODUC::Cod_prod] > 0; },
                                   "El Código no puede ser Nulo");
    const auto name = ScreenField(PRODUC::Des_prod).capitals().displayOnly();
    const auto alternative = ScreenField(PRODUC::ProdCodAlt, "Cód.Alternativo").capitals().displayOnly();

    // The year's rule reads the model from the same row, so the model stands before the year. The
    // model's description and make come from its lookup and cannot be typed.
    const LevelDefinition models{
        .kind = LevelDefinition::Kind::Grid,
        .table = PROMOD::table,
        .fields = {ScreenField(PROMOD::Cod_modelo, " Código ")
                       .capitals()
                       .prompt("wselmode")
                       .lookUp({.in = COMODE::Cod_modelo,
                                .gives = {COMODE::Des_modelo, COMODE::MarkCod},
                                .entity = "Modelo"}),
                   ScreenField(COMODE::Des_modelo, " Descripción Modelos ").capitals().displayOnly(),
                   ScreenField(COMODE::MarkCod, " Marca ").capitals().displayOnly(),
                   // The year is looked for among the model's before its range is checked.
                   ScreenField(PROMOD::ModeAnio, " Año ")
                       .prompt("wselanio")
                       .promptAfter({PROMOD::Cod_modelo})
                       .rule(isYearOfModel)
                       .between(1900, 2100, "Año de Variante del Modelo")},
        .beforeWrite = confirmedRow};
    // A factory's code is kept as it was typed, and may be blank.
    const LevelDefinition factoryCodes{.kind = LevelDefinition::Kind::Grid,
                                       .table = CODFAB::table,
                                       .fields = {ScreenField(CODFAB::Cod_fabric, " Código "),
                                                  ScreenField(CODFAB::Des_fabric, " Descripción Fábrica ").capitals(),
                                                  ScreenField(CODFAB::Fecha_fabr, " Fecha ")},
                                       .beforeWrite = confirmedRow};

    using namespace layout;
    return {
        .heading = {.caption = caption,
                    .programName = "TPrdOld",
                    .helpTopic = 404,
                    .band = IdentityBand::Full,
                    .screenIdShowsBandCodes = true},
        // Nothing in it takes the focus: it is read, locked and written back as the screen opens.
        .header =
            [&] {
                // The header holds a reference to the arguments, which must therefore outlive this
                // definition. Only the grids are added here.
                LevelDefinition header = fixedProductHeader(arguments);
                header.below = {models, factoryCodes};
                return header;
            }(),
        .layout = stack({row({code, name}), alternative, group("Modelos", {grid(models, 6)}),
                         group("Códigos de Fábrica", {grid(factoryCodes, 7)})}),
        .tips = {.exit = "Vuelve al Diálogo Anterior", .select = " Seleccionar", .onMoves = false},
        // Each visit is one transaction, which leaving commits: AFTER TRN then closes the screen.
        .afterCommit = [](ScreenRecord& record) { record.closeScreen(); },
    };
}

void registerModelScreens(FormRegistry& forms)
{
    // The product screen opens this form by this name, from its event "MODELOS".
    forms.add(screenForm("tprdold", {Decimal(0)}, tprdold));
}

} // namespace telvoran
