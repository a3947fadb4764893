/*
 * Converts between cursors and dBASE tables with shapelib, whose file access is redirected to byte
 * arrays in memory. Reading takes the file's bytes, opens them as a table and copies its records
 * into a cursor. Writing makes a new table in an empty array, or changes a copy of the bytes read,
 * and both ways end in writeChanges, which adds the new fields and then writes the cells that
 * differ. The table must be closed before its array is used, because the library may still hold a
 * record or the header until then.
 */
#include "library/reports/dbase.h"

#include "library/code_pages.h"
#include "platform/os/files.h"
#include "platform/values/text.h"

#include <QFile>
#include <QFileInfo>

#include <shapefil.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace telvoran {

namespace {

constexpr int longestName = 10;
constexpr int widestField = 254;
/// Code page 850, which is also what a reader assumes that does not look at this mark.
constexpr const char* dosCodePage = "LDID/2";

using TableFile = std::unique_ptr<DBFInfo, decltype(&DBFClose)>;

/// The library reads and writes a table through these hooks, here in memory: a table is made or changed
/// whole before a byte of it goes to a file, and a file that cannot take it keeps what it had.
namespace memory {

// One open handle: a position of its own over an array that belongs to the caller and must outlive
// it.
struct File {
    QByteArray& bytes;
    qsizetype at = 0;
};

constexpr QByteArrayView prefix = "memory:";

/// The library adds its extensions to the name, which carries the place of the bytes.
QByteArray nameOf(QByteArray& bytes)
{
    return prefix.toByteArray() + QByteArray::number(reinterpret_cast<quintptr>(&bytes));
}

SAFile open(const char* name, const char* access)
{
    const QByteArrayView given(name);
    // A table of ours has no file of its code page beside it.
    if (!given.startsWith(prefix) || !given.endsWith(".dbf"))
        return nullptr;
    // "memory:1234.dbf" loses its prefix and the 4 characters of its extension, and 1234 is read
    // back as the address that nameOf wrote.
    const QByteArrayView place = given.sliced(prefix.size()).chopped(4);
    auto& bytes = *reinterpret_cast<QByteArray*>(place.toULongLong()); // NOLINT(performance-no-int-to-ptr)
    // As with a real file, "w" starts from nothing, while "rb" and "rb+" find the bytes as they
    // are.
    if (QByteArrayView(access).contains('w'))
        bytes.clear();
    return reinterpret_cast<SAFile>(new File{bytes});
}

File& fileOf(SAFile file)
{
    return *reinterpret_cast<File*>(file);
}

// Follows fread: only whole items are copied and counted. With 10 bytes left, a request for 3
// items of 4 bytes gives 2 and moves the position by 8.
SAOffset read(void* to, SAOffset size, SAOffset count, SAFile handle)
{
    File& file = fileOf(handle);
    // A seek may have gone past the end, and the negative difference must become 0 before the cast
    // to the library's offset type, or it could pass for a huge amount.
    const auto available = static_cast<SAOffset>(std::max<qsizetype>(file.bytes.size() - file.at, 0));
    const SAOffset items = size == 0 ? 0 : std::min(count, available / size);
    if (items > 0) {
        std::memcpy(to, file.bytes.constData() + file.at, items * size);
        file.at += static_cast<qsizetype>(items * size);
    }
    return items;
}

SAOffset write(void* from, SAOffset size, SAOffset count, SAFile handle)
{
    File& file = fileOf(handle);
    const auto length = static_cast<qsizetype>(size * count);
    // The array grows to take the write, and a gap left by a seek past the end is filled with
    // zeros.
    if (file.bytes.size() < file.at + length)
        file.bytes.resize(file.at + length, '\0');
    std::memcpy(file.bytes.data() + file.at, from, length);
    file.at += length;
    return count;
}

SAOffset seek(SAFile handle, SAOffset offset, int whence)
{
    File& file = fileOf(handle);
    const qsizetype base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.bytes.size() : 0;
    // No limit is applied here: read gives nothing beyond the end, and write extends the array.
    file.at = base + static_cast<qsizetype>(offset);
    return 0;
}

SAOffset tell(SAFile handle)
{
    return static_cast<SAOffset>(fileOf(handle).at);
}

int flush(SAFile)
{
    return 0;
}

int close(SAFile handle)
{
    // Frees the handle only; the bytes stay with the caller, who wants them after the close.
    delete &fileOf(handle);
    return 0;
}

int remove(const char*)
{
    // Success without touching the disk, since the names given to these hooks stand for no file.
    return 0;
}

void ignore(const char*) {}

SAHooks hooks()
{
    SAHooks hooks;
    // The defaults come first, so that a hook not replaced below still holds a usable function and
    // not an uninitialised pointer.
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = open;
    hooks.FRead = read;
    hooks.FWrite = write;
    hooks.FSeek = seek;
    hooks.FTell = tell;
    hooks.FFlush = flush;
    hooks.FClose = close;
    hooks.Remove = remove;
    hooks.Error = ignore;
    return hooks;
}

} // namespace memory

/// The table that the bytes hold, to be read or, with "rb+", changed.
TableFile openTable(QByteArray& bytes, const char* mode)
{
    SAHooks hooks = memory::hooks();
    // The library copies the hooks into its handle, so the local ones can go. The array cannot:
    // the name holds its address. When the opening fails the pointer is null and DBFClose is not
    // called.
    return {DBFOpenLL((memory::nameOf(bytes) + ".dbf").constData(), mode, &hooks), DBFClose};
}

/// A new table in the bytes.
TableFile createTable(QByteArray& bytes)
{
    SAHooks hooks = memory::hooks();
    return {DBFCreateLL((memory::nameOf(bytes) + ".dbf").constData(), dosCodePage, &hooks), DBFClose};
}

QString fileOfTable(const QString& path)
{
    // The resolved path serves only to look for an extension; the name returned is the caller's
    // own, so "clientes" becomes "clientes.dbf" and "clientes.old" stays.
    return QFileInfo(realPath(path)).suffix().isEmpty() ? path + ".dbf" : path;
}

/// How the names and texts of a table are written, by the code page that its header declares.
struct CodePage {
    QByteArray (*encode)(const QString&);
    QString (*decode)(const QByteArray&);
};

CodePage codePageOf(DBFHandle table)
{
    const QByteArray mark = DBFGetCodePage(table);
    if (mark == "LDID/1")
        return {toDos437, fromDos437};
    if (mark == dosCodePage)
        return {toDos850, fromDos850};
    // Any other mark is taken as Windows 1252, and so is a missing one, which arrives as a null
    // pointer and makes an empty array.
    return {toWindows1252, fromWindows1252};
}

CursorField fieldAt(DBFHandle table, int place)
{
    std::array<char, XBASE_FLDNAME_LEN_READ + 1> name{};
    CursorField field;
    DBFGetFieldInfo(table, place, name.data(), &field.width, &field.decimals);
    field.name = codePageOf(table).decode(name.data());
    const char type = DBFGetNativeFieldType(table, place);
    // Types with no case here, memos among them, are read as the text of their cell.
    field.type = type == 'N' || type == 'F' ? TypeLetter::Number
                 : type == 'D'              ? TypeLetter::Date
                 : type == 'L'              ? TypeLetter::Logical
                                            : TypeLetter::Text;
    return field;
}

AnyValue valueOfCell(const QString& cell, TypeLetter type)
{
    // Eight digits without separators, as the format keeps dates; a blank cell gives an invalid
    // QDate.
    if (type == TypeLetter::Date)
        return Date(QDate::fromString(cell, u"yyyyMMdd"));
    // Only T and Y, in either case, are true; F, N, "?" and a blank are false.
    if (type == TypeLetter::Logical)
        return !cell.isEmpty() && QStringView(u"TtYy").contains(cell.front());
    return xcast(cell, type);
}

QString cellOf(const AnyValue& value, const CursorField& field, int width)
{
    if (const auto* date = std::get_if<Date>(&value))
        return date->isEmpty() ? QString() : date->toCompact();
    // Formatted to the width of the table's column, which need not be that of the cursor's field.
    if (const auto* number = std::get_if<Decimal>(&value))
        return formatNumber(*number, width, field.decimals);
    return plainText(value, field);
}

bool addField(DBFHandle table, const CursorField& field)
{
    // Cut in the code page, where every character is a byte of the name.
    const QByteArray whole = codePageOf(table).encode(field.name);
    QByteArray name = whole.left(longestName);
    // Names that differ only after the tenth character would collide. After DESCRIPCIONUNO is cut
    // to DESCRIPCIO, DESCRIPCIONDOS becomes DESCRIPCI2; from the tenth copy on, the number takes
    // two places.
    for (int copy = 2; DBFGetFieldIndex(table, name.constData()) >= 0; ++copy)
        name = whole.left(longestName - QByteArray::number(copy).size()) + QByteArray::number(copy);

    const TypeLetter type = field.type == TypeLetter::DateTime ? TypeLetter::Text : field.type;
    // A text of 300 is given 254 and a width of 0 becomes 1. A date-time, now a text, keeps the
    // width of its written form because plainWidth still sees the original type.
    const int width = type == TypeLetter::Date ? 8 : std::clamp(plainWidth(field), 1, widestField);
    return DBFAddNativeFieldType(table, name.constData(), static_cast<char>(type), width, field.decimals) >= 0;
}

bool writeCell(DBFHandle table, std::size_t row, std::size_t place, const AnyValue& value, const CursorField& field)
{
    // The width comes from the table because addField may have given the column another one than
    // the field's. The bytes must fill it exactly: "SI" in a width of 5 is written with three
    // blanks after it.
    const int width = fieldAt(table, static_cast<int>(place)).width;
    // Cut in the code page, where every character is a byte of the field.
    QByteArray bytes = codePageOf(table).encode(cellOf(value, field, width)).leftJustified(width, ' ', true);
    return DBFWriteAttributeDirectly(table, static_cast<int>(row), static_cast<int>(place), bytes.data()) != 0;
}

/// The header's date of the last update, which the library would otherwise leave at its own default.
void markUpdated(DBFHandle table, Date written)
{
    constexpr int firstYear = 1900;
    // The library counts years from 1900, so 2024 is passed as 124.
    DBFSetLastModifiedDate(table, written.year() - firstYear, written.month(), written.day());
}

/// Nothing when all was written.
std::optional<TableFailure> writeChanges(DBFHandle table, const Cursor& before, const std::vector<CursorField>& fields,
                                         const std::vector<Cursor::Record>& records)
{
    // The fields of `before` must be the first ones of `fields`, in the same order, since only
    // those after them are added. An empty `before`, as for a new table, adds every field and
    // writes every cell.
    const auto known = static_cast<std::ptrdiff_t>(before.fields().size());
    // The library refuses a field only where the format's record would grow too long.
    if (!std::all_of(fields.begin() + known, fields.end(),
                     [table](const auto& field) { return addField(table, field); }))
        return TableFailure::DoesNotFit;

    const auto& old = before.storedRecords();
    for (std::size_t row = 0; row < records.size(); ++row) {
        for (std::size_t place = 0; place < fields.size(); ++place) {
            // A cell is kept only if its row and field existed and its value is equal, so its
            // bytes stay exactly as they were. The row number is also the record's number in the
            // file, which holds only if no deleted record was left out on reading.
            const bool isKept = row < old.size() && place < old[row].size() && old[row][place] == records[row][place];
            if (!isKept && !writeCell(table, row, place, records[row][place], fields[place]))
                return TableFailure::NotWritten;
        }
    }
    return std::nullopt;
}

/// The table that the bytes hold, at its first record.
std::optional<Cursor> tableIn(QByteArray bytes, DeletedRecords deleted)
{
    const TableFile table = openTable(bytes, "rb");
    if (!table)
        return std::nullopt;

    Cursor cursor;
    for (int place = 0; place < DBFGetFieldCount(table.get()); ++place)
        cursor.addField(fieldAt(table.get(), place));
    const auto decode = codePageOf(table.get()).decode;
    for (int row = 0; row < DBFGetRecordCount(table.get()); ++row) {
        if (deleted == DeletedRecords::Skip && DBFIsRecordDeleted(table.get(), row))
            continue;
        // Cut from the raw record, because the library's own readers drop a text's leading blanks.
        const char* raw = DBFReadTuple(table.get(), row);
        if (!raw)
            return std::nullopt;
        Cursor::Record record;
        for (const CursorField& field : cursor.fields()) {
            // The size of the record so far is the place of the next field. The offsets count from
            // the start of the raw record, whose first byte is the deletion mark.
            const char* cell = raw + table->panFieldOffset[record.size()];
            // A cell has no terminator of its own, so the length is limited to the field's width,
            // and it ends earlier at a zero byte.
            const QByteArray cellBytes(cell, static_cast<qsizetype>(qstrnlen(cell, field.width)));
            record.push_back(valueOfCell(decode(cellBytes), field.type));
        }
        cursor.xappe(record);
    }
    // Each append made its record the current one, so without this the cursor would stand at the
    // last.
    cursor.xgoTop();
    return cursor;
}

} // namespace

std::variant<Cursor, InPlaceRefusal> readTableFile(const QString& path, DateTime now, DeletedRecords deleted)
{
    const auto bytes = readBetweenChanges(fileOfTable(path), now);
    if (const auto* refusal = std::get_if<InPlaceRefusal>(&bytes))
        return *refusal;
    auto table = tableIn(std::get<QByteArray>(bytes), deleted);
    if (!table)
        return InPlaceRefusal::Unreadable;
    return std::move(*table);
}

QString refusalText(InPlaceRefusal refusal)
{
    switch (refusal) {
    case InPlaceRefusal::Absent:
        return ": no existe";
    case InPlaceRefusal::Locked:
        return ": está en uso";
    case InPlaceRefusal::NotAllowed:
        return ": no hay permiso para leerla";
    case InPlaceRefusal::Unreadable:
        return ": no se la pudo leer como tabla";
    case InPlaceRefusal::ForeignJournal:
        return ": el diario de un cambio que no terminó es de otro usuario; ábrala ese usuario o el dueño de la tabla";
    case InPlaceRefusal::JournalUnreadable:
        return ": no se pudo leer el diario de un cambio que no terminó";
    case InPlaceRefusal::CutJournal:
        return ": el diario de un cambio que no terminó no se puede leer entero y la tabla quedó a medias; revísela y "
               "quite el diario";
    case InPlaceRefusal::NotPutBack:
        return ": un cambio que no terminó no se pudo deshacer; ábrala un usuario que pueda escribir en ella";
    case InPlaceRefusal::NoMemory:
        return ": no hay memoria para leerla con el diario de un cambio que no terminó";
    }
    return {};
}

std::variant<QByteArray, TableFailure> tableFileBytes(const Cursor& cursor, Date written)
{
    // Tested first, because writeCell cuts whatever exceeds its column and a number would lose
    // digits without any error.
    if (!numbersFitTheirFields(cursor))
        return TableFailure::DoesNotFit;
    QByteArray bytes;
    // Declared after the array, so that on an early return the table is closed while its bytes
    // still exist.
    TableFile table = createTable(bytes);
    if (!table)
        return TableFailure::NotWritten;
    markUpdated(table.get(), written);
    // Records go in the cursor's current order, whereas an update has to use the stored order to
    // match the rows of the file.
    if (const auto failure = writeChanges(table.get(), Cursor(), cursor.fields(), cursor.records()))
        return *failure;
    // Closing writes out what the library still holds, so the bytes are complete only after this
    // line.
    table.reset();
    return bytes;
}

std::variant<TableInPlace, InPlaceRefusal> openTableFile(const QString& path, DateTime now)
{
    auto opened = FileInPlace::open(fileOfTable(path), now);
    if (auto* refusal = std::get_if<InPlaceRefusal>(&opened))
        return *refusal;
    auto& file = std::get<FileInPlace>(opened);
    // Deleted records are kept so that each place in the cursor is the same row in the file, which
    // updateTableFile relies on.
    auto table = tableIn(file.bytes(), DeletedRecords::Keep);
    if (!table)
        return InPlaceRefusal::Unreadable;
    return TableInPlace{std::move(file), std::move(*table)};
}

std::optional<TableNotUpdated> updateTableFile(TableInPlace& table, const Cursor& now, Date written)
{
    const Cursor& asRead = table.asRead;
    // Comparing the number of fields is enough for a cursor that began as a copy of `asRead`,
    // because fields can be added but not removed or renamed.
    if (asRead.fields().size() == now.fields().size() && asRead.storedRecords() == now.storedRecords())
        return std::nullopt;
    if (!numbersFitTheirFields(now))
        return TableNotUpdated{TableFailure::DoesNotFit};
    // The changes are made in a copy, so a failure on the way leaves both the file and the bytes
    // held for it alone.
    QByteArray bytes = table.file.bytes();
    TableFile changed = openTable(bytes, "rb+");
    if (!changed)
        return TableNotUpdated{TableFailure::NotWritten};
    markUpdated(changed.get(), written);
    if (const auto failure = writeChanges(changed.get(), asRead, now.fields(), now.storedRecords()))
        return TableNotUpdated{*failure};
    changed.reset();
    if (const auto why = table.file.change(bytes))
        return TableNotUpdated{TableFailure::NotWritten, *why};
    // The next update is compared with what the file now holds. After a failure `asRead` stays, so
    // another attempt finds the same differences again.
    table.asRead = now;
    return std::nullopt;
}

} // namespace telvoran
