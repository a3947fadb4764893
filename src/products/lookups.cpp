/*
 * Answers small questions for the product screens, mostly by reading one row and falling back to a
 * blank or to the value passed when it is missing. The price lookup takes more steps: it settles
 * which list applies, reads that list's dated prices for the product, and joins the currency
 * symbol and the price into one text of fixed width.
 */
#include "products/lookups.h"

#include "products/alternate_codes.h"

#include "platform/values/text.h"
#include "tables/attributes.h"
#include "tables/currencies.h"
#include "tables/folders.h"
#include "tables/parties.h"
#include "tables/prices.h"
#include "tables/products.h"

namespace telvoran {

namespace {

// Symbol and amount together make the 5 + 12 = 17 characters of `pgetprc2`.
constexpr int symbolWidth = 5;
constexpr int amountWidth = 12;
constexpr int amountDecimals = 2;
constexpr int nameWidth = 30;

/// The list and its currency's symbol; without a currency row the symbol is blank.
Row listWithSymbol(Context& ctx, int list, qint64 product)
{
    const QString columns = "SELECT LISTA.Cod_lista, MONEDA.Simbolo_mo FROM ";
    const QString currency = " LEFT OUTER JOIN MONEDA ON MONEDA.Cod_moneda = LISTA.Cod_moneda";
    if (list > 0)
        return ctx.db.first(columns + "LISTA" + currency + " WHERE LISTA.Cod_lista = ?", {list});
    // With no list named, the search starts from the lists that hold a price row for the product,
    // and the order makes the first one that of lowest code.
    return ctx.db.first(columns + "PRODPR INNER JOIN LISTA ON LISTA.Cod_lista = PRODPR.Cod_lista" + currency
                            + " WHERE PRODPR.Cod_prod = ? AND LISTA.ListaTipo = ?"
                              " ORDER BY PRODPR.Cod_prod, PRODPR.Cod_lista",
                        {product, LISTA::ListaTipo(QString())});
}

/// The price of the latest date; the cancel check may end the reading, and the price read last stands.
Decimal latestPrice(Context& ctx, int list, qint64 product)
{
    Decimal price;
    for (const Row& dated : ctx.db.all("SELECT Fecha_prec, Precio_lis FROM FECHAP WHERE Cod_lista = ?"
                                       " AND Cod_prod = ? ORDER BY Cod_lista, Cod_prod, Fecha_prec",
                                       {list, product})) {
        // Dates ascend, so each price replaces the one before: 10, 12 and 15 leave 15, or 12 if
        // the reading is cancelled at the second. With no dated price the result stays zero.
        price = dated[FECHAP::Precio_lis];
        if (cancelCheck(ctx.op))
            break;
    }
    return price;
}

} // namespace

bool pfndalte(Context& ctx, qint64 product, const QString& alternativeCode)
{
    return alternativeCodeHolder(ctx, product, alternativeCode) != 0;
}

QString pgetmdes(Context& ctx, qint64 master, const QString& passed)
{
    const Row row = ctx.db.find({MASTER::MastCod(master)}, {MASTER::MastDes});
    if (!row)
        return passed;
    cancelCheck(ctx.op);
    return row[MASTER::MastDes];
}

QString pgetacrnom(Context& ctx, int supplier)
{
    const Row row = ctx.db.find({ACREED::Nro_acreed(supplier)}, {ACREED::AcreRzSoc, ACREED::Nom_acreed});
    if (!row)
        return {};
    // Cut before the blank test, so a name whose first 30 characters are blank also gives way to
    // the short name, which is not cut.
    const QString businessName = row[ACREED::AcreRzSoc].left(nameWidth);
    return isBlank(businessName) ? row[ACREED::Nom_acreed] : businessName;
}

QString pgetprc2(Context& ctx, int list, qint64 product)
{
    const Row found = listWithSymbol(ctx, list, product);
    // The code comes from the row found, not from the argument, which may be 0.
    const Decimal price = found ? latestPrice(ctx, found[LISTA::Cod_lista], product) : Decimal();
    return fit(found[MONEDA::Simbolo_mo], symbolWidth) + formatNumber(price, amountWidth, amountDecimals);
}

QString pgetctip(Context& ctx, const QString& folderType)
{
    const Row row = ctx.db.find({CARPTI::CarpTipo(folderType)}, {CARPTI::CarpTipoDe});
    cancelCheck(ctx.op);
    return row ? row[CARPTI::CarpTipoDe] : QString();
}

} // namespace telvoran
