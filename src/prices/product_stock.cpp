/*
 * Works out a product's stock by starting from the count of an inventory closing and adding the
 * movements that follow it. The last purchase is read first, from the product's own row, and is
 * all that is returned when the count is skipped. An unknown product ends at the same point, with
 * every field still blank.
 */
#include "prices/product_stock.h"

#include "tables/products.h"
#include "tables/stock.h"

namespace telvoran {

ProductStock pstkprodg(Context& ctx, Date date, Date closing, qint64 product, StockCount count)
{
    if (closing.isEmpty())
        return {};
    const Row purchase = ctx.db.find({PRODUC::Cod_prod(product)},
                                     {PRODUC::ProdUCOMFe, PRODUC::UCOMCant, PRODUC::Ucomn_prod, PRODUC::Ucodo_prod});
    ProductStock stock{.lastPurchaseDate = purchase[PRODUC::ProdUCOMFe],
                       .lastPurchaseQuantity = purchase[PRODUC::UCOMCant],
                       .lastPurchaseCost = purchase[PRODUC::Ucomn_prod],
                       .lastPurchaseDollars = purchase[PRODUC::Ucodo_prod]};
    if (!purchase || count == StockCount::Skipped)
        return stock;

    const Row counted =
        ctx.db.find({INVFIS::Cod_prod(product), INVFIS::Cod_deposi(allDepots), INVFIS::InvFFch(closing)},
                    {INVFIS::InvFCant, INVFIS::InvFBlts});
    stock.quantity = counted[INVFIS::InvFCant];
    stock.packages = counted[INVFIS::InvFBlts];
    // The closing day is left out because its count is the starting point, and `date` itself is
    // included. With a closing on 31 May and a date of 10 June, a count of 100 and movements of
    // -30 and 5 give 75.
    const Rows movements =
        ctx.db.all("SELECT StkMLogCan, StkMBltCan FROM STKMOV WHERE Cod_prod = ? AND StkMFech > ? AND StkMFech <= ?",
                   {product, closing, date});
    for (const Row& movement : movements) {
        stock.quantity += movement[STKMOV::StkMLogCan];
        stock.packages += movement[STKMOV::StkMBltCan];
    }
    // Everything has been read by now, so the answer changes nothing.
    cancelCheck(ctx.op);
    return stock;
}

} // namespace telvoran
