#include "screens/families/family_procedures.h"

#include "tables/products.h"

namespace telvoran {

Decimal ptraimpc(Context&, int)
{
    // No table of the installation holds a default imputation by selector.
    return Decimal(0);
}

void pimpupr(Context&, int, int, const Decimal&, const Decimal&)
{
    // The price-list rows of the subfamily's products keep the sales account that they have.
}

QString pgetdepr(Context& ctx, qint64 product)
{
    return ctx.db.find({PRODUC::Cod_prod(product)}, {PRODUC::Des_prod})[PRODUC::Des_prod];
}

} // namespace telvoran
