#include "library/reports/dbase.h"

#include "library/code_pages.h"
#include "platform/os/files.h"
#include "platform/values/text.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <shapefil.h>

#include <algorithm>
#include <memory>

namespace telvoran {

namespace {

constexpr int longestName = 10;
constexpr int widestField = 254;
/// Code page 850, which is also what a reader assumes that does not look at this mark.
constexpr const char* dosCodePage = "LDID/2";

using TableFile = std::unique_ptr<DBFInfo, decltype(&DBFClose)>;

TableFile openTable(const QString& path, const char* mode)
{
    const QString file = QFileInfo(realPath(path)).suffix().isEmpty() ? path + ".dbf" : path;
    return {DBFOpen(QFile::encodeName(realPath(file)).constData(), mode), DBFClose};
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
    return {toWindows1252, fromWindows1252};
}

CursorField fieldAt(DBFHandle table, int place)
{
    std::array<char, XBASE_FLDNAME_LEN_READ + 1> name{};
    CursorField field;
    DBFGetFieldInfo(table, place, name.data(), &field.width, &field.decimals);
    field.name = codePageOf(table).decode(name.data());
    const char type = DBFGetNativeFieldType(table, place);
    field.type = type == 'N' || type == 'F' ? TypeLetter::Number
                 : type == 'D'              ? TypeLetter::Date
                 : type == 'L'              ? TypeLetter::Logical
                                            : TypeLetter::Text;
    return field;
}

AnyValue valueOfCell(const QString& cell, TypeLetter type)
{
    if (type == TypeLetter::Date)
        return Date(QDate::fromString(cell, u"yyyyMMdd"));
    if (type == TypeLetter::Logical)
        return !cell.isEmpty() && QStringView(u"TtYy").contains(cell.front());
    return xcast(cell, type);
}

QString cellOf(const AnyValue& value, const CursorField& field, int width)
{
    if (const auto* date = std::get_if<Date>(&value))
        return date->isEmpty() ? QString() : date->toCompact();
    if (const auto* number = std::get_if<Decimal>(&value))
        return formatNumber(*number, width, field.decimals);
    return plainText(value, field);
}

bool addField(DBFHandle table, const CursorField& field)
{
    const auto encode = codePageOf(table).encode;
    QString name = field.name.left(longestName);
    for (int copy = 2; DBFGetFieldIndex(table, encode(name).constData()) >= 0; ++copy)
        name = field.name.left(longestName - QString::number(copy).size()) + QString::number(copy);

    const TypeLetter type = field.type == TypeLetter::DateTime ? TypeLetter::Text : field.type;
    const int width = type == TypeLetter::Date ? 8 : std::clamp(plainWidth(field), 1, widestField);
    return DBFAddNativeFieldType(table, encode(name).constData(), static_cast<char>(type), width, field.decimals) >= 0;
}

bool writeCell(DBFHandle table, std::size_t row, std::size_t place, const AnyValue& value, const CursorField& field)
{
    const int width = fieldAt(table, static_cast<int>(place)).width;
    // Cut in the code page, where every character is a byte of the field.
    QByteArray bytes = codePageOf(table).encode(cellOf(value, field, width)).leftJustified(width, ' ', true);
    return DBFWriteAttributeDirectly(table, static_cast<int>(row), static_cast<int>(place), bytes.data()) != 0;
}

/// The header's date of the last update, which the library would otherwise leave at its own default.
void markUpdated(DBFHandle table, Date written)
{
    constexpr int firstYear = 1900;
    DBFSetLastModifiedDate(table, written.year() - firstYear, written.month(), written.day());
}

/// Nothing when all was written.
std::optional<TableFailure> writeChanges(DBFHandle table, const Cursor& before, const std::vector<CursorField>& fields,
                                         const std::vector<Cursor::Record>& records)
{
    const auto known = static_cast<std::ptrdiff_t>(before.fields().size());
    // The library refuses a field only where the format's record would grow too long.
    if (!std::all_of(fields.begin() + known, fields.end(),
                     [table](const auto& field) { return addField(table, field); }))
        return TableFailure::DoesNotFit;

    const auto& old = before.storedRecords();
    for (std::size_t row = 0; row < records.size(); ++row) {
        for (std::size_t place = 0; place < fields.size(); ++place) {
            const bool isKept = row < old.size() && place < old[row].size() && old[row][place] == records[row][place];
            if (!isKept && !writeCell(table, row, place, records[row][place], fields[place]))
                return TableFailure::NotWritten;
        }
    }
    return std::nullopt;
}

/// The library writes its header only as it closes the file, and says nothing when that fails: a
/// table is whole when its header counts every record and the file holds them.
bool isWhole(const QByteArray& bytes, std::size_t records)
{
    constexpr qsizetype headerStart = 32;
    if (bytes.size() < headerStart)
        return false;
    const auto number = [&bytes](qsizetype at, int size) {
        quint32 value = 0;
        for (int place = size - 1; place >= 0; --place)
            value = value << 8 | static_cast<quint8>(bytes[at + place]);
        return static_cast<qsizetype>(value);
    };
    const qsizetype count = number(4, 4);
    return count == static_cast<qsizetype>(records) && bytes.size() >= number(8, 2) + count * number(10, 2);
}

} // namespace

std::optional<Cursor> readTableFile(const QString& path, DeletedRecords deleted)
{
    const TableFile table = openTable(path, "rb");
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
            const char* cell = raw + table->panFieldOffset[record.size()];
            const QByteArray bytes(cell, static_cast<qsizetype>(qstrnlen(cell, field.width)));
            record.push_back(valueOfCell(decode(bytes), field.type));
        }
        cursor.xappe(record);
    }
    cursor.xgoTop();
    return cursor;
}

std::variant<QByteArray, TableFailure> tableFileBytes(const Cursor& cursor, Date written)
{
    if (!numbersFitTheirFields(cursor))
        return TableFailure::DoesNotFit;
    const QTemporaryDir scratch;
    const QString path = scratch.filePath("table.dbf");
    TableFile table(scratch.isValid() ? DBFCreateEx(QFile::encodeName(path).constData(), dosCodePage) : nullptr,
                    DBFClose);
    if (!table)
        return TableFailure::NotWritten;
    markUpdated(table.get(), written);
    const auto records = cursor.records();
    if (const auto failure = writeChanges(table.get(), Cursor(), cursor.fields(), records))
        return *failure;
    table.reset();
    const auto bytes = readFile(path);
    if (!bytes || !isWhole(*bytes, records.size()))
        return TableFailure::NotWritten;
    return *bytes;
}

bool updateTableFile(const QString& path, const Cursor& asRead, const Cursor& now, Date written)
{
    if (asRead.fields().size() == now.fields().size() && asRead.storedRecords() == now.storedRecords())
        return true;
    const TableFile table = openTable(path, "rb+");
    if (!table || !numbersFitTheirFields(now))
        return false;
    markUpdated(table.get(), written);
    return !writeChanges(table.get(), asRead, now.fields(), now.storedRecords());
}

} // namespace telvoran
