#include "tables/products.h"

namespace telvoran {

Outcome insertProduct(Database& db, qint64 code, ColumnValues values, OnLock onLock)
{
    values.insert(values.begin(), PRODUC::Cod_prod(code));
    return db.insert(PRODUC::table, values, onLock);
}

} // namespace telvoran
