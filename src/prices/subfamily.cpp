/*
 * Reads columns of a product and its subfamily in one query. Each name carries its table, since
 * both tables have `Cod_famili` and `SFamCod`, and the columns asked for must belong to one of the
 * two.
 */
#include "prices/subfamily.h"

namespace telvoran {

Row productWithSubfamily(Context& ctx, qint64 product, const Columns& columns)
{
    QStringList names;
    for (const ColumnInfo& column : columns)
        names << QLatin1String(column.tableName) + u'.' + QLatin1String(column.name);
    return ctx.db.first("SELECT " + names.join(", ")
                            + " FROM PRODUC LEFT OUTER JOIN SUBFAM"
                              " ON SUBFAM.Cod_famili = PRODUC.Cod_famili AND SUBFAM.SFamCod = PRODUC.SFamCod"
                              " WHERE PRODUC.Cod_prod = ?",
                        {product});
}

} // namespace telvoran
