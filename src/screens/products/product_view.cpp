#include "screens/products/product_view.h"

#include "forms/view/screen_window.h"
#include "installation/company.h"
#include "platform/values/text.h"
#include "products/alternate_codes.h"
#include "screens/products/product_pages.h"
#include "screens/screens.h"
#include "tables/attributes.h"
#include "tables/maps.h"
#include "tables/products.h"

#include <memory>

namespace telvoran {

namespace {

/// What the view reads once, as it opens, and shows again after every load.
struct ReadAtStart {
    QString companyTitle;
    QString supplierName;
    QString masterName;
};

inline constexpr auto companyTitle = ColumnTypes::text(40).named("Des_empres", "");
inline constexpr auto masterName = ColumnTypes::text(15).named("MastDes", "");

ScreenField shown(const ColumnInfo& column, const QString& label = {}, const char* picture = nullptr)
{
    auto field = ScreenField(column, label).displayOnly();
    return picture ? field.masked(picture) : field;
}

ScreenField name(const ColumnInfo& column)
{
    return ScreenField(column).capitals().displayOnly();
}

/// A code shown with what its row gives; a missing row shows blanks.
ScreenField coded(const ColumnInfo& column, const QString& label, const char* picture, const ColumnInfo& in,
                  Columns gives)
{
    return shown(column, label, picture).lookUp({.in = in, .gives = std::move(gives)});
}

ReadAtStart readAtStart(Context& ctx, qint64 product)
{
    ReadAtStart read{.companyTitle = pgetnemp(ctx), .supplierName = pgetprovnom(ctx, product)};
    qint64 master = 0;
    if (const Row row = ctx.db.find({PRODUC::Cod_prod(product)}, {PRODUC::ProdMastCo})) {
        master = row[PRODUC::ProdMastCo];
        cancelCheck(ctx.op);
    }
    if (const Row row = ctx.db.find({MASTER::MastCod(master)}, {MASTER::MastDes})) {
        read.masterName = row[MASTER::MastDes];
        cancelCheck(ctx.op);
    }
    return read;
}

ScreenLayout withButton(ScreenLayout page, const QString& event)
{
    page.items.push_back(layout::button(event));
    return page;
}

// The pages of what the product stores, as the product screen lays them out.

ScreenLayout definitionPage()
{
    using namespace layout;
    return page("Definición",
                {ScreenField(PRODUC::ProdDetAbr, "Abreviado").capitals().displayOnly(),
                 row({coded(PRODUC::Cod_famili, "Familia", "999", FAMILI::Cod_famili, {FAMILI::Des_famili}),
                      name(FAMILI::Des_famili)}),
                 row({shown(PRODUC::SFamCod, "SubFamilia", "999999"), name(SUBFAM::SFamDesc)}),
                 row({coded(PRODUC::ProdGrupCo, "Grupo", "999", GRUPOS::ProdGrupCo, {GRUPOS::ProdGrupDe}),
                      name(GRUPOS::ProdGrupDe)}),
                 row({shown(PRODUC::ProdMastCo, "Maestro", "9999999999"), name(masterName)}),
                 shown(PRODUC::Prod_fecha, "Ingresado el", "99/99/9999"), button("SIGUE")});
}

ScreenLayout attributesPage()
{
    using namespace layout;
    return page(
        "Atributos",
        {shown(PRODUC::ProdPeso, "Peso", "9999999.9999"), shown(PRODUC::ProdVol, "Volumen", "9999999.9999"),
         shown(PRODUC::ProdIMEBA, "Propio", "99.999"),
         row({coded(PRODUC::PesoMapa, "Peso Mapa", "999999", MAPA::MapaCod, {MAPA::MapaDes}), name(MAPA::MapaDes)}),
         row({coded(PRODUC::TalleNro, "Talle", "999", TALLES::TalleNro, {TALLES::TalleCod, TALLES::TalleDes}),
              name(TALLES::TalleCod), name(TALLES::TalleDes)}),
         row({coded(PRODUC::VariNro, "Variante", "9", VARIAN::VariNro, {VARIAN::VariCod, VARIAN::VariDes}),
              name(VARIAN::VariCod), shown(VARIAN::VariDes)}),
         row({coded(PRODUC::ColrCod, "Color", "9999", COLOR::ColrCod, {COLOR::ColrDes}), name(COLOR::ColrDes)}),
         row({coded(PRODUC::OrigNro, "Origen", "99", ORIGEN::OrigNro, {ORIGEN::OrigDes}), name(ORIGEN::OrigDes)}),
         shown(PRODUC::PartiCod, "Partida", "9999"),
         shown(PRODUC::ProdReUT, "Requiere especificaciones?").masked(Mask::list({{"S", "Si"}, {"N", "No"}})),
         shown(PRODUC::PridUPre, "Unidad Precio", "9999999.9999"), shown(PRODUC::ProdMargen, "% Utilidad", "999.99"),
         shown(PRODUC::ProdReinE, "% Reintegro", "999.999"), button("SIGUE")});
}

ScreenLayout stockPage()
{
    using namespace layout;
    return page("Stock", {shown(PRODUC::ProdFactor, "Factor", "99999.999"),
                          shown(PRODUC::ProdMult, "Múltiplo de", "999999999999999"),
                          row({shown(PRODUC::Stkmin_pro, "Mínimo en Depósito", "9,999,999.99"), note("por defecto")}),
                          shown(PRODUC::ProdStkMed, "Crítico", "9999999.99"),
                          shown(PRODUC::Stkmax_pro, "Máximo", "9,999,999.99"),
                          shown(PRODUC::ProdTR, "Tiempo de Reposición", "999"), button("SIGUE")});
}

/// A missing product shows these where the pages' lists and boxes would otherwise show nothing.
std::vector<std::pair<ColumnInfo, Value>> defaultsOfAMissingProduct()
{
    return {{PRODUC::ProdReUT, "S"}, {PRODUC::DSTK_TIPET, "N"}, {PRODUC::DSTK_DECIM, "S"}, {PRODUC::DSTK_COLEC, "G"},
            {SUBFAM::ComActua, "N"}, {SUBFAM::PdxActua, "N"},   {SUBFAM::CstActua, "N"},   {SUBFAM::StkActua, "N"},
            {SUBFAM::VenActua, "N"}, {SUBFAM::LoteActua, "N"}};
}

ScreenLayout startingAtDefaults(ScreenLayout items)
{
    if (items.field) {
        for (const auto& [column, value] : defaultsOfAMissingProduct()) {
            if (items.field->column == column)
                items.field = items.field->startingAt(value);
        }
    }
    for (ScreenLayout& item : items.items)
        item = startingAtDefaults(std::move(item));
    return items;
}

} // namespace

ScreenDefinition wverprod(Arguments& arguments)
{
    const auto read = std::make_shared<ReadAtStart>();
    const ProductPage inherited = inheritedSubfamilyPage();
    const ProductPage parameters = parametersPage([read](Context&, int) { return read->supplierName; },
                                                  {.supplierLabel = "Proveedor", .decimalsFirst = true});

    const auto start = [read, &arguments](ScreenRecord& product) {
        *read = readAtStart(product.context(), valueAs<qint64>(arguments[0]));
        return true;
    };
    const auto afterLoad = [read, inherited, parameters](ScreenRecord& product) {
        product.set(companyTitle(read->companyTitle));
        product.set(masterName(read->masterName));
        // The view shows the replenishment time that is stored, which the product screen clears
        // for a product that is made.
        const int replenishment = product[PRODUC::ProdTR];
        inherited.afterLoad(product);
        product.set(PRODUC::ProdTR(replenishment));
        parameters.afterLoad(product);
        // Another program may leave it blank, which the product screen takes for "N".
        if (isBlank(product[PRODUC::ProdReUT]))
            product.set(PRODUC::ProdReUT("N"));
        const QString comment = product[PRODUC::ProdComent];
        product.set(PRODUC::ProdComent(comment.left(comment.indexOf(QChar(0)))));
    };
    const auto reread = [](ScreenRecord& product) { product.readAgain(); };
    // The bar-code and PLU views may hand back another code, which the next reading shows.
    const auto opens = [&arguments](const QString& view) {
        return [&arguments, view](ScreenRecord& product) { arguments[0] = product.choose(view, {arguments[0]}); };
    };

    using namespace layout;
    const auto pagesShown = pages({
        definitionPage(),
        attributesPage(),
        stockPage(),
        page("Observaciones", {shown(PRODUC::ProdComent), button("SIGUE")}),
        withButton(shownOnly(inherited.layout), "SIGUE"),
        withButton(shownOnly(parameters.layout), "INICIO"),
    });
    return {
        .heading = {"Ver Producto", "WVerProd", 263992, IdentityBand::None},
        .header = {.table = PRODUC::table,
                   .tabOrder = {PRODUC::Cod_prod, companyTitle},
                   .fixedKey = [&arguments](ScreenRecord&) { return arguments[0]; },
                   .afterLoad = afterLoad},
        .layout = stack({shown(companyTitle).tip("Nombre de la Empresa"),
                         row({shown(PRODUC::Cod_prod), name(PRODUC::ProdCodAlt), name(PRODUC::Des_prod)}),
                         startingAtDefaults(pagesShown)}),
        .isView = true,
        .hasNavigationButtons = false,
        .events =
            {{.name = "CODIGOBARRA", .label = "CodigoBarra", .toolTip = "CodigoBarra", .run = opens("wvercbarra")},
             {.name = "PLU", .label = "PLU", .run = opens("wverplu")},
             {.name = "RENOVAR",
              .label = "Renovar",
              .key = "F5",
              .icon = Icon::Refresh,
              .toolTip = "Refrescar Pantalla",
              .run = reread},
             {.name = "SIGUE",
              .label = "Sigue",
              .toolTip = "Sigue",
              .run = [](ScreenRecord& product) { product.showPage(product.frontPage() + 1); }},
             {.name = "INICIO",
              .label = "Inicio",
              .toolTip = "Inicio",
              .run = [](ScreenRecord& product) { product.showPage(0); }}},
        .start = start,
    };
}

void registerProductViewScreens(FormRegistry& forms)
{
    forms.add(screenForm("wverprod", {Decimal(0)}, wverprod));
}

} // namespace telvoran
