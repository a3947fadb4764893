/*
 * Finds the row whose start date is the latest on or before a given date, and picks the date by
 * which a document's rates are sought.
 */
#include "rates/in_force.h"

#include "tables/documents.h"

namespace telvoran {

Row rowInForce(Context& ctx, const ColumnValues& where, const Column<Date>& since, Date date, Columns columns)
{
    columns.push_back(since);
    const Sql query =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4 <= ? ORDER BY %4 DESC")
            .arg(columnList(columns), QLatin1String(since.tableName), equalities(where), QLatin1String(since.name));
    // The values must follow the placeholders: those of `where` first, the date last.
    Parameters parameters(where.begin(), where.end());
    parameters.emplace_back(date);
    return ctx.db.firstRemembered(query.limit(1), parameters);
}

Date rateDateOf(const Row& document)
{
    const Date affected = document[DOCUME::DocuAfcFch];
    return beginsWith(document[DOCUME::DocuTip], "N") && !affected.isEmpty() ? affected : document[DOCUME::DocuFchEmi];
}

} // namespace telvoran
