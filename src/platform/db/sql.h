#pragma once

#include "platform/db/status.h"
#include "platform/db/table.h"

#include <optional>
#include <vector>

namespace telvoran {

using Columns = std::vector<ColumnInfo>;
using ColumnValues = std::vector<ColumnValue>;

/// A value bound to a "?" of a statement.
struct Parameter {
    template <typename T>
        requires std::is_constructible_v<Value, const T&> Parameter(const T& plain) : value(plain) {}

        template <typename Code>
            requires std::is_enum_v<Code> Parameter(Code code) : value(Decimal(static_cast<qint64>(code))) {}

            Parameter(const ColumnValue& stored) : value(stored.value) {}

            Value value;
};

using Parameters = std::vector<Parameter>;

/// A statement in plain SQL, with what the dialects write differently kept beside its text.
///
/// Values are always bound, never written into the text. Add and multiply amounts in C++: SQLite
/// would do it in binary floating point.
struct Sql {
    Sql(const char* statement) : text(QString::fromUtf8(statement)) {}
    Sql(QString statement) : text(std::move(statement)) {}

    /// At most that many rows.
    [[nodiscard]] Sql limit(int rows) const;
    /// Locks the rows read until the next commit. Only for a query of one table.
    [[nodiscard]] Sql forUpdateOf(const Columns& columns) const;
    [[nodiscard]] Sql onLock(OnLock policy) const;
    /// Has the server plan it once, for any values, and keep that plan. For a statement whose best plan
    /// does not hang on its values, such as a walk along the index of its order: a server that weighs
    /// each run's values against its statistics may otherwise plan every run anew, which among many
    /// rows costs more than the run.
    [[nodiscard]] Sql plannedOnce() const;

    QString text;
    int rowLimit = 0;
    QString lockedColumns;
    OnLock lockPolicy = OnLock::Retry;
    bool onePlan = false;
};

/// "a, b, c"
QString columnList(const Columns& columns);

/// "a = ? AND b = ?"
QString equalities(const ColumnValues& values, const QString& separator = QStringLiteral(" AND "));

/// A text column's value with each accent apart from its letter, padded to the column's width: the form in which
/// an earlier version stored a text that was pasted so. Nothing for any other value, and for a text that has no
/// such form, as plain letters and digits have none.
std::optional<Value> textApart(const ColumnInfo& column, const Value& value);

/// The same values with each text in its form apart, for a lookup that found no row by the composed texts to
/// look again; nothing when no text has such a form.
std::optional<ColumnValues> writtenApart(const ColumnValues& values);

} // namespace telvoran
