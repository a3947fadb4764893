#include "panels/missing_price.h"

#include "forms/panel/selection_panel.h"
#include "forms/view/panel_window.h"
#include "panels/panels.h"
#include "platform/values/text.h"
#include "rates/vat.h"
#include "tables/currencies.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/taxes.h"

namespace telvoran {

namespace {

using Field = PanelField;

constexpr const char* intoList = "1";
constexpr const char* onlyOnce = "2";

/// The VAT code is the product's in the list, and is known only where the list is in the currency asked.
Decimal withoutVat(Context& ctx, const Decimal& typed, const MissingPrice& missing)
{
    const Row vat = ctx.db.first("SELECT Pcod_iva, Des_res_iv FROM PRODPR, LISTA, IVAS"
                                 " WHERE LISTA.Cod_lista = PRODPR.Cod_lista AND Cod_iva = Pcod_iva"
                                 " AND PRODPR.Cod_lista = ? AND Cod_prod = ? AND Cod_moneda = ?",
                                 {missing.list, missing.product, missing.wantedCurrency});
    if (beginsWith(vat[IVAS::Des_res_iv], "EXE"))
        return typed.abs();
    return pcalciva(ctx, typed, vat[PRODPR::Pcod_iva], missing.date);
}

/// An event that shows, in a field, a column of the row with that key.
PanelEvent shows(int field, const ColumnInfo& column, const ColumnValue& key)
{
    return
        [=](SelectionPanel& panel) { panel.setValue(field, panel.context().db.find({key}, {column}).value(column)); };
}

/// Says which price is missing, and has it typed for this once or into its list. Its arguments are the
/// list, the product, the date, the price's currency, the price and the currency that is wanted.
PanelDefinition wnewpriz(Context& ctx, Arguments& arguments)
{
    enum { List, Product, PriceDate, Currency, Price, WantedCurrency };
    enum { NameField = 3, OptionField = 6 };

    const auto obtainPrice = [&](SelectionPanel& panel) {
        const Value& list = arguments[List];
        const Value& product = arguments[Product];
        const Value& date = arguments[PriceDate];
        const bool isForOnce = sameValue(panel.value(OptionField), onlyOnce);
        const bool isListed = valueAs<int>(arguments[Currency]) != notInListCurrency;

        if (isForOnce && !isListed)
            ctx.op.errorBox("El Producto debe darse de Alta en la Lista con Precio Nulo");
        if (!isForOnce || !isListed)
            openForm(ctx, "tnewpri", list, product, date, arguments[Currency], arguments[Price]);
        if (isForOnce && isEmpty(arguments[Price])) {
            openForm(ctx, "wingpriz", list, product, date, arguments[Price], arguments[WantedCurrency]);
            arguments[Currency] = arguments[WantedCurrency];
        }
        panel.close();
    };
    const auto options = Mask::list(
        {{onlyOnce, "Para Ingresarlo Sólo para esta vez"}, {intoList, "Para Ingresar en la Lista de Precios"}});
    return {
        .heading = {.caption = "Prompt para altas de Precios", .programName = "WNewPriz", .band = IdentityBand::None},
        .fields = {Field::title("Atención"), Field::remark("No Existe Precio para"),
                   Field("Producto", Mask::of(PRODUC::Cod_prod)).fixedAt(arguments[Product]),
                   Field("", Mask::of(PRODUC::Des_prod)).capitals().fixedAt(QString()).beside(),
                   Field("en la Lista", Mask::of(LISTA::Cod_lista)).fixedAt(arguments[List]),
                   Field("a la Fecha", Mask::of(FECHAP::Fecha_prec)).fixedAt(arguments[PriceDate]),
                   Field("Digite", options).startingAt(onlyOnce)},
        .enter = obtainPrice,
        .refresh = shows(NameField, PRODUC::Des_prod, PRODUC::Cod_prod.with(arguments[Product])),
        .tips = {.confirm = "Confirmar"},
    };
}

/// Asks for a unit price that is stored nowhere. Its arguments are the list, the product, the date,
/// the price and the currency to ask it in.
PanelDefinition wingpriz(Context& ctx, Arguments& arguments)
{
    enum { List, Product, PriceDate, Price, Currency };
    enum { CurrencyField, PriceField };

    const MissingPrice missing{.list = valueAs<int>(arguments[List]),
                               .product = valueAs<qint64>(arguments[Product]),
                               .date = valueAs<Date>(arguments[PriceDate]),
                               .wantedCurrency = valueAs<int>(arguments[Currency])};
    const auto handBack = [&, missing](SelectionPanel& panel) {
        const auto typed = valueAs<Decimal>(panel.value(PriceField));
        arguments[Price] = typed < 0 ? withoutVat(ctx, typed, missing) : typed;
        panel.close();
    };
    return {
        .heading = {.caption = "Ingreso Ocasional de un Precio", .programName = "WIngPriz", .band = IdentityBand::None},
        .fields = {Field("Moneda", Mask::of(MONEDA::Nom_moneda)).capitals().fixedAt(QString()),
                   Field("Ingrese Precio Unitario sin IVA", Mask::of(FECHAP::Precio_lis))},
        .enter = handBack,
        .refresh = shows(CurrencyField, MONEDA::Nom_moneda, MONEDA::Cod_moneda(missing.wantedCurrency)),
        .tips = {.confirm = "Confirmar"},
    };
}

} // namespace

void registerMissingPricePanels(FormRegistry& forms)
{
    const Value zero = Decimal(0);
    forms.add(panelForm("wnewpriz", {zero, zero, Date(), zero, zero, zero}, wnewpriz));
    forms.add(panelForm("wingpriz", {zero, zero, Date(), zero, zero}, wingpriz));
}

UnitPrice MissingPriceWindow::ask(Context& ctx, const MissingPrice& missing)
{
    UnitPrice price{0, missing.priceCurrency};
    openForm(ctx, "wnewpriz", missing.list, missing.product, missing.date, price.currency, price.amount,
             missing.wantedCurrency);
    return price;
}

} // namespace telvoran
