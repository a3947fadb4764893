/*
 * Builds the screen that edits a map: its code, description and type, and three grids that pair
 * the sizes, variants and colours of one side with those of the other. One helper makes all three
 * grids from a short description of their tables and columns. A map of the simple type keeps no
 * lines, so a change to that type goes through two steps: a warning when the type is entered, and
 * the deletion of the lines when the map is written. The deletion locks the lines of all three
 * tables before it removes any.
 */
#include "screens/maps/maps_screen.h"

#include "forms/view/screen_window.h"
#include "platform/values/text.h"
#include "screens/screens.h"
#include "tables/attributes.h"
#include "tables/maps.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/recipes.h"

namespace telvoran {

namespace {

// The type that a new map starts with, and the one that closes the grids to input.
constexpr const char* simpleType = "S";

// Also decides whether the fields of the grids are skipped, so it is asked of line records too,
// and these have to give the type of their map.
bool isSimple(const ScreenRecord& map)
{
    return sameText(map[MAPA::MapaTipo], simpleType);
}

// Compares the type on screen with the saved one: from "E" to "S" is true, and a map that was
// already "S" is not. The warning and the deletion both use this test, so the lines are dropped
// only in the case that the user was warned about.
bool becomesSimple(const ScreenRecord& map)
{
    return isSimple(map) && !sameValue(map.savedValue(MAPA::MapaTipo), simpleType);
}

// Answering Cancel puts the saved type back. The rule accepts the field either way, since the
// record then holds a valid type again.
bool warnBeforeSimple(ScreenRecord& map)
{
    const Question warning{.text = "Causará la pérdida de la información guardada, definida en el mapa\n"
                                   "Personalizado o Escala al cambiarlo a Simple"
                                   + blanks(22),
                           .title = "Aviso",
                           .icon = BoxIcon::Exclamation,
                           .preselected = Answer::Cancel,
                           .isOkOrCancel = true};
    // The order of the two tests matters: the question appears only when the map is really turning
    // simple.
    if (becomesSimple(map) && map.ask(warning) == Answer::Cancel)
        map.set(MAPA::MapaTipo.with(map.savedValue(MAPA::MapaTipo)));
    return true;
}

/// The lines go with the write and not with the warning, since the type may yet be changed back.
bool dropLinesOfSimpleMap(ScreenRecord& map)
{
    if (!becomesSimple(map))
        return true;
    // Deletes the lines in the tables; the grids on screen still hold them until the reload that
    // follows.
    const DataStatus status = pmapasimple(map.context(), map[MAPA::MapaCod]);
    map.reloadBelow();
    // Lines held by someone else stop the write with a message. Any other failure stops it too,
    // and only `Ok` lets the map be written.
    return status == DataStatus::Locked ? map.refuse(heldByAnotherMessage) : status == DataStatus::Ok;
}

/// What tells the three grids apart.
struct MapLines {
    Table table;
    // Origin and destination are both codes of the same master, so one lookup table and one
    // chooser serve the two.
    Column<int> origin;
    Column<int> destination;
    /// The attribute's master, by its key, and the abbreviation shown from it.
    Column<int> master;
    Column<QString> abbreviation;
    QString panel;
    // Used as it stands for the origin and with a "2" added for the destination, as in "MapaTalle"
    // and "MapaTalle2".
    QString entity;
    /// A destination of 0 stands for none.
    bool destinationIsOptional = false;
    // Left empty by the colours, whose lines have no percentage.
    std::optional<ScreenField> percentage{};
};

// Each side adds two fields, the code and its abbreviation, and the percentage comes last if there
// is one. Sizes and variants thus get five fields and colours four.
LevelDefinition gridOf(const MapLines& lines)
{
    LevelDefinition grid{.kind = LevelDefinition::Kind::Grid, .table = lines.table, .fields = {}};
    const auto addSide = [&](const Column<int>& column, const QString& label, const QString& entity, bool optional) {
        // Both sides read the abbreviation from the same master column. The role, named after the
        // side's own column, keeps the origin's text apart from the destination's.
        const auto shown = inRole(lines.abbreviation, column.name);
        grid.fields.push_back(
            ScreenField(column, label)
                .skippedWhen(isSimple)
                .prompt(lines.panel)
                .lookUp({.in = lines.master, .gives = {shown}, .entity = entity, .optional = optional}));
        grid.fields.push_back(ScreenField(shown, " Cód. ").capitals().displayOnly());
    };
    addSide(lines.origin, " Origen ", lines.entity, false);
    addSide(lines.destination, " Destino ", lines.entity + "2", lines.destinationIsOptional);
    if (lines.percentage)
        grid.fields.push_back(*lines.percentage);
    return grid;
}

// Only 0 is refused, which is also what a line holds before a percentage is typed; 50 and 100 both
// pass.
ScreenField percentage(const Column<Decimal>& column, const QString& label)
{
    const auto isGiven = [column](const ScreenRecord& line) { return !line[column].isZero(); };
    return ScreenField(column, label).skippedWhen(isSimple).require(isGiven, "No puede dejar en cero el procentaje");
}

ScreenLayout pageOf(const QString& tab, const LevelDefinition& lines, const QString& title, const QString& explanation)
{
    using namespace layout;
    return page(tab, {group(title, {beside({grid(lines, 9), note("    " + explanation)})})});
}

} // namespace

// Removes the lines of a map in two passes over the three tables. All lines are locked first, so
// if one is held elsewhere the function returns before it has deleted anything. The result is the
// first status that stands in the way, or `Ok`.
DataStatus pmapasimple(Context& ctx, int map)
{
    // Pairs the condition that picks the map's lines with a column of the same table. That column
    // supplies the select list, the table name and the target of the lock.
    const std::vector<std::pair<ColumnValue, ColumnInfo>> lineTables{{MAPCOL::MapaCod(map), MAPCOL::ColrCod2},
                                                                     {MAPVAR::MapaCod(map), MAPVAR::VariNro2},
                                                                     {MAPTAL::MapaCod(map), MAPTAL::TalleNro2}};
    for (const auto& [ofMap, destination] : lineTables) {
        // The column and table names come from the definitions above and are put into the text,
        // while the map's code is bound as a parameter.
        const Sql lines(QString("SELECT %1 FROM %2 WHERE MapaCod = ?").arg(destination.name, destination.tableName));
        const Rows locked = ctx.db.all(lines.forUpdateOf({destination}).onLock(OnLock::Report), {ofMap});
        if (locked.status != DataStatus::Ok)
            return locked.status;
    }
    for (const auto& table : lineTables) {
        const Outcome outcome = ctx.db.remove({table.first}, OnLock::Report);
        // Finding nothing to delete is no failure. A map that has only sizes answers `NoRow` for
        // colours and variants, and the loop goes on.
        if (!outcome && outcome.status != DataStatus::NoRow)
            return outcome.status;
    }
    return DataStatus::Ok;
}

ScreenDefinition tmapa()
{
    const auto code =
        ScreenField(MAPA::MapaCod, "Mapa").tip("Código del mapa").positive("Debe ingresar un código mayor que cero");
    const auto description = ScreenField(MAPA::MapaDes).tip("Descripción del mapa").capitals();
    // The rule only warns. The lines go later, in `dropLinesOfSimpleMap`, when the map is written.
    const auto type = ScreenField(MAPA::MapaTipo)
                          .tip("Tipo de mapa")
                          .masked(Mask::list({{simpleType, "Simple"}, {"E", "Escala"}, {"P", "Personalizada"}}))
                          .startingAt(simpleType)
                          .rule(warnBeforeSimple);

    // A destination of 0 is accepted here and in the variants, so an origin may be left without a
    // counterpart.
    const auto sizes = gridOf({.table = MAPTAL::table,
                               .origin = MAPTAL::TalleNro1,
                               .destination = MAPTAL::TalleNro2,
                               .master = TALLES::TalleNro,
                               .abbreviation = TALLES::TalleCod,
                               .panel = "wseltalle",
                               .entity = "MapaTalle",
                               .destinationIsOptional = true,
                               .percentage = percentage(MAPTAL::TallePct, " % Relación con Talle ")});
    const auto variants = gridOf({.table = MAPVAR::table,
                                  .origin = MAPVAR::VariNro1,
                                  .destination = MAPVAR::VariNro2,
                                  .master = VARIAN::VariNro,
                                  .abbreviation = VARIAN::VariCod,
                                  .panel = "wselvari",
                                  .entity = "MapaVariante",
                                  .destinationIsOptional = true,
                                  .percentage = percentage(MAPVAR::VariPct, " % Relación con Variante ")});
    // Leaves `destinationIsOptional` at false and gives no percentage, so both colours of a line
    // have to exist.
    const auto colours = gridOf({.table = MAPCOL::table,
                                 .origin = MAPCOL::ColrCod1,
                                 .destination = MAPCOL::ColrCod2,
                                 .master = COLOR::ColrCod,
                                 .abbreviation = COLOR::ColrAbrv,
                                 .panel = "wselcolr",
                                 .entity = "MapaColor"});

    // Added to the explanations of sizes and variants only, as the colours have no percentage to
    // explain.
    const QString onPercentages =
        " El porcentaje implica cuanto aumenta o disminuye la cantidad de insumo respecto a la "
        "cantidad usada para el que tiene 100%.";
    using namespace layout;
    return {
        .heading = {"Mapa", "TMapa", 311, IdentityBand::Full},
        .header = {.table = MAPA::table,
                   .selectPanel = "wselmapa",
                   .guards = {{PRODPR::PrecioMapa, " Producto en Lista "},
                              {PRODUC::PesoMapa, " Producto "},
                              {PRMP::MapaCod, " Materia Prima "},
                              {CLASES::MapaCod, " Clases "}},
                   .deleteQuestion = "Eliminar toda la información en Mapa ?",
                   .beforeWrite = dropLinesOfSimpleMap,
                   .below = {sizes, variants, colours}},
        .layout = stack({
            group("Definición del Mapa :",
                  {note("    Selección de código, descripción y tipo ( simple, escala o personalizado) para el mismo. "
                        "Definición de las correspondecias entre talles, variantes y colores. Como aumenta o disminuye "
                        "la cantidad de insumo en relación a los valores de cada apertura."),
                   row({code, description, type})}),
            pages({
                pageOf("Talles", sizes, "Correspondencias Talle a Talle :",
                       "Indicación de los talles del insumo que se corresponden a los talles del producto producido, "
                       "para un proceso particular."
                           + onPercentages),
                pageOf("Variantes", variants, "Correspondencias Variante a Variante :",
                       "Indicación de las variantes del insumo que se corresponden a las variantes del producto "
                       "producido, para un proceso particular."
                           + onPercentages),
                pageOf("Colores", colours, "Correspondencias Color a Color :",
                       "Indicación de los colores del insumo que se corresponden a los colores del producto producido, "
                       "para un proceso particular."),
            }),
        }),
    };
}

// The form takes no arguments, so the screen opens without a map chosen by the caller.
void registerMapScreens(FormRegistry& forms)
{
    forms.add(screenForm("tmapa", {}, tmapa));
}

} // namespace telvoran
