#pragma once

#include "library/reports/cursor.h"

#include <variant>

// dBASE table files.

namespace telvoran {

enum class DeletedRecords { Skip, Keep };

/// A table file as a cursor, at its first record; a name without extension gets ".dbf". Nothing
/// when it cannot be read.
std::optional<Cursor> readTableFile(const QString& path, DeletedRecords deleted = DeletedRecords::Skip);

/// Why no file was made: a limit of the format was passed, or the file could not be written.
enum class TableFailure { DoesNotFit, NotWritten };

/// A cursor as a table file, last updated on the day it is written. Names are cut to 10 characters and
/// texts to 254; a date-time becomes text. It does not fit when a number is wider than its field or
/// the fields make too long a record.
std::variant<QByteArray, TableFailure> tableFileBytes(const Cursor& cursor, Date written);

/// Writes into a table file what a cursor has changed and gained since it was read, with all its
/// records, as `asRead`, and marks the file updated on that day. Everything else in the file stays
/// untouched, and all of it when a number is wider than its field or nothing has changed.
bool updateTableFile(const QString& path, const Cursor& asRead, const Cursor& now, Date written);

} // namespace telvoran
