/*
 * Describes four master screens, for groups, origins, sizes and variants, as data for the form
 * engine. A screen function supplies its heading, its table with the guards on its code, and its
 * fields; plainMaster turns these into a definition with the fields stacked in the order given.
 * There is no state between calls, so a screen is changed by editing its lists.
 * registerAttributeScreens ties the functions to the names under which other code opens them.
 */
#include "screens/masters/attribute_screens.h"

#include "forms/view/screen_window.h"
#include "screens/screens.h"
#include "tables/attributes.h"
#include "tables/maps.h"
#include "tables/parties.h"
#include "tables/products.h"

namespace telvoran {

namespace {

/// One field a line, each a column of the level's table.
ScreenDefinition plainMaster(FormHeading heading, LevelDefinition level, std::vector<ScreenLayout> fields)
{
    // Set here rather than in the callers, so that the four screens treat a refused insert alike.
    // It has to precede the move of the level into the definition below.
    level.rereadsRefusedInsert = true;
    return {.heading = std::move(heading), .header = std::move(level), .layout = layout::stack(std::move(fields))};
}

} // namespace

// Group 0 is a valid code and only negative ones fail the check. The guards name the three tables
// whose ProdGrupCo refers to a group; a new table that stores the code needs its own entry.
ScreenDefinition tprodgr()
{
    return plainMaster({"Grupos", "TProdGr"},
                       {
                           .table = GRUPOS::table,
                           .selectPanel = "wselgrup",
                           .guards = {{PRODUC::ProdGrupCo, " Producto "},
                                      {MASTER::ProdGrupCo, " Maestro "},
                                      {FAMPRO::ProdGrupCo, " Familia de Proveedores "}},
                       },
                       {ScreenField(GRUPOS::ProdGrupCo, "Grupo").atLeast(0, "Grupo"),
                        ScreenField(GRUPOS::ProdGrupDe, "Descripción").capitals()});
}

// Unlike the other three masters, this one sets no selection panel, and its number has no range
// check.
ScreenDefinition torigen()
{
    return plainMaster({"Origenes", "TOrigen"},
                       {
                           .table = ORIGEN::table,
                           .guards = {{PRODUC::OrigNro, " Producto "}, {MASORI::OrigNro, " Origen en Maestro "}},
                       },
                       {ScreenField(ORIGEN::OrigNro, "Número de origen"),
                        ScreenField(ORIGEN::OrigCod, "Código").capitals(),
                        ScreenField(ORIGEN::OrigDes, "Descripción").capitals()});
}

// A map line holds two sizes, TalleNro1 and TalleNro2, so MAPTAL appears twice among the guards.
// With one entry gone, a size used only in that column would no longer be covered.
ScreenDefinition ttalles()
{
    return plainMaster({"Talles", "TTalles"},
                       {
                           .table = TALLES::table,
                           .selectPanel = "wseltalle",
                           .guards = {{MAPTAL::TalleNro2, " Talle en Mapa "},
                                      {MAPTAL::TalleNro1, " Talle en Mapa "},
                                      {PRODUC::TalleNro, " Producto "},
                                      {MASTAL::TalleNro, " Talle en Maestro "}},
                       },
                       {ScreenField(TALLES::TalleNro, "Talle"), ScreenField(TALLES::TalleCod, "Abrv. Talle").capitals(),
                        ScreenField(TALLES::TalleDes, "Desc. Talle").capitals()});
}

// Variant codes start at 1: here 0 is refused, whereas a group may have it. Both variant columns
// of MAPVAR are guarded, as a variant may stand on either side of a map line. The description
// keeps the case in which it is typed.
ScreenDefinition tvarian()
{
    return plainMaster({"Variantes", "TVarian"},
                       {
                           .table = VARIAN::table,
                           .selectPanel = "wselvari",
                           .guards = {{MAPVAR::VariNro2, " Variante en Mapa "},
                                      {MAPVAR::VariNro1, " Variante en Mapa "},
                                      {PRODUC::VariNro, " Producto "},
                                      {MASVAR::VariNro, " Variante en Maestro "}},
                       },
                       {ScreenField(VARIAN::VariNro, "Variante").positive("Debe ingresar un código mayor que cero"),
                        ScreenField(VARIAN::VariCod, "Abrv. Variante").capitals(),
                        ScreenField(VARIAN::VariDes, "Descripción")});
}

void registerAttributeScreens(FormRegistry& forms)
{
    // Forms are opened by these strings, so renaming one means changing its callers too. This is
    // the only one of the four registered with an argument.
    forms.add(screenForm("tprodgr", {Decimal(0)}, tprodgr));
    forms.add(screenForm("torigen", {}, torigen));
    forms.add(screenForm("ttalles", {}, ttalles));
    forms.add(screenForm("tvarian", {}, tvarian));
}

} // namespace telvoran
