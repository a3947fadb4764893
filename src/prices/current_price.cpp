/*
 * Brings a product's row in PRODPR into line with its dated prices in FECHAP, and finds the
 * guarantee that holds a price change back. The work runs in a fixed order: the dated prices are
 * locked and read, then the product's row, and writing starts only if no read has failed. The
 * guarantee is looked up by the same function that other code can call, always in the reference
 * list. The commit comes last, after both tables have been written.
 */
#include "prices/current_price.h"

#include "installation/company.h"
#include "prices/subfamily.h"
#include "rates/in_force.h"
#include "tables/preferences.h"
#include "tables/prices.h"
#include "tables/products.h"

namespace telvoran {

namespace {

/// A product in a list.
struct Listing {
    int list;
    qint64 product;

    [[nodiscard]] ColumnValues key() const { return {PRODPR::Cod_lista(list), PRODPR::Cod_prod(product)}; }
    [[nodiscard]] ColumnValues keyAt(Date date) const
    {
        return {FECHAP::Cod_lista(list), FECHAP::Cod_prod(product), FECHAP::Fecha_prec(date)};
    }
};

/// The dated prices that matter today.
struct Schedule {
    Row inForce;
    Date nextChange;
};

int guaranteeList(Context& ctx)
{
    return ctx.db.find({PREFCO::CPrefCod(preferencesRow)}, {PREFCO::CPrefListM})[PREFCO::CPrefListM];
}

// Walks the dates from the latest back, so each later one overwrites `nextChange` until the
// nearest is left, and stops at the first that is not after today. With today 10 May and prices of
// 1 June, 20 May, 1 May and 1 April, the next change is 20 May, the price in force is that of 1
// May, and April is never locked.
Schedule lockSchedule(Context& ctx, const Listing& listing, Date today)
{
    Schedule schedule;
    const Rows dates =
        ctx.db.all("SELECT Fecha_prec FROM FECHAP WHERE Cod_lista = ? AND Cod_prod = ? ORDER BY Fecha_prec DESC",
                   {listing.list, listing.product});
    for (const Row& dated : dates) {
        const Date date = dated[FECHAP::Fecha_prec];
        // The list of dates was read without a lock, so a row may be gone by now; it is then
        // passed over as if it had not been listed.
        const Row price = ctx.db.findForUpdate(listing.keyAt(date), {FECHAP::Fecha_prec, FECHAP::Precio_lis});
        if (!price)
            continue;
        if (date <= today) {
            schedule.inForce = price;
            break;
        }
        schedule.nextChange = date;
    }
    return schedule;
}

/// Locks the product's row, and gives its units, account and VAT code with what was not set filled in.
ColumnValues lockAndComplete(Context& ctx, const Listing& listing)
{
    const Row subfamily = productWithSubfamily(ctx, listing.product, {SUBFAM::Ven_Imputa, SUBFAM::ProdIva});
    const Row row = ctx.db.findForUpdate(listing.key(), {PRODPR::Upre_venta, PRODPR::Lista_impu, PRODPR::Pcod_iva,
                                                         PRODPR::Precio_vig, PRODPR::VigFecha});
    const auto completed = [&row]<typename T>(const Column<T>& column, const T& fallback) {
        // Zero or less counts as not set: units of 0 become 1, while units of 12 stay 12.
        return column(row[column] > 0 ? row[column] : fallback);
    };
    return {completed(PRODPR::Upre_venta, Decimal(1)), completed(PRODPR::Lista_impu, subfamily[SUBFAM::Ven_Imputa]),
            completed(PRODPR::Pcod_iva, subfamily[SUBFAM::ProdIva])};
}

std::optional<Date> blockingGuarantee(Context& ctx, const Listing& listing, Date date)
{
    // In the reference list the guarantee found would be the price's own.
    if (!peskwynd(ctx) || listing.list == guaranteeList(ctx))
        return std::nullopt;
    return pprecbloq(ctx, listing.product, date);
}

// The date is part of the key, so the price is written under the new date before the old row is
// removed; a failed write leaves the old row in place. If the new date already has a price, that
// one is overwritten.
void putOff(Context& ctx, const Listing& listing, const Row& dated, Date newDate)
{
    const ColumnValue price = FECHAP::Precio_lis(dated[FECHAP::Precio_lis]);
    ColumnValues moved = listing.keyAt(newDate);
    moved.push_back(price);
    Outcome written = ctx.db.insert(FECHAP::table, moved);
    if (written.status == DataStatus::Duplicate)
        written = ctx.db.update({price}, listing.keyAt(newDate));
    if (written)
        ctx.db.remove(listing.keyAt(dated[FECHAP::Fecha_prec]));
}

void follow(Context& ctx, const Listing& listing, Date today)
{
    // Taken before the first read, so that the comparison further down covers them all.
    const int failuresBefore = ctx.db.failures();
    const Schedule schedule = lockSchedule(ctx, listing, today);
    if (!schedule.inForce && schedule.nextChange.isEmpty())
        return;
    ColumnValues values = lockAndComplete(ctx, listing);
    const Row& inForce = schedule.inForce;
    const auto lastGuaranteed = inForce ? blockingGuarantee(ctx, listing, inForce[FECHAP::Fecha_prec]) : std::nullopt;
    // After a failed read an older price would pass for the one in force, or the row's own values for unset.
    if (ctx.db.failures() != failuresBefore)
        return;

    // A guarantee that ends on 30 June moves the price to 1 July. `Precio_vig` and `VigFecha` are
    // written only when a price is in force and no guarantee blocks it; the completed units,
    // account and VAT code are written in either case.
    if (lastGuaranteed)
        putOff(ctx, listing, inForce, *lastGuaranteed + 1);
    else if (inForce)
        values.insert(values.end(),
                      {PRODPR::Precio_vig(inForce[FECHAP::Precio_lis]), PRODPR::VigFecha(schedule.nextChange)});
    ctx.db.update(values, listing.key());
}

} // namespace

void pfixpriz(Context& ctx, int list, qint64 product)
{
    follow(ctx, {list, product}, ctx.clock.today());
    ctx.db.commit();
}

std::optional<Date> pprecbloq(Context& ctx, qint64 product, Date date)
{
    const int list = guaranteeList(ctx);
    if (list <= 0)
        return std::nullopt;
    // The last day itself is still blocked: with `VigHFMai` at 30 June, a change on 30 June gives
    // that day back and one on 1 July gives nothing. Only the row in force on the date is looked
    // at, and an empty `VigHFMai` blocks nothing.
    const Date lastDay = rowInForce(ctx, {FECHAP::Cod_lista(list), FECHAP::Cod_prod(product)}, FECHAP::Fecha_prec, date,
                                    {FECHAP::VigHFMai})[FECHAP::VigHFMai];
    return !lastDay.isEmpty() && date <= lastDay ? std::optional(lastDay) : std::nullopt;
}

} // namespace telvoran
