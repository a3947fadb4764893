/*
 * Holds the small rules by which list codes, list types and stored prices are read, so that every
 * price calculation applies them alike.
 */
#include "prices/price_list.h"

#include "platform/values/text.h"
#include "rates/in_force.h"
#include "tables/prices.h"

namespace telvoran {

bool isSaleList(const Row& list)
{
    return list && isBlank(list[LISTA::ListaTipo]);
}

std::optional<int> supplierOfPurchaseList(int list)
{
    // Each supplier has two lists: its code after a leading 1, and after a leading 2.
    constexpr int suppliers = 100'000;
    // List 100025 gives series 1 and supplier 25, list 200025 the same supplier in series 2, and
    // list 300025 names none.
    const int series = list / suppliers;
    return series == 1 || series == 2 ? std::optional(list % suppliers) : std::nullopt;
}

Decimal listPriceAt(Context& ctx, int list, qint64 product, Date date)
{
    const Row dated = rowInForce(ctx, {FECHAP::Cod_lista(list), FECHAP::Cod_prod(product)}, FECHAP::Fecha_prec, date,
                                 {FECHAP::Precio_lis});
    return dated[FECHAP::Precio_lis];
}

Decimal pricePerUnit(const Decimal& listPrice, const Decimal& unitsPerPrice)
{
    // A price of 1200 for 12 units gives 100; units of 0 or less leave the price undivided.
    return unitsPerPrice > 0 ? listPrice / unitsPerPrice : listPrice;
}

} // namespace telvoran
