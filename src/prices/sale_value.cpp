/*
 * Builds a product's sale value as a chain in which each amount comes from the one before: unit
 * price, cash price with VAT, promotion, surcharges, instalment. The terms are found first, so
 * they are returned even for a product that the base list does not hold, whose amounts stay 0.
 * Everything from the cash price on rests on its rounded value.
 */
#include "prices/sale_value.h"

#include "prices/price_list.h"
#include "rates/percentages.h"
#include "rates/vat.h"
#include "tables/currencies.h"
#include "tables/prices.h"
#include "tables/products.h"

namespace telvoran {

namespace {

constexpr int standardCreditPolicy = 1;

/// Of several suggested terms, the one with the highest code.
std::optional<InstalmentTerms> suggestedTerms(Context& ctx, qint64 product)
{
    const Row family = ctx.db.find({PRODUC::Cod_prod(product)}, {PRODUC::Cod_famili, PRODUC::SFamCod});
    // Only terms marked as suggested for the product's family and subfamily count, under the
    // standard policy and in national currency; the descending order puts the highest code first.
    const Row term =
        ctx.db.first("SELECT PERFIL.PlazCod, MPagCuot, PlazRecF, SFamCPct FROM POLITE, PERFIL"
                     " WHERE PERFIL.PlazCod = POLITE.PlazCod AND PoliCod = ? AND PoliMoneda = ?"
                     " AND Cod_famili = ? AND SFamCod = ? AND PlazSug = 'S' ORDER BY PERFIL.PlazCod DESC",
                     {standardCreditPolicy, nationalCurrency, family[PRODUC::Cod_famili], family[PRODUC::SFamCod]});
    // Every read is of one row, so the answer changes nothing.
    cancelCheck(ctx.op);
    if (!term)
        return std::nullopt;
    return InstalmentTerms{term[PERFIL::MPagCuot], term[POLITE::PlazRecF], term[POLITE::SFamCPct]};
}

} // namespace

SaleValue pvalorvta(Context& ctx, qint64 product, const Decimal& promotion, const InstalmentTerms& fallback)
{
    const Date today = ctx.clock.today();
    SaleValue value{.terms = suggestedTerms(ctx, product).value_or(fallback)};

    const Row listed = ctx.db.find({PRODPR::Cod_lista(baseSaleList), PRODPR::Cod_prod(product)},
                                   {PRODPR::Upre_venta, PRODPR::Pcod_iva});
    if (!listed)
        return value;
    value.unitPrice = pricePerUnit(listPriceAt(ctx, baseSaleList, product, today), listed[PRODPR::Upre_venta]);
    value.cashPrice = raisedBy(value.unitPrice, pgetiva(ctx, listed[PRODPR::Pcod_iva], today)).rounded(2);
    // A promotion of 0 or less is ignored, so a negative one cannot raise the price.
    value.afterPromotion = promotion > 0 ? raisedBy(value.cashPrice, -promotion) : value.cashPrice;
    // The second surcharge is applied to the result of the first. An `afterPromotion` of 900 with
    // surcharges of 20 and 5 percent gives 1080, then 1134, and 12 instalments of 94.5.
    value.financedPrice =
        raisedBy(raisedBy(value.afterPromotion, value.terms.termSurcharge), value.terms.subfamilySurcharge);
    if (value.terms.instalments > 0)
        value.instalment = value.financedPrice / value.terms.instalments;
    return value;
}

} // namespace telvoran
