#include "platform/db/sql.h"

#include <QStringList>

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

QString columnList(const Columns& columns)
{
    QStringList names;
    for (const ColumnInfo& column : columns)
        names << QLatin1String(column.name);
    return names.join(u", ");
}

QString equalities(const ColumnValues& values, const QString& separator)
{
    QStringList terms;
    for (const ColumnValue& value : values)
        terms << QLatin1String(value.column.name) + QStringLiteral(" = ?");
    return terms.join(separator);
}

} // namespace telvoran
