/*
 * Runs statements over an ODBC connection and makes a cursor of the rows that come back, with
 * field sizes drawn from both the declared columns and the values. The connection's calls give
 * something that tests as true on failure, the reverse of the methods here. `readTable` uses the
 * same path for a whole table, or reads a table file when there is no connection.
 */
#include "library/reports/pass_through.h"

#include "library/basics.h"
#include "library/reports/dbase.h"
#include "platform/values/text.h"

#include <algorithm>
#include <limits>

namespace telvoran {

namespace {

// A number that cannot be read becomes 0, and types not named here stay text.
AnyValue valueOfCell(const QString& cell, ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::Number:
        return Decimal::parse(cell).value_or(0);
    case ColumnType::Date:
        return Date::fromIso(cell);
    case ColumnType::DateTime:
        return DateTime::fromIso(cell);
    default:
        return cell;
    }
}

/// Drivers are vague about sizes, so a field is made wide enough for the values that came.
CursorField fieldOf(const odbc::ResultColumn& column, std::size_t place, const Rows& rows)
{
    // Limits only what the driver declares. With 4000 declared and a longest text of 300, the
    // field starts at 254 and ends 300 wide.
    constexpr int widestDeclared = 254;
    // An empty cell still yields a value of the column's type, so the field gets its type even
    // without rows.
    CursorField field{column.name, xtype(valueOfCell({}, column.info.type)),
                      std::min(column.info.width, widestDeclared)};
    if (field.type == TypeLetter::Number)
        field.decimals = std::max(column.info.decimals, 0);
    for (const Row& row : rows) {
        const QString text = textOf(valueOfCell(row.text(place), column.info.type));
        field.width = std::max(field.width, static_cast<int>(characterCount(text)));
        if (field.type == TypeLetter::Number)
            field.decimals = std::max(field.decimals, static_cast<int>(text.section(u'.', 1).size()));
    }
    return field;
}

Cursor cursorOf(const odbc::Result& result)
{
    Cursor cursor;
    for (const odbc::ResultColumn& column : result.columns)
        cursor.addField(fieldOf(column, cursor.fields().size(), result.rows));
    for (const Row& row : result.rows) {
        Cursor::Record record;
        // The record's size before the cell is added is the cell's place.
        for (const odbc::ResultColumn& column : result.columns)
            record.push_back(valueOfCell(row.text(record.size()), column.info.type));
        cursor.xappe(record);
    }
    cursor.xgoTop();
    return cursor;
}

} // namespace

std::unique_ptr<PassThrough> PassThrough::open(const QString& connectionString)
{
    auto opened = std::make_unique<PassThrough>();
    if (opened->m_connection.open(connectionString) || opened->m_connection.commitEachStatement())
        return nullptr;
    return opened;
}

bool PassThrough::prepareSQL(const QString& statement)
{
    // A failure also forgets the statement prepared before, so a later `execSQL` without text
    // fails and does not run the old one.
    m_prepared = m_connection.tryPreparing(statement) ? QString() : statement;
    return !m_prepared.isEmpty();
}

bool PassThrough::execSQL(const QString& statement)
{
    const QString& text = isBlank(statement) ? m_prepared : statement;
    odbc::Result result;
    if (text.isEmpty() || m_connection.run(text, {}, std::numeric_limits<std::size_t>::max(), result))
        return false;
    // A statement without columns, such as an update, leaves the rows of the last query in place.
    if (!result.columns.isEmpty())
        micursor = cursorOf(result);
    return true;
}

void PassThrough::beginWork(bool readCommitted)
{
    execSQL("begin work");
    execSQL(readCommitted ? "set transaction isolation level read committed"
                          : "set transaction isolation level read uncommitted");
}

void PassThrough::commitWork()
{
    execSQL("commit work");
}

std::variant<Cursor, InPlaceRefusal> readTable(PassThrough* xhandler, const QString& table, DateTime now,
                                               const QString& orderColumn)
{
    const QString name = trimBlanks(table);
    if (isdbf(xhandler))
        return readTableFile(name, now);
    // Both names become part of the statement as they stand.
    if (!isName(name) || !(orderColumn.isEmpty() || isName(orderColumn)))
        return InPlaceRefusal::Unreadable;

    // `execSQL` would replace the caller's rows, so they are kept here and put back as the new
    // ones are handed over. A failed query has not touched them.
    Cursor earlier = xhandler->micursor;
    if (!xhandler->execSQL("select * from " + name + (orderColumn.isEmpty() ? "" : " order by " + orderColumn)))
        return InPlaceRefusal::Unreadable;
    return std::exchange(xhandler->micursor, std::move(earlier));
}

} // namespace telvoran
