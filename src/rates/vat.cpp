/*
 * Reads VAT rates in force at a date and sorts tax codes into classes by how their description
 * starts. The rates come through ratesInForce, and the codes in ascending order through taxCodes,
 * so in both loaders a later code replaces an earlier one of its class. pcargar takes a class's
 * rate from IvaPor, pcargar2 from IvaPct2.
 */
#include "rates/vat.h"

#include "platform/values/text.h"
#include "rates/in_force.h"
#include "tables/taxes.h"

namespace telvoran {

namespace {

constexpr auto basicMark = "BASIC";
constexpr auto minimumMark = "MINIM";
constexpr auto exemptMark = "EXENT";

Rows taxCodes(Context& ctx)
{
    return ctx.db.allRemembered("SELECT Cod_iva, Des_res_iv FROM IVAS ORDER BY Cod_iva");
}

bool isMarked(const Row& taxCode, const char* mark)
{
    return beginsWith(taxCode[IVAS::Des_res_iv], mark);
}

Row ratesInForce(Context& ctx, int code, Date date)
{
    return rowInForce(ctx, {IVAHIS::Cod_iva(code)}, IVAHIS::IvaFchVig, date,
                      {IVAHIS::IvaPor, IVAHIS::IvaPct1, IVAHIS::IvaPct2});
}

Decimal accountOf(Context& ctx, int code, const char* item)
{
    return ctx.db.find({IVAS2::Cod_iva(code), IVAS2::ItemIVA(item)}, {IVAS2::Cod_imputa})[IVAS2::Cod_imputa];
}

// The pointer leads into the caller's classes, so that pcargar can overwrite the entry in place; a
// code with no mark gives null.
VatClass* classOf(const Row& taxCode, VatClasses& classes)
{
    if (isMarked(taxCode, basicMark))
        return &classes.basic;
    if (isMarked(taxCode, minimumMark))
        return &classes.minimum;
    return isMarked(taxCode, exemptMark) ? &classes.exempt : nullptr;
}

} // namespace

Decimal pgetiva(Context& ctx, int code, Date date, Date otherDate)
{
    return ratesInForce(ctx, code, otherDate.isEmpty() ? date : otherDate)[IVAHIS::IvaPor];
}

Decimal pcalciva(Context& ctx, const Decimal& price, int code, Date date)
{
    // At 22 percent, -122 gives 122 / 1.22 = 100. With no rate in force the division is by 1.
    return price.abs() / (1 + pgetiva(ctx, code, date) / 100);
}

VatClasses pcargar(Context& ctx, Date date, VatClasses previous)
{
    for (const Row& taxCode : taxCodes(ctx)) {
        VatClass* const vatClass = classOf(taxCode, previous);
        if (!vatClass)
            continue;
        const int code = taxCode[IVAS::Cod_iva];
        // A code with no rates yet leaves the class as a lower code or `previous` set it.
        if (const Row rates = ratesInForce(ctx, code, date))
            *vatClass = {code, rates[IVAHIS::IvaPor]};
    }
    return previous;
}

VatTable pcargar2(Context& ctx, Date date)
{
    VatTable table;
    for (const Row& taxCode : taxCodes(ctx)) {
        const int code = taxCode[IVAS::Cod_iva];
        if (code < 1 || code > highestTaxCode)
            continue;
        // Unlike in pcargar, a code without rates is kept, with its accounts and zero rates.
        const Row rates = ratesInForce(ctx, code, date);
        table.codes[code] = {
            .salesAccount = accountOf(ctx, code, "IV"),
            .purchasesAccount = accountOf(ctx, code, "IC"),
            .totalRate = rates[IVAHIS::IvaPor],
            .furtherRate = rates[IVAHIS::IvaPct1],
            .rate = rates[IVAHIS::IvaPct2],
        };
        if (isMarked(taxCode, basicMark))
            table.basicRate = rates[IVAHIS::IvaPct2];
        if (isMarked(taxCode, minimumMark))
            table.minimumRate = rates[IVAHIS::IvaPct2];
    }
    return table;
}

} // namespace telvoran
