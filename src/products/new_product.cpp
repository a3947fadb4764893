/*
 * Adds the rows that tie a product to the depots and price lists, filling gaps from its subfamily.
 * pfildepo covers the depots, pfillist the sale lists, and anewprodpr list 1 alone, reporting what
 * became of the row; pnewprodpr runs it and drops that report. They share the connection in ctx.db
 * and end in a commit, so whatever the caller has pending there is committed with them.
 */
#include "products/new_product.h"

#include "prices/price_list.h"
#include "prices/subfamily.h"
#include "tables/preferences.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/stock.h"

namespace telvoran {

namespace {

/// Rows are committed in batches, so that a long run holds no more than this many new ones.
constexpr int rowsPerCommit = 100;

/// What a product without one is given as its maximum stock.
constexpr int defaultMaximumStock = 100;

} // namespace

void pfildepo(Context& ctx, qint64 product)
{
    const Row row = ctx.db.findForUpdate({PRODUC::Cod_prod(product)}, {PRODUC::Stkmin_pro, PRODUC::Stkmax_pro});
    // For a product that is not found, no depot row is written, but the commit at the end still
    // runs.
    if (row) {
        const Decimal maximum = row[PRODUC::Stkmax_pro];
        int written = 0;
        for (const Row& depot : ctx.db.all("SELECT Cod_deposi FROM DEPOSI ORDER BY Cod_deposi")) {
            // A duplicate is a row that an earlier run has written, and counts all the same.
            ctx.db.insert(STKDEP::table, {STKDEP::Cod_prod(product), STKDEP::Cod_deposi(depot[DEPOSI::Cod_deposi]),
                                          STKDEP::StkDMinimo(row[PRODUC::Stkmin_pro])});
            if (++written > rowsPerCommit) {
                ctx.db.commit();
                written = 1;
            }
        }
        // The maximum read before the loop is written back: 0 becomes 100, while 250 stays 250.
        ctx.db.update({PRODUC::Stkmax_pro(maximum.isZero() ? Decimal(defaultMaximumStock) : maximum)},
                      {PRODUC::Cod_prod(product)});
    }
    ctx.db.commit();
}

PriceRowValues pfillist(Context& ctx, qint64 product, PriceRowValues values)
{
    const int excluded = ctx.db.find({PREFVE::PrefCod(preferencesRow)}, {PREFVE::PrefLiPrID})[PREFVE::PrefLiPrID];
    // Each gap is filled by itself: a VAT code of 3 with a zero imputation keeps the 3 and takes
    // just the subfamily's account. With both given, the subfamily is not read.
    if (values.vatCode == 0 || values.imputation.isZero()) {
        const Row subfamily = productWithSubfamily(ctx, product, {SUBFAM::ProdIva, SUBFAM::Ven_Imputa});
        if (subfamily && values.vatCode == 0)
            values.vatCode = subfamily[SUBFAM::ProdIva];
        if (subfamily && values.imputation.isZero())
            values.imputation = subfamily[SUBFAM::Ven_Imputa];
    }
    // Zero and negative units both become 1, in the rows and in the values given back.
    if (values.unitsPerPrice <= 0)
        values.unitsPerPrice = 1;

    // The counter is never reset, so that from the 100th list on every list is committed at once.
    int written = 1;
    for (const Row& list : ctx.db.all("SELECT Cod_lista, ListaTipo FROM LISTA ORDER BY Cod_lista")) {
        const int code = list[LISTA::Cod_lista];
        // Lists passed over here do not move the commit counter.
        if (!isSaleList(list) || code == excluded)
            continue;
        ctx.db.insert(PRODPR::table,
                      {PRODPR::Cod_lista(code), PRODPR::Cod_prod(product), PRODPR::Upre_venta(values.unitsPerPrice),
                       PRODPR::Pcod_iva(values.vatCode), PRODPR::PromAble("N"), PRODPR::Lista_impu(values.imputation)});
        if (++written > rowsPerCommit)
            ctx.db.commit();
    }
    ctx.db.commit();
    return values;
}

ListOneRow anewprodpr(Context& ctx, qint64 product)
{
    const Row row = productWithSubfamily(ctx, product, {SUBFAM::VenActua, SUBFAM::ProdIva, SUBFAM::Ven_Imputa});
    // Without an insert, one of these two stands: no row found, or a subfamily whose VenActua is
    // not "S".
    ListOneRow outcome = !row ? ListOneRow::NoProduct : ListOneRow::NotSold;
    if (row && row[SUBFAM::VenActua] == "S") {
        const Outcome written = ctx.db.insert(
            PRODPR::table, {PRODPR::Cod_lista(baseSaleList), PRODPR::Cod_prod(product), PRODPR::Upre_venta(1),
                            PRODPR::Pcod_iva(row[SUBFAM::ProdIva]), PRODPR::Lista_impu(row[SUBFAM::Ven_Imputa])});
        // A row that is already in the list is told apart from a failed insert, so a repeated call
        // gives AlreadyThere.
        outcome = written                                   ? ListOneRow::Written
                  : written.status == DataStatus::Duplicate ? ListOneRow::AlreadyThere
                                                            : ListOneRow::Failed;
    }
    cancelCheck(ctx.op);
    ctx.db.commit();
    return outcome;
}

void pnewprodpr(Context& ctx, qint64 product)
{
    anewprodpr(ctx, product);
}

void pgrbprco(Context& ctx)
{
    if (ctx.db.isConnected())
        ctx.db.commit();
}

} // namespace telvoran
