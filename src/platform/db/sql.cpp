/*
 * Builds the pieces of a statement whose values are bound apart from its text. The modifiers each
 * change one field of a copy, so they can be chained in any order and a shared base statement
 * stays as it was. The list functions write only column names and "?" marks. The last two
 * functions rewrite accented values for a second lookup, and give nothing where that lookup would
 * repeat the first.
 */
#include "platform/db/sql.h"

#include "platform/values/text.h"

#include <algorithm>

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

// The values themselves are left out, so they must be bound in this same order. With ", " as
// separator, two columns give "a = ?, b = ?".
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

std::optional<Value> textApart(const ColumnInfo& column, const Value& value)
{
    const auto* text = std::get_if<QString>(&value);
    if (column.type != ColumnType::Text || text == nullptr)
        return std::nullopt;
    // The padding goes first and is counted anew below, since the form apart has more code points:
    // "José" at width 6 has 4 and two blanks, and apart it has 5 and one blank.
    const QString held = trimRight(*text);
    // Below the first accented capital no character has another form.
    if (std::ranges::all_of(held, [](QChar c) { return c < u'\u00c0'; }))
        return std::nullopt;
    const QString apart = decomposed(held);
    if (apart == held)
        return std::nullopt;
    // A form apart can be longer than the column. It is then left whole, and the maximum keeps the
    // count of blanks from going negative.
    return apart + blanks(std::max<qsizetype>(column.width - codePointCount(apart), 0));
}

std::optional<ColumnValues> writtenApart(const ColumnValues& values)
{
    // One text with another form is enough to return the whole list, in its order and with the
    // other values unchanged.
    ColumnValues apart = values;
    bool hasOtherForm = false;
    for (ColumnValue& each : apart) {
        if (auto other = textApart(each.column, each.value)) {
            each.value = std::move(*other);
            hasOtherForm = true;
        }
    }
    return hasOtherForm ? std::optional(std::move(apart)) : std::nullopt;
}

} // namespace telvoran
