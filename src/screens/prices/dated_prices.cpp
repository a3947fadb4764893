/*
 * Builds the dated-price grid that a screen places below its product level. One hook turns a
 * negative price into a net one before the write, and another fixes the price in force after a
 * write or delete.
 */
#include "screens/prices/dated_prices.h"

#include "prices/current_price.h"
#include "rates/vat.h"
#include "tables/prices.h"

namespace telvoran {

namespace {

bool takeOutVat(ScreenRecord& row)
{
    if (const Decimal typed = row[FECHAP::Precio_lis]; typed < 0)
        row.set(FECHAP::Precio_lis(pcalciva(row.context(), typed, row[PRODPR::Pcod_iva], row[FECHAP::Fecha_prec])));
    // Zero and positive prices pass unchanged, and no row is refused here.
    return true;
}

} // namespace

LevelDefinition datedPricesGrid(const Column<int>& list)
{
    const auto fixPriceInForce = [list](ScreenRecord& row) {
        pfixpriz(row.context(), row[list], row[PRODPR::Cod_prod]);
    };
    return {.kind = LevelDefinition::Kind::Grid,
            .table = FECHAP::table,
            .fields = {ScreenField(FECHAP::Fecha_prec, " Vigencia "), ScreenField(FECHAP::Precio_lis, " Precio ")},
            .beforeWrite = takeOutVat,
            .afterWrite = fixPriceInForce,
            .afterDelete = fixPriceInForce};
}

} // namespace telvoran
