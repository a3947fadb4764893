#pragma once

#include "library/reports/cursor.h"
#include "platform/os/file_in_place.h"
#include "platform/os/files.h"

#include <variant>

// dBASE table files.

namespace telvoran {

enum class DeletedRecords { Skip, Keep };

/// A table file as a cursor, at its first record; a name without extension gets ".dbf". It is read between
/// two changes (see `readBetweenChanges`): one of it that a kill stopped is settled first, and one under way
/// refuses it, as `openTableFile` does. Nothing also when it is not a table that can be read.
std::variant<Cursor, InPlaceRefusal> readTableFile(const QString& path, DateTime now,
                                                   DeletedRecords deleted = DeletedRecords::Skip);

/// Why a table could not be opened or read, to end a message to the operator: ": está en uso", by another
/// program or by another opening of this one.
QString refusalText(InPlaceRefusal refusal);

/// Why no file was made: a limit of the format was passed, or the file could not be written.
enum class TableFailure { DoesNotFit, NotWritten };

/// A cursor as a table file, last updated on the day it is written. Names are cut to 10 characters and
/// texts to 254, in the table's code page; a date-time becomes text. It does not fit when a number is
/// wider than its field or the fields make too long a record.
std::variant<QByteArray, TableFailure> tableFileBytes(const Cursor& cursor, Date written);

/// Why a table file kept what it had; `why` the file could not be written, `Other` where the system said
/// nothing that helps.
struct TableNotUpdated {
    TableFailure failure;
    WriteFailure why = WriteFailure::Other;
};

/// A table file opened exclusively, to be changed where it stands (see `FileInPlace`), with its records as
/// they were read, deleted ones too.
struct TableInPlace {
    FileInPlace file;
    Cursor asRead;
};

/// Nothing when the file is not there, another program has it locked, or it is not a table that can be read.
/// A stopped change of it is settled first.
std::variant<TableInPlace, InPlaceRefusal> openTableFile(const QString& path, DateTime now);

/// Writes into the table what a cursor has changed and gained since it was read, with all its records, and
/// marks the file updated on that day. Everything else in the file stays as it was, and only the bytes that
/// change are written: the file holds its old table or the new one, never part of both, and the old one when a
/// number is wider than its field, the file cannot take the new one, or nothing has changed.
std::optional<TableNotUpdated> updateTableFile(TableInPlace& table, const Cursor& now, Date written);

} // namespace telvoran
