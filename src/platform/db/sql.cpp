#include "platform/db/sql.h"

namespace telvoran {

Sql Sql::limit(int rows) const
{
    Sql sql = *this;
    sql.rowLimit = rows;
    return sql;
}

Sql Sql::forUpdateOf(const Columns& columns) const
{
    Sql sql = *this;
    sql.lockedColumns = columnList(columns);
    return sql;
}

Sql Sql::onLock(OnLock policy) const
{
    Sql sql = *this;
    sql.lockPolicy = policy;
    return sql;
}

Sql Sql::plannedOnce() const
{
    Sql sql = *this;
    sql.onePlan = true;
    return sql;
}

QString columnList(const Columns& columns)
{
    QString list;
    for (const ColumnInfo& column : columns)
        list.append(QLatin1String(list.isEmpty() ? "" : ", ")).append(QLatin1String(column.name));
    return list;
}

QString equalities(const ColumnValues& values, const QString& separator)
{
    QString terms;
    for (const ColumnValue& value : values) {
        if (!terms.isEmpty())
            terms += separator;
        terms.append(QLatin1String(value.column.name)).append(QLatin1String(" = ?"));
    }
    return terms;
}

} // namespace telvoran
