/*
 * Chooses the sales account and tax code for a product on a document line. A line that names its
 * list takes that list's row, or the subfamily's values when the list has no row for the product.
 * Otherwise the product's sale listings compete on points for list, currency, tax rate and price,
 * and the subfamily steps in when the best scores too little. A weak score is audited if the
 * request carries an entry number, even when the subfamily then decides.
 */
#include "accounting/sale_account.h"

#include "installation/audit.h"
#include "platform/values/text.h"
#include "prices/price_list.h"
#include "prices/subfamily.h"
#include "rates/vat.h"
#include "tables/prices.h"
#include "tables/products.h"

namespace telvoran {

namespace {

// A price alone gives 1 point, which is too little; a match of list, currency or rate is enough.
constexpr int lowestUsableScore = 2;
// Reached by the list with currency or rate (3 + 2), or without the list only by currency, rate
// and price together (2 + 2 + 1).
constexpr int lowestCertainScore = 5;
/// The tax code of an unknown product on a line that names its list.
constexpr int assumedVatCode = 1;

std::optional<SaleAccount> ofSubfamily(Context& ctx, qint64 product)
{
    const Row row = productWithSubfamily(ctx, product, {SUBFAM::Ven_Imputa, SUBFAM::ProdIva});
    return row ? std::optional(SaleAccount{row[SUBFAM::Ven_Imputa], row[SUBFAM::ProdIva]}) : std::nullopt;
}

SaleAccount ofListing(const Row& listing)
{
    return {listing[PRODPR::Lista_impu], listing[PRODPR::Pcod_iva]};
}

/// Nothing for an unknown product. The list may be of any type.
std::optional<SaleAccount> ofBindingList(Context& ctx, const SaleAccountRequest& request)
{
    const auto subfamily = ofSubfamily(ctx, request.product);
    const Row listing = ctx.db.find({PRODPR::Cod_lista(request.list), PRODPR::Cod_prod(request.product)},
                                    {PRODPR::Lista_impu, PRODPR::Pcod_iva});
    // The subfamily must be found even when the listing is, so an unknown product yields nothing
    // although it has a price row.
    return subfamily && listing ? ofListing(listing) : subfamily;
}

Rows saleListings(Context& ctx, qint64 product)
{
    Rows listings = ctx.db.all("SELECT PRODPR.Cod_lista, Lista_impu, Pcod_iva, ListaTipo, Cod_moneda FROM PRODPR, LISTA"
                               " WHERE LISTA.Cod_lista = PRODPR.Cod_lista AND Cod_prod = ? ORDER BY PRODPR.Cod_lista",
                               {product});
    std::erase_if(listings, std::not_fn(isSaleList));
    return listings;
}

int scoreOf(Context& ctx, const Row& listing, const SaleAccountRequest& request)
{
    const int list = listing[PRODPR::Cod_lista];
    return (list == request.list ? 3 : 0)                                                       //
           + (listing[LISTA::Cod_moneda] == request.currency ? 2 : 0)                           //
           + (pgetiva(ctx, listing[PRODPR::Pcod_iva], request.date) == request.vatRate ? 2 : 0) //
           + (listPriceAt(ctx, list, request.product, request.date) > 0 ? 1 : 0);
}

struct Candidate {
    SaleAccount choice;
    int score = 0;
};

/// Among equals, the first.
Candidate bestOf(Context& ctx, const Rows& listings, const SaleAccountRequest& request)
{
    Candidate best;
    for (const Row& listing : listings) {
        // The score to beat starts at 0, so a listing that matches nothing is not chosen. Rows
        // come by list number, so the lowest list wins a tie.
        if (const int score = scoreOf(ctx, listing, request); score > best.score)
            best = {ofListing(listing), score};
    }
    return best;
}

} // namespace

SaleAccount pgetivli(Context& ctx, const SaleAccountRequest& request)
{
    if (const auto bound = request.listIsBinding ? ofBindingList(ctx, request) : std::nullopt)
        return *bound;
    const Rows listings = saleListings(ctx, request.product);
    // A sole sale listing is taken unscored and unaudited, even if its list, currency and rate all
    // differ from the line's.
    if (listings.size() == 1)
        return ofListing(listings.front());

    const Candidate best = bestOf(ctx, listings, request);
    if (best.score < lowestCertainScore && request.entry > 0)
        paudit(ctx, workstationUser,
               "Impu dudosa: " + formatNumber(request.product, 15) + " en " + formatNumber(request.entry, 6));
    if (best.score >= lowestUsableScore)
        return best.choice;
    return ofSubfamily(ctx, request.product)
        .value_or(SaleAccount{.vatCode = request.listIsBinding ? assumedVatCode : 0});
}

Decimal pgetvenimp(Context& ctx, qint64 product)
{
    return ofSubfamily(ctx, product).value_or(SaleAccount{}).account;
}

} // namespace telvoran
