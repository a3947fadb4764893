/*
 * Defines the screen that edits the dated prices of one product in the price lists that already
 * hold it. The header row joins product and list, and the list's field carries a chain of lookups
 * and checks that fills the columns shown beside it. Below it lies the shared grid of dated
 * prices, with a margin check put before the grid's own write step. The right to delete is read
 * once, as the screen starts, and kept for the delete condition to consult.
 */
#include "screens/products/product_prices_screen.h"

#include "forms/view/screen_window.h"
#include "installation/workstation.h"
#include "products/margin_check.h"
#include "screens/prices/dated_prices.h"
#include "screens/screens.h"
#include "tables/accounts.h"
#include "tables/currencies.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/taxes.h"

#include <memory>

namespace telvoran {

namespace {

/// The menu and option of the right to delete here.
constexpr int pricesMenu = 1120;
constexpr int deleteOption = 6;

/// A price typed with VAT is below 0, and the margin says nothing of it.
void checkMargin(ScreenRecord& row)
{
    const Decimal price = row[FECHAP::Precio_lis];
    const Decimal margin = row[PRODUC::ProdMargen];
    // Only a changed, positive price with a positive margin is checked. With a margin of 30 and a
    // saved price of 100, typing 100 again ends here, while 110 goes on to the check.
    if (margin <= 0 || price <= 0 || price == valueAs<Decimal>(row.savedValue(FECHAP::Precio_lis)))
        return;
    MarginCheck check{row[PRODPR::Cod_lista], row[PRODPR::Cod_prod], row[PRODUC::Des_prod], price, margin};
    pctrpvpc(row.context(), check);
    // The row takes the price and the description as the check leaves them in its structure, so a
    // price changed there is the one that is written.
    row.set(FECHAP::Precio_lis(check.price));
    row.set(PRODUC::Des_prod(check.description));
}

/// The dated prices of the price-list screen, with the margin checked before the VAT is taken out. A
/// deleted price leaves the grid, which is not read again.
LevelDefinition datedPrices()
{
    LevelDefinition grid = datedPricesGrid(PRODPR::Cod_lista);
    // The help topic goes to whichever field is last in the shared grid; a field added at its end
    // would take it over.
    grid.fields.back() = grid.fields.back().help(329960);
    // The capture copies the grid's own step before the assignment replaces it, so that step still
    // runs, second. The margin must see the price as typed, because checkMargin tells a price with
    // VAT by its sign.
    grid.beforeWrite = [takeOutVat = grid.beforeWrite](ScreenRecord& row) {
        checkMargin(row);
        return takeOutVat(row);
    };
    return grid;
}

// Reads a column that the lookup in LISTA fills, so it can be asked only after that lookup.
bool isSupplierList(const ScreenRecord& record)
{
    return record[LISTA::ListaTipo] == "C";
}

} // namespace

// The lookups of the list depend on each other: the row's imputation leads to IMPUTA, whose
// account leads to RUBROS, and LISTA gives both the type that the supplier check reads and the
// currency that MONEDA is searched by. Moving one above the lookup that feeds it would make it
// work on a value not yet read.
ScreenDefinition tprecpa(Arguments& arguments)
{
    // The product is fixed by the argument, which leaves the list as the only part of the key to
    // be typed.
    const auto product = ScreenField(PRODPR::Cod_prod, "Producto").startingAt(arguments[0]).displayOnly();
    const auto productName = ScreenField(PRODUC::Des_prod).capitals().displayOnly();
    // Only rows that exist, of a list that is no supplier's, whose account, tax, list and currency exist.
    const auto list =
        ScreenField(PRODPR::Cod_lista, "Lista")
            .help(328223)
            .prompt("wselprec")
            .lookUp({.in = PRODUC::Cod_prod,
                     .gives = {PRODUC::Des_prod, PRODUC::ProdMargen},
                     .entity = "Producto",
                     .by = PRODPR::Cod_prod})
            .lookUp({.in = IMPUTA::Cod_imputa,
                     .gives = {IMPUTA::Cod_rubro},
                     .entity = "ListaImpu",
                     .by = PRODPR::Lista_impu})
            .lookUp(
                {.in = RUBROS::Cod_rubro, .gives = {RUBROS::Nom_rubro}, .entity = "ListaImpu", .by = IMPUTA::Cod_rubro})
            .require([](const ScreenRecord& record) { return !record[PRODPR::Lista_impu].isZero(); },
                     "Debe Insertarse en Ingreso Lista de Precios")
            .lookUp({.in = IVAS::Cod_iva, .entity = "pcodiva", .by = PRODPR::Pcod_iva})
            .lookUp({.in = LISTA::Cod_lista,
                     .gives = {LISTA::Des_lista, LISTA::ListaTipo, LISTA::Cod_moneda},
                     .entity = "Lista de Precios"})
            .require(std::not_fn(isSupplierList), "No puede modificar una lista de precios de proveedor desde aquí")
            .lookUp(
                {.in = MONEDA::Cod_moneda, .gives = {MONEDA::Simbolo_mo}, .entity = "Moneda", .by = LISTA::Cod_moneda});
    const auto listName = ScreenField(LISTA::Des_lista).capitals().displayOnly();
    const auto currency = ScreenField(LISTA::Cod_moneda, "Moneda").displayOnly();
    const auto symbol = ScreenField(MONEDA::Simbolo_mo).displayOnly();
    const auto imputation = ScreenField(PRODPR::Lista_impu, "Imputación Ventas").displayOnly();
    const auto account = ScreenField(IMPUTA::Cod_rubro).displayOnly();
    const auto accountName = ScreenField(RUBROS::Nom_rubro).capitals().displayOnly();
    const LevelDefinition prices = datedPrices();

    // Two hooks share this flag and outlive the function, hence the shared pointer. It is false
    // until the start hook has run, so nothing can be deleted before then.
    const auto mayDelete = std::make_shared<bool>(false);
    using namespace layout;
    return {
        .heading = {.caption = "Precios de un Producto",
                    .programName = "TPrecPa",
                    .helpTopic = 408,
                    .band = IdentityBand::Full},
        .header = {.table = PRODPR::table,
                   .tabOrder = {PRODPR::Cod_lista, PRODPR::Cod_prod},
                   // Read with the row and written back as read: the dated prices alone fix the price in force.
                   .unshown = {ScreenField(PRODPR::Precio_vig).displayOnly(),
                               ScreenField(PRODPR::VigFecha).displayOnly(), ScreenField(PRODPR::CodCaPro).displayOnly(),
                               ScreenField(PRODPR::Pcod_iva).displayOnly()},
                   .deleteQuestion = leaveListQuestion,
                   .below = {prices}},
        .layout = stack({row({product, productName}), row({list, listName}), row({currency, symbol}),
                         row({imputation, account, accountName}), grid(prices, 8)}),
        .tips = {.select = " Seleccionar", .onMoves = false},
        .start =
            [mayDelete](ScreenRecord& record) {
                *mayDelete = ptienepermiso(record.context(), pricesMenu, deleteOption);
                // The screen opens with or without the right; lacking it takes away only the
                // deletion.
                return true;
            },
        .deletes = [mayDelete](const ScreenRecord&) { return *mayDelete; },
    };
}

void registerProductPriceScreens(FormRegistry& forms)
{
    // The product screen opens this form by this name once a new product that is sold has its
    // price rows.
    forms.add(screenForm("tprecpa", {Decimal(0)}, tprecpa));
}

} // namespace telvoran
