#include "tables/products.h"

#include "platform/db/database.h"

#include <stdexcept>

namespace telvoran {

Outcome insertProduct(Database& db, const ColumnValues& set)
{
    for (const ColumnValue& value : set) {
        if (std::string_view(value.column.tableName) != PRODUC::tableName)
            throw std::logic_error(std::string("A product has no column ") + value.column.name);
    }
    return db.insert(PRODUC::table, set, OnLock::Report);
}

} // namespace telvoran
