#pragma once

#include "platform/db/row.h"
#include "platform/db/sql.h"

#include <functional>

namespace telvoran {

/// One term of a WHERE clause with the values bound to it. The empty one lets every row through.
///
/// Where SQL cannot say exactly what is meant, as of texts read as characters, the term lets through
/// every row that may hold, and `holds` tells each row that came whether it does, from the columns of `reads`.
struct Condition {
    QString text;
    Parameters parameters{};
    std::function<bool(const Row&)> holds{};
    Columns reads{};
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
/// From a typed value on, in the column's order. A text is compared as a text of the column's width, both
/// read as characters: composed, whatever form each character was stored in.
Condition fromTyped(const ColumnInfo& column, const Value& typed);
/// 0 stands for any value.
Condition equalUnlessZero(const ColumnInfo& column, const Value& value);

/// The texts that begin with a typed one, in which "%" and "_" are wildcards, both read as characters
/// (see `matchesLike`). One that fills the column matches only itself, and none matches NULL.
Condition startingWith(const ColumnInfo& column, const Value& typed);

/// Bounds that every text of `startingWith` lies within, so that an index on the column is read
/// only where the matches are.
Condition rangeOfPrefix(const ColumnInfo& column, const Value& typed);

/// The rule of SQL's LIKE, for a text already fetched, by characters as a reader reads them: one stored
/// with its accents apart, with its accents in another order or with a sign that has another form of the
/// same character (the Angstrom sign for Å) matches as composed, and "_" stands for one character however
/// many codes it takes. Capitals and small letters differ.
bool matchesLike(const QString& text, const QString& pattern);

} // namespace telvoran
