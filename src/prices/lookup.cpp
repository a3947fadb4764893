/*
 * Finds the price of one unit by falling back from source to source, then converts it and adds the
 * surcharge. The list is tried first, then its associated list, then the operator through the
 * dialog, if the context has one. While no price is found, the currency field carries the reason
 * instead, one of two markers that are not above 0, and the dialog receives it.
 */
#include "prices/lookup.h"

#include "platform/values/text.h"
#include "prices/missing_price_dialog.h"
#include "prices/price_list.h"
#include "rates/currency.h"
#include "rates/percentages.h"
#include "tables/prices.h"
#include "tables/products.h"

namespace telvoran {

namespace {

// A document beginning with "NC" without an affected date is priced at its own date. The date
// chosen serves for the list price, the dialog and the exchange rate alike.
Date priceDate(const PriceRequest& request)
{
    const bool affectsAnother = beginsWith(request.documentType, "NC") && !request.affectedDate.isEmpty();
    return affectsAnother ? request.affectedDate : request.date;
}

/// Nothing when the list is no sale list, or does not hold the product.
std::optional<UnitPrice> priceInList(Context& ctx, int list, qint64 product, Date date)
{
    const Row listed =
        ctx.db.first("SELECT ListaTipo, Cod_moneda, Upre_venta FROM PRODPR, LISTA"
                     " WHERE LISTA.Cod_lista = PRODPR.Cod_lista AND PRODPR.Cod_lista = ? AND Cod_prod = ?",
                     {list, product});
    if (!isSaleList(listed))
        return std::nullopt;
    const Decimal price = pricePerUnit(listPriceAt(ctx, list, product, date), listed[PRODPR::Upre_venta]);
    return price > 0 ? UnitPrice{price, listed[LISTA::Cod_moneda]} : UnitPrice{0, unpricedCurrency};
}

UnitPrice priceInListOrAssociated(Context& ctx, int list, qint64 product, Date date)
{
    const UnitPrice own = priceInList(ctx, list, product, date).value_or(UnitPrice{0, notInListCurrency});
    if (own.amount > 0)
        return own;
    // Only one step is taken: the associated list's own associated list is not tried. When the
    // associated list yields nothing at all, the first result stands, with its marker.
    const int associated = ctx.db.find({LISTA::Cod_lista(list)}, {LISTA::CodListAso})[LISTA::CodListAso];
    return priceInList(ctx, associated, product, date).value_or(own);
}

} // namespace

Decimal pgetpriz(Context& ctx, const PriceRequest& request)
{
    if (request.product == 0 || !ctx.db.exists({PRODUC::Cod_prod(request.product)}))
        return 0;

    const Date date = priceDate(request);
    UnitPrice price = priceInListOrAssociated(ctx, request.list, request.product, date);
    if (price.amount.isZero() && !beginsWith(request.documentType, "NO") && ctx.missingPriceDialog)
        price =
            ctx.missingPriceDialog->ask(ctx, {request.list, request.product, date, price.currency, request.currency});

    // A list made on the screen has no currency, which the conversion would take for dollars.
    const int currency = price.currency > 0 ? price.currency : nationalCurrency;
    // The surcharge is applied after the conversion, on the amount in the wanted currency.
    return raisedBy(pxchange(ctx, price.amount, currency, request.currency, date, RateAge::SameDay), request.surcharge);
}

} // namespace telvoran
