/*
 * Lets the user maintain a price list, the products in it and their dated prices, as three nested
 * levels. tnewpri describes the fields and levels, and pricesFor adapts the shared dated-price
 * grid to the caller's date and price. The hooks write the currency and the unit price straight
 * into the caller's arguments, so these must outlive the screen.
 */
#include "screens/prices/price_list_screen.h"

#include "forms/view/screen_window.h"
#include "prices/price_list.h"
#include "screens/prices/dated_prices.h"
#include "screens/screens.h"
#include "tables/accounts.h"
#include "tables/currencies.h"
#include "tables/parties.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/recipes.h"
#include "tables/taxes.h"

namespace telvoran {

namespace {

/// Every new row takes the caller's date, whatever was typed, and gives the caller its unit price.
LevelDefinition pricesFor(Date date, Value& unitPrice)
{
    LevelDefinition grid = datedPricesGrid(LISTA::Cod_lista);
    grid.asksBeforeLeavingRow = true;
    grid.reloadsAfterDelete = true;
    grid.showsZerosInNewRow = true;

    // Relies on datedPricesGrid putting the date first among its fields; reordering them there
    // would attach this rule to the wrong column.
    ScreenField& since = grid.fields.front();
    since = since.startingAt(date).rule([date](ScreenRecord& row) {
        // Existing rows keep their own date, and an empty caller's date leaves the typed one in a
        // new row.
        if (row.mode() == RecordMode::Insert && !date.isEmpty())
            row.set(FECHAP::Fecha_prec(date));
        return true;
    });
    // The capture copies the grid's own hook before the assignment replaces it, so the new hook
    // can still call it. Without that call the price in force would no longer be fixed after a
    // write.
    grid.afterWrite = [&unitPrice, fixPriceInForce = grid.afterWrite](ScreenRecord& row) {
        // Correcting an existing row leaves the caller's price as it was. If several rows are
        // added, the last one decides.
        if (row.mode() == RecordMode::Insert)
            unitPrice = pricePerUnit(row[FECHAP::Precio_lis], row[PRODPR::Upre_venta]);
        fixPriceInForce(row);
    };
    return grid;
}

} // namespace

ScreenDefinition tnewpri(Arguments& arguments)
{
    // Positions in the argument list, which must match the order of the values in
    // registerPriceScreens.
    enum { List, Product, PriceDate, Currency, Price };

    const auto list = ScreenField(LISTA::Cod_lista, "Lista");
    const auto listName = ScreenField(LISTA::Des_lista).capitals();
    const auto currency = ScreenField(LISTA::Cod_moneda, "Moneda")
                              .displayOnly()
                              .lookUp({.in = MONEDA::Cod_moneda, .gives = {MONEDA::Simbolo_mo}});
    const auto symbol = ScreenField(MONEDA::Simbolo_mo).displayOnly();

    // The second lookup goes by the row's Cod_imesi, which is not on screen but carried as an
    // unshown field of the product level.
    const auto product = ScreenField(PRODPR::Cod_prod, "Producto")
                             .prompt("wselprod", {QString("VEN")})
                             .lookUp({.in = PRODUC::Cod_prod, .gives = {PRODUC::Des_prod}, .entity = "Producto"})
                             .atLeast(0, "Producto")
                             .lookUp({.in = IMESI::Cod_imesi, .entity = "Imesi", .by = PRODPR::Cod_imesi});
    const auto productName = ScreenField(PRODUC::Des_prod).displayOnly();
    // The lookups form a chain: the first finds the Cod_rubro of the imputation, and the second
    // uses it to find the account's name. Their order therefore matters.
    const auto imputation =
        ScreenField(PRODPR::Lista_impu, "Imputación")
            .prompt("wselimpu")
            .lookUp({.in = IMPUTA::Cod_imputa, .gives = {IMPUTA::Cod_rubro}, .entity = "ListaImpu"})
            .lookUp(
                {.in = RUBROS::Cod_rubro, .gives = {RUBROS::Nom_rubro}, .entity = "ListaImpu", .by = IMPUTA::Cod_rubro})
            .atLeast(1, "Lista imputacion");
    const auto account = ScreenField(IMPUTA::Cod_rubro).displayOnly();
    const auto accountName = ScreenField(RUBROS::Nom_rubro).displayOnly();
    const auto vat = ScreenField(PRODPR::Pcod_iva, "Iva")
                         .prompt("wseliva")
                         .lookUp({.in = IVAS::Cod_iva, .gives = {IVAS::Des_res_iv}, .entity = "pcodiva"})
                         .between(0, 30, "Iva Ventas");
    const auto vatName = ScreenField(IVAS::Des_res_iv).displayOnly();
    // The unit price handed back is worked out from this number, so it must be at least 1.
    const auto units = ScreenField(PRODPR::Upre_venta, "Unidad Precio Venta").atLeast(1, "Unidad de Precio");
    // New rows start with N, but an empty value is accepted too.
    const auto promotions = ScreenField(PRODPR::PromAble, "Habilita Promociones")
                                .capitals()
                                .startingAt("N")
                                .oneOf({"", "N", "S"}, "Habilita Promociones");

    // The same grid definition goes below the product level and into the layout, so adjust it
    // before either use.
    const auto prices = pricesFor(valueAs<Date>(arguments[PriceDate]), arguments[Price]);
    LevelDefinition products{
        .table = PRODPR::table,
        .unshown = {ScreenField(PRODPR::Cod_imesi).carried(), ScreenField(PRODPR::Upre_imesi).startingAt(1).carried()},
        .browsesPastFixedKey = true,
        .deleteQuestion = leaveListQuestion,
        .below = {prices}};
    // A given product fixes the key of its level; otherwise the user picks one. This must be set
    // before the return, where products is copied below the list.
    if (!isEmpty(arguments[Product]))
        products.fixedKey = [&arguments](ScreenRecord&) { return arguments[Product]; };

    // A list being created has no stored currency to report yet, so the caller's value stays until
    // a stored list is loaded. Deleting the list sets it to 0.
    const auto handBackCurrency = [&arguments](ScreenRecord& record) {
        if (record.mode() != RecordMode::Insert)
            arguments[Currency] = record.value(LISTA::Cod_moneda);
    };

    using namespace layout;
    return {
        .heading = {.caption = "Precios Parametrizada", .programName = "TNewPri", .band = IdentityBand::Full},
        .header = {.table = LISTA::table,
                   .tabOrder = {LISTA::Cod_moneda, MONEDA::Simbolo_mo, LISTA::Des_lista},
                   .fixedKey = [&arguments](ScreenRecord&) { return arguments[List]; },
                   .guards = {{PRMP::PrPrMPList, " Materia Prima "},
                              {DEUDOR::Cod_lista, " Deudor "},
                              {PRODPR::Cod_lista, " Producto en Lista "}},
                   .afterLoad = handBackCurrency,
                   .afterDelete = [&arguments](ScreenRecord&) { arguments[Currency] = Decimal(0); },
                   .below = {products}},
        .layout = stack({row({list, listName, currency, symbol}),
                         group({}, {row({product, productName}), row({imputation, account, accountName}),
                                    row({vat, vatName}), units, promotions}),
                         beside({grid(prices, 7), note({})})}),
    };
}

void registerPriceScreens(FormRegistry& forms)
{
    const Value zero = Decimal(0);
    // With these values the user chooses the product, and the empty date lets new prices keep the
    // date typed.
    forms.add(screenForm("tnewpri", {zero, zero, Date(), zero, zero}, tnewpri));
}

} // namespace telvoran
