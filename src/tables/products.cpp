/*
 * Creates product rows through one insert, which refuses columns of other tables and puts the
 * product code first.
 */
#include "tables/products.h"

#include "platform/db/database.h"

#include <stdexcept>

namespace telvoran {

Outcome insertProduct(Database& db, qint64 code, ColumnValues values, OnLock onLock)
{
    // A column of another table throws before the insert instead of coming back as an Outcome.
    for (const ColumnValue& value : values) {
        if (std::string_view(value.column.tableName) != PRODUC::tableName)
            throw std::logic_error(std::string("A product has no column ") + value.column.name);
    }
    values.insert(values.begin(), PRODUC::Cod_prod(code));
    return db.insert(PRODUC::table, values, onLock);
}

Outcome insertProductRow(Database& db, const ColumnValues& values)
{
    // Stays 0 when no value is for Cod_prod; of several, the last wins.
    qint64 code = 0;
    ColumnValues set;
    for (const ColumnValue& value : values) {
        if (value.column == PRODUC::Cod_prod)
            code = std::get<Decimal>(value.value).toInteger();
        else
            set.push_back(value);
    }
    // The code is left out of set because insertProduct adds that column itself.
    return insertProduct(db, code, set);
}

} // namespace telvoran
