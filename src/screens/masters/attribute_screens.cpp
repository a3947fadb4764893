#include "screens/masters/attribute_screens.h"

#include "forms/screen/screen_window.h"
#include "screens/screens.h"
#include "tables/attributes.h"
#include "tables/maps.h"
#include "tables/parties.h"
#include "tables/products.h"

namespace telvoran {

namespace {

ScreenDefinition plainMaster(FormHeading heading, LevelDefinition level)
{
    level.rereadsRefusedInsert = true;
    const ScreenLayout oneFieldPerLine = layout::stack({level.fields.begin(), level.fields.end()});
    return {.heading = std::move(heading), .header = std::move(level), .layout = oneFieldPerLine};
}

} // namespace

ScreenDefinition tprodgr()
{
    return plainMaster({"Grupos", "TProdGr"},
                       {
                           .table = GRUPOS::table,
                           .fields = {ScreenField(GRUPOS::ProdGrupCo, "Grupo").atLeast(0, "Grupo"),
                                      ScreenField(GRUPOS::ProdGrupDe, "Descripción").capitals()},
                           .selectPanel = "wselgrup",
                           .guards = {{PRODUC::ProdGrupCo, " Producto "},
                                      {MASTER::ProdGrupCo, " Maestro "},
                                      {FAMPRO::ProdGrupCo, " Familia de Proveedores "}},
                       });
}

ScreenDefinition torigen()
{
    return plainMaster({"Origenes", "TOrigen"},
                       {
                           .table = ORIGEN::table,
                           .fields = {ScreenField(ORIGEN::OrigNro, "Número de origen"),
                                      ScreenField(ORIGEN::OrigCod, "Código").capitals(),
                                      ScreenField(ORIGEN::OrigDes, "Descripción").capitals()},
                           .guards = {{PRODUC::OrigNro, " Producto "}, {MASORI::OrigNro, " Origen en Maestro "}},
                       });
}

ScreenDefinition ttalles()
{
    return plainMaster({"Talles", "TTalles"}, {
                                                  .table = TALLES::table,
                                                  .fields = {ScreenField(TALLES::TalleNro, "Talle"),
                                                             ScreenField(TALLES::TalleCod, "Abrv. Talle").capitals(),
                                                             ScreenField(TALLES::TalleDes, "Desc. Talle").capitals()},
                                                  .selectPanel = "wseltalle",
                                                  .guards = {{MAPTAL::TalleNro2, " Talle en Mapa "},
                                                             {MAPTAL::TalleNro1, " Talle en Mapa "},
                                                             {PRODUC::TalleNro, " Producto "},
                                                             {MASTAL::TalleNro, " Talle en Maestro "}},
                                              });
}

ScreenDefinition tvarian()
{
    const auto number = ScreenField(VARIAN::VariNro, "Variante").positive("Debe ingresar un código mayor que cero");
    return plainMaster({"Variantes", "TVarian"},
                       {
                           .table = VARIAN::table,
                           .fields = {number, ScreenField(VARIAN::VariCod, "Abrv. Variante").capitals(),
                                      ScreenField(VARIAN::VariDes, "Descripción")},
                           .selectPanel = "wselvari",
                           .guards = {{MAPVAR::VariNro2, " Variante en Mapa "},
                                      {MAPVAR::VariNro1, " Variante en Mapa "},
                                      {PRODUC::VariNro, " Producto "},
                                      {MASVAR::VariNro, " Variante en Maestro "}},
                       });
}

void registerAttributeScreens(FormRegistry& forms)
{
    forms.add(screenForm("tprodgr", {Decimal(0)}, tprodgr));
    forms.add(screenForm("torigen", {}, torigen));
    forms.add(screenForm("ttalles", {}, ttalles));
    forms.add(screenForm("tvarian", {}, tvarian));
}

} // namespace telvoran
