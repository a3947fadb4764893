#pragma once

#include "platform/db/sql.h"

namespace telvoran {

/// One term of a WHERE clause with the values bound to it. The empty one lets every row through.
struct Condition {
    QString text;
    Parameters parameters{};
};

/// Both at once.
Condition operator&&(Condition first, const Condition& second);

/// "TABLE.column"
QString qualified(const ColumnInfo& column);

/// The column against a value, by an operator of SQL: `compared(MAPA::MapaTipo, "<>", "S")`.
Condition compared(const ColumnInfo& column, const char* comparison, const Value& value);
Condition atLeast(const ColumnInfo& column, const Value& value);
/// Texts are compared composed, and also as an earlier version stored them with their accents apart.
Condition equalTo(const ColumnInfo& column, const Value& value);
/// From a typed value on, in the column's order, as `equalTo` compares it.
Condition fromTyped(const ColumnInfo& column, const Value& typed);
/// 0 stands for any value.
Condition equalUnlessZero(const ColumnInfo& column, const Value& value);

/// The texts that begin with a typed one, in which "%" and "_" are wildcards. One that fills the
/// column matches only itself, and none matches NULL.
Condition startingWith(const ColumnInfo& column, const Value& typed);

/// Bounds that every text of `startingWith` lies within, so that an index on the column is read
/// only where the matches are.
Condition rangeOfPrefix(const ColumnInfo& column, const Value& typed);

/// The rule of SQL's LIKE, for a text already fetched, both composed. Capitals and small letters differ.
bool matchesLike(const QString& text, const QString& pattern);

} // namespace telvoran
