/*
 * Builds the view of one product from pages that the product screen also uses, with their fields
 * made display-only. `start` looks up the names that stand outside the product's record and keeps
 * them in a shared `ReadAtStart`; `afterLoad` then puts them into the record beside the stored
 * columns. The product's code lives in `arguments[0]`: the header takes its key from there, and
 * the bar-code and PLU events write the code they get back into it. The caller's arguments must
 * therefore outlive the screen.
 */
#include "screens/products/product_view.h"

#include "forms/view/screen_window.h"
#include "installation/company.h"
#include "platform/values/text.h"
#include "products/alternate_codes.h"
#include "screens/products/product_pages.h"
#include "screens/products/product_screen.h"
#include "screens/screens.h"
#include "tables/attributes.h"
#include "tables/products.h"

#include <memory>

namespace telvoran {

namespace {

/// What the view reads once, as it opens, and shows again after every load.
struct ReadAtStart {
    QString companyTitle;
    QString supplierName;
    // Stays empty when no master row is found.
    QString masterName;
};

// A column for the screen alone: `afterLoad` fills it, and the header lists it in its tab order
// beside the product's code.
inline constexpr auto companyTitle = ColumnTypes::text(40).named("Des_empres", "");

ScreenField shown(const ColumnInfo& column)
{
    return ScreenField(column).displayOnly();
}

ScreenField name(const ColumnInfo& column)
{
    return ScreenField(column).capitals().displayOnly();
}

/// The same items without the fields of those columns.
ScreenLayout without(ScreenLayout items, const Columns& columns)
{
    // The kind is tested first, because `column` is dereferenced only for fields. Groups and pages
    // stay even when they lose all their fields.
    std::erase_if(items.items, [&](const ScreenLayout& item) {
        return item.kind == ScreenLayout::Kind::Field && std::ranges::count(columns, *item.column) > 0;
    });
    for (ScreenLayout& item : items.items)
        item = without(std::move(item), columns);
    return items;
}

// Runs once per opening, from `start`, so these names do not follow later changes of the product
// or its code.
ReadAtStart readAtStart(Context& ctx, qint64 product)
{
    ReadAtStart read{.companyTitle = pgetnemp(ctx), .supplierName = pgetprovnom(ctx, product)};
    // Stays 0 when the product is not found, and the master is then looked up under 0.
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

/// A missing product shows these where the pages' lists and boxes would otherwise show nothing.
std::vector<std::pair<ColumnInfo, Value>> defaultsOfAMissingProduct()
{
    return {{PRODUC::ProdReUT, "S"}, {PRODUC::DSTK_TIPET, "N"}, {PRODUC::DSTK_DECIM, "S"}, {PRODUC::DSTK_COLEC, "G"},
            {SUBFAM::ComActua, "N"}, {SUBFAM::PdxActua, "N"},   {SUBFAM::CstActua, "N"},   {SUBFAM::StkActua, "N"},
            {SUBFAM::VenActua, "N"}, {SUBFAM::LoteActua, "N"}};
}

// Walks the whole tree of items, since the fields stand inside pages, rows and groups.
ScreenLayout startingAtDefaults(ScreenLayout items)
{
    // Containers have no field of their own; the loop below reaches what they hold.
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
    // Shared, because the callbacks outlive this function and are built before `start` has read
    // anything. `start` assigns to the object itself, so the supplier's name on the parameters
    // page and `afterLoad` see the same values.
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
        // The text ends at its first null character: with one at index 3, `left(3)` keeps three
        // characters. Without one `indexOf` gives -1, for which `left` returns the whole text.
        const QString comment = product[PRODUC::ProdComent];
        product.set(PRODUC::ProdComent(comment.left(comment.indexOf(QChar(0)))));
    };
    const auto reread = [](ScreenRecord& product) { product.readAgain(); };
    // The bar-code and PLU views may hand back another code, which the next reading shows.
    const auto opens = [&arguments](const QString& view) {
        // The view gets the current code, and what it returns replaces that code at once. `view`
        // is captured by value, since the event runs long after `opens` has returned.
        return [&arguments, view](ScreenRecord& product) { arguments[0] = product.choose(view, {arguments[0]}); };
    };

    using namespace layout;
    // The second firm's product screen shows what the product stores on these pages; the view shows
    // the code, the alternate code and the description above them, and no withdrawal.
    std::vector<ScreenLayout> shownPages;
    for (const ScreenLayout& stored : productStoredPages(secondFirmVariant())) {
        // These would otherwise appear twice, or, for the withdrawal, at all.
        const Columns above{PRODUC::Cod_prod, PRODUC::ProdCodAlt, PRODUC::Des_prod, PRODUC::DSTK_BAJA_};
        shownPages.push_back(withButton(shownOnly(without(stored, above)), "SIGUE"));
    }
    shownPages.push_back(withButton(shownOnly(inherited.layout), "SIGUE"));
    // The last page leads back to the first with "INICIO", where the pages before it go on with
    // "SIGUE".
    shownPages.push_back(withButton(shownOnly(parameters.layout), "INICIO"));
    const auto pagesShown = pages(std::move(shownPages));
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
        .buttonTabOrder = {"SALIR", "RENOVAR", "AYUDA", "CODIGOBARRA", "PLU"},
        .menuOrder = {"RENOVAR", screenIdEntry, "SIGUE", "INICIO", "CODIGOBARRA", "PLU"},
        .hasNavigationButtons = false,
        .buttonsAtSide = true,
        .events = {{.name = "CODIGOBARRA",
                    .label = "CodigoBarra",
                    .icon = Icon::Barcode,
                    .toolTip = "CodigoBarra",
                    .run = opens("wvercbarra")},
                   {.name = "PLU", .label = "PLU", .run = opens("wverplu")},
                   {.name = "RENOVAR",
                    .label = "Renovar",
                    .key = "F5",
                    .icon = Icon::Refresh,
                    .toolTip = "Refrescar Pantalla",
                    .run = reread},
                   nextPageEvent(),
                   {.name = "INICIO",
                    .label = "Inicio",
                    .icon = Icon::FirstPage,
                    .toolTip = "Inicio",
                    .run = [](ScreenRecord& product) { product.showPage(0); }}},
        .start = start,
    };
}

void registerProductViewScreens(FormRegistry& forms)
{
    // The code is 0 unless the caller passes one. The two views that the events open are
    // registered by `registerScreens`, under the same names.
    forms.add(screenForm("wverprod", {Decimal(0)}, wverprod));
}

} // namespace telvoran
