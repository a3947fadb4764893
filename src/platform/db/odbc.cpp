#include "platform/db/odbc.h"

#include <QScopeGuard>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

namespace telvoran::odbc {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(QChar));
static_assert(std::is_same_v<SQLLEN, std::ptrdiff_t> && std::is_same_v<SQLSMALLINT, short>);

SQLWCHAR* wide(QString& text)
{
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

SQLCHAR* narrow(char* text)
{
    return reinterpret_cast<SQLCHAR*>(text);
}

SQLPOINTER attribute(SQLULEN value)
{
    return reinterpret_cast<SQLPOINTER>(value); // NOLINT(performance-no-int-to-ptr): ODBC's convention
}

/// The PostgreSQL driver joins the statement's text and its connection's with ";\n", and a lost connection
/// gives both the same one.
QString withoutRepeats(const QString& text)
{
    const QString joint = QStringLiteral(";\n");
    QStringList parts;
    for (const QString& part : text.split(joint)) {
        if (!parts.contains(part))
            parts << part;
    }
    return parts.join(joint);
}

MaybeError check(SQLRETURN code, SQLSMALLINT handleType, SQLHANDLE handle)
{
    if (SQL_SUCCEEDED(code) || code == SQL_NO_DATA)
        return std::nullopt;
    std::array<char, 6> state{};
    std::array<char, 1024> message{};
    SQLINTEGER nativeCode = 0;
    SQLGetDiagRec(handleType, handle, 1, narrow(state.data()), &nativeCode, narrow(message.data()),
                  static_cast<SQLSMALLINT>(message.size()), nullptr);
    const QString text = withoutRepeats(QString::fromLocal8Bit(message.data()));
    return DriverError{QString::fromLatin1(state.data()), nativeCode, text.isEmpty() ? "Error de ODBC." : text};
}

MaybeError checkStatement(SQLRETURN code, SQLHANDLE statement)
{
    return check(code, SQL_HANDLE_STMT, statement);
}

/// A parameter in the form that the driver reads at execution. A text for a driver that takes UTF-16 is
/// the parameter's own; anything else is made here.
struct Binding {
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT scale = 0;
    const QChar* wide = nullptr;
    QByteArray made;
    /// A number, date or instant in the driver's own form.
    std::array<char, sizeof(SQL_TIMESTAMP_STRUCT)> plain{};
    bool isPlain = false;
    SQLLEN length = 0;

    SQLPOINTER data()
    {
        if (wide)
            return const_cast<QChar*>(wide); // NOLINT(cppcoreguidelines-pro-type-const-cast): read, never written
        return isPlain ? plain.data() : made.data();
    }
};

template <typename Plain>
void setPlain(Binding& binding, SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size, const Plain& plain)
{
    static_assert(sizeof plain <= sizeof binding.plain);
    binding.cType = cType;
    binding.sqlType = sqlType;
    binding.size = size;
    binding.isPlain = true;
    binding.length = sizeof plain;
    std::memcpy(binding.plain.data(), &plain, sizeof plain);
}

void setText(Binding& binding, const QString& text)
{
    constexpr qsizetype longestVarchar = 255;
    binding.size = static_cast<SQLULEN>(std::max(text.size(), longestVarchar));
    binding.made = text.toUtf8();
    binding.length = binding.made.size();
}

/// Borrows the text, which must outlive the run.
void setWideText(Binding& binding, const QString& text)
{
    constexpr qsizetype longestVarchar = 255;
    binding.cType = SQL_C_WCHAR;
    binding.sqlType = static_cast<SQLSMALLINT>(text.size() > longestVarchar ? SQL_LONGVARCHAR : SQL_VARCHAR);
    binding.size = static_cast<SQLULEN>(std::max(text.size(), longestVarchar));
    binding.wide = text.constData();
    binding.length = text.size() * 2;
}

/// A whole number goes as an integer, so that the server can use the index of an integer column.
void setNumber(Binding& binding, const Decimal& number)
{
    if (const qint64 whole = number.toInteger(); number == whole) {
        setPlain(binding, SQL_C_SBIGINT, SQL_BIGINT, 19, whole);
        return;
    }
    constexpr int places = 16;
    binding.sqlType = SQL_DECIMAL;
    binding.size = 32;
    binding.scale = places;
    binding.made = number.rounded(places).toString().toLatin1();
    binding.length = binding.made.size();
}

void setDate(Binding& binding, Date date)
{
    const SQL_DATE_STRUCT plain{static_cast<SQLSMALLINT>(date.year()), static_cast<SQLUSMALLINT>(date.month()),
                                static_cast<SQLUSMALLINT>(date.day())};
    setPlain(binding, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, plain);
}

void setInstant(Binding& binding, const DateTime& instant)
{
    const auto seconds = std::chrono::floor<std::chrono::seconds>(instant.sinceMidnight).count();
    const SQL_TIMESTAMP_STRUCT plain{static_cast<SQLSMALLINT>(instant.date.year()),
                                     static_cast<SQLUSMALLINT>(instant.date.month()),
                                     static_cast<SQLUSMALLINT>(instant.date.day()),
                                     static_cast<SQLUSMALLINT>(seconds / 3600),
                                     static_cast<SQLUSMALLINT>(seconds / 60 % 60),
                                     static_cast<SQLUSMALLINT>(seconds % 60),
                                     0};
    setPlain(binding, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, plain);
}

/// SQLite keeps dates as text and compares them so: they must always be written the same way.
void setValue(Binding& binding, const Value& value, bool forSqlite)
{
    if (const auto* text = std::get_if<QString>(&value))
        forSqlite ? setText(binding, *text) : setWideText(binding, *text);
    else if (const auto* number = std::get_if<Decimal>(&value))
        setNumber(binding, *number);
    else if (const auto* date = std::get_if<Date>(&value))
        forSqlite ? setText(binding, date->toIso()) : setDate(binding, *date);
    else if (const auto& instant = std::get<DateTime>(value); forSqlite)
        setText(binding, instant.toIso(u' '));
    else
        setInstant(binding, instant);
}

/// The parameters of one run. Each binding stays where it is made, since the driver reads its bytes
/// at execution; few statements have more parameters than are kept here without a heap.
using Bindings = QVarLengthArray<Binding, 24>;

MaybeError bind(SQLHANDLE statement, Bindings& bindings)
{
    SQLUSMALLINT position = 0;
    for (Binding& binding : bindings) {
        const SQLRETURN code =
            SQLBindParameter(statement, ++position, SQL_PARAM_INPUT, binding.cType, binding.sqlType, binding.size,
                             binding.scale, binding.data(), binding.length, &binding.length);
        if (auto error = checkStatement(code, statement))
            return error;
    }
    return std::nullopt;
}

ColumnType columnTypeOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return ColumnType::Integer;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return ColumnType::Number;
    case SQL_TYPE_DATE:
        return ColumnType::Date;
    case SQL_TYPE_TIMESTAMP:
        return ColumnType::DateTime;
    default:
        return ColumnType::LongText;
    }
}

QList<ResultColumn> columnsOf(SQLHANDLE statement)
{
    SQLSMALLINT count = 0;
    SQLNumResultCols(statement, &count);
    QList<ResultColumn> columns;
    for (SQLUSMALLINT column = 1; column <= count; ++column) {
        std::array<char, 256> name{};
        SQLSMALLINT type = 0;
        SQLSMALLINT decimals = 0;
        SQLULEN size = 0;
        SQLDescribeCol(statement, column, narrow(name.data()), static_cast<SQLSMALLINT>(name.size()), nullptr, &type,
                       &size, &decimals, nullptr);
        columns.append({QString::fromLatin1(name.data()),
                        {.type = columnTypeOf(type),
                         .width = static_cast<int>(size),
                         .decimals = decimals,
                         .id = columnId(name.data())}});
    }
    return columns;
}

Row::Heading headingOf(const QList<ResultColumn>& columns)
{
    std::vector<std::uint64_t> ids;
    for (const ResultColumn& column : columns)
        ids.push_back(column.info.id);
    return std::make_shared<const std::vector<std::uint64_t>>(std::move(ids));
}

QString decoded(const char* bytes, qsizetype size, bool asUtf8)
{
    return asUtf8 ? QString::fromUtf8(bytes, size) : QString(reinterpret_cast<const QChar*>(bytes), size / 2);
}

/// Reads a cell as text of any length, a buffer at a time.
MaybeError readCell(SQLHANDLE statement, SQLUSMALLINT column, bool asUtf8, QString& cell)
{
    std::array<char, 8192> buffer; // NOLINT(cppcoreguidelines-pro-type-member-init): the driver fills it
    const auto capacity = static_cast<SQLLEN>(buffer.size());
    const SQLLEN room = capacity - (asUtf8 ? 1 : 2); // less the terminator
    // Only a value longer than the buffer is gathered here first.
    QByteArray parts;
    for (;;) {
        SQLLEN left = 0;
        const SQLRETURN code =
            SQLGetData(statement, column, asUtf8 ? SQL_C_CHAR : SQL_C_WCHAR, buffer.data(), capacity, &left);
        if (auto error = checkStatement(code, statement))
            return error;
        if (code == SQL_NO_DATA || left == SQL_NULL_DATA)
            break;
        const bool isLast = left != SQL_NO_TOTAL && left <= room;
        if (isLast && parts.isEmpty()) {
            cell = decoded(buffer.data(), left, asUtf8);
            return std::nullopt;
        }
        parts.append(buffer.data(), isLast ? left : room);
        if (isLast)
            break;
    }
    cell = asUtf8 ? QString::fromUtf8(parts) : decoded(parts.constData(), parts.size(), false);
    return std::nullopt;
}

} // namespace

Connection::~Connection()
{
    for (const auto& [text, statement] : m_statements)
        SQLFreeHandle(SQL_HANDLE_STMT, statement.handle);
    if (m_isOpen) {
        SQLEndTran(SQL_HANDLE_DBC, m_connection, SQL_ROLLBACK);
        SQLDisconnect(m_connection);
    }
    if (m_connection)
        SQLFreeHandle(SQL_HANDLE_DBC, m_connection);
    if (m_environment)
        SQLFreeHandle(SQL_HANDLE_ENV, m_environment);
}

MaybeError Connection::open(const QString& connectionString)
{
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_environment);
    SQLSetEnvAttr(m_environment, SQL_ATTR_ODBC_VERSION, attribute(SQL_OV_ODBC3), 0);
    if (auto error = check(SQLAllocHandle(SQL_HANDLE_DBC, m_environment, &m_connection), SQL_HANDLE_ENV, m_environment))
        return error;

    if (auto error = connect(connectionString))
        return error;

    std::array<char, 128> product{};
    SQLGetInfo(m_connection, SQL_DBMS_NAME, product.data(), static_cast<SQLSMALLINT>(product.size()), nullptr);
    m_dialect = dialectOf(QString::fromLatin1(product.data()));
    SQLUINTEGER readable = 0;
    SQLGetInfo(m_connection, SQL_GETDATA_EXTENSIONS, &readable, sizeof readable, nullptr);
    constexpr SQLUINTEGER anywhere = SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND;
    m_canMixBoundAndRead = (readable & anywhere) == anywhere;

    // SQLite's transactions are begun by hand, at the first write, so its driver must begin none.
    // That driver also waits for a lock by itself, unless it is told otherwise when it connects.
    if (m_dialect == Dialect::Sqlite) {
        SQLDisconnect(m_connection);
        return connect(connectionString + ";Timeout=1");
    }
    // PostgreSQL's driver would set a savepoint before each statement of a transaction, a round trip
    // each, so that a failure spoils no more than its statement; the database layer sets those that
    // matter, and the driver is told to set none. Like SQLite, it reads outside transactions, and the
    // database layer has the driver begin one at the first write.
    if (m_dialect == Dialect::PostgreSql) {
        SQLDisconnect(m_connection);
        if (auto error = connect(connectionString + ";Protocol=7.4-0"))
            return error;
    }
    // A server without this level keeps its own, which only reads more strictly.
    SQLSetConnectAttr(m_connection, SQL_ATTR_TXN_ISOLATION, attribute(SQL_TXN_READ_UNCOMMITTED), 0);
    return m_dialect == Dialect::PostgreSql ? std::nullopt : commitOnlyWhenTold();
}

MaybeError Connection::connect(QString connectionString)
{
    const SQLRETURN connected =
        SQLDriverConnectW(m_connection, nullptr, wide(connectionString),
                          static_cast<SQLSMALLINT>(connectionString.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    m_isOpen = SQL_SUCCEEDED(connected);
    return check(connected, SQL_HANDLE_DBC, m_connection);
}

MaybeError Connection::run(const QString& text, const Parameters& parameters, std::size_t mostRows, Result& result,
                           CloseCursor close)
{
    result = {};

    Bindings bindings(std::ssize(parameters));
    for (qsizetype place = 0; place < bindings.size(); ++place)
        setValue(bindings[place], parameters[static_cast<std::size_t>(place)].value, isNarrow());

    // A server may fix the types of the parameters when it prepares, so a text is prepared for each of theirs.
    const auto sameTypes = [&bindings](const Prepared& prepared) {
        return std::ranges::equal(prepared.parameterTypes, bindings,
                                  [](short type, const Binding& binding) { return type == binding.sqlType; });
    };
    const auto [first, last] = m_statements.equal_range(text);
    const auto known = std::find_if(first, last, [&](const auto& each) { return sameTypes(each.second); });
    Prepared* statement = known == last ? nullptr : &known->second;
    if (!statement) {
        Prepared prepared;
        for (const Binding& binding : bindings)
            prepared.parameterTypes.push_back(binding.sqlType);
        if (auto error = prepare(text, prepared))
            return error;
        statement = &m_statements.emplace(text, std::move(prepared))->second;
    }

    if (m_openCursors.removeOne(statement->handle))
        SQLFreeStmt(statement->handle, SQL_CLOSE);
    const auto release = qScopeGuard([&, handle = statement->handle] {
        if (close == CloseCursor::WithTransaction && !result.rows.empty())
            m_openCursors << handle;
        else
            SQLFreeStmt(handle, SQL_CLOSE);
        SQLFreeStmt(handle, SQL_RESET_PARAMS);
    });
    if (auto error = bind(statement->handle, bindings))
        return error;
    const SQLRETURN executed = SQLExecute(statement->handle);
    if (executed == SQL_NO_DATA)
        return std::nullopt;
    if (auto error = checkStatement(executed, statement->handle))
        return error;
    return fetch(*statement, mostRows, result);
}

MaybeError Connection::run(const QString& text)
{
    Result ignored;
    return run(text, {}, 0, ignored);
}

void Connection::closeCursors()
{
    for (const Handle statement : std::exchange(m_openCursors, {}))
        SQLFreeStmt(statement, SQL_CLOSE);
}

MaybeError Connection::rollback()
{
    closeCursors();
    return check(SQLEndTran(SQL_HANDLE_DBC, m_connection, SQL_ROLLBACK), SQL_HANDLE_DBC, m_connection);
}

MaybeError Connection::commit()
{
    closeCursors();
    return check(SQLEndTran(SQL_HANDLE_DBC, m_connection, SQL_COMMIT), SQL_HANDLE_DBC, m_connection);
}

MaybeError Connection::commitEachStatement()
{
    return check(SQLSetConnectAttr(m_connection, SQL_ATTR_AUTOCOMMIT, attribute(SQL_AUTOCOMMIT_ON), 0), SQL_HANDLE_DBC,
                 m_connection);
}

MaybeError Connection::commitOnlyWhenTold()
{
    return check(SQLSetConnectAttr(m_connection, SQL_ATTR_AUTOCOMMIT, attribute(SQL_AUTOCOMMIT_OFF), 0), SQL_HANDLE_DBC,
                 m_connection);
}

MaybeError Connection::tryPreparing(const QString& text)
{
    Prepared statement;
    auto error = prepare(text, statement);
    if (!error)
        SQLFreeHandle(SQL_HANDLE_STMT, statement.handle);
    return error;
}

MaybeError Connection::prepare(const QString& text, Prepared& statement)
{
    const SQLRETURN allocated = SQLAllocHandle(SQL_HANDLE_STMT, m_connection, &statement.handle);
    if (auto error = check(allocated, SQL_HANDLE_DBC, m_connection))
        return error;
    QString copy = text;
    const SQLRETURN prepared = isNarrow()
                                   ? SQLPrepare(statement.handle, narrow(text.toUtf8().data()), SQL_NTS)
                                   : SQLPrepareW(statement.handle, wide(copy), static_cast<SQLINTEGER>(copy.size()));
    auto error = checkStatement(prepared, statement.handle);
    if (error)
        SQLFreeHandle(SQL_HANDLE_STMT, statement.handle);
    return error;
}

/// Binds, once, each column whose values a buffer of its declared width holds, so that one call fetches
/// all their cells; a longer value is then read by itself. A long column is always read by itself.
void Connection::bindColumns(Prepared& statement) const
{
    if (!m_canMixBoundAndRead || statement.columns.isEmpty())
        return;
    constexpr int widest = 1024;
    // Enough for a number, a date or an instant as text.
    constexpr int narrowest = 40;
    // A UTF-8 character, or two UTF-16 units; and the terminator.
    constexpr int mostBytes = 4;
    statement.cells.resize(static_cast<std::size_t>(statement.columns.size()));
    std::size_t size = 0;
    for (qsizetype place = 0; place < statement.columns.size(); ++place) {
        const int width = statement.columns[place].info.width;
        if (width <= 0 || width > widest)
            continue;
        BoundCell& cell = statement.cells[static_cast<std::size_t>(place)];
        cell.offset = size;
        cell.capacity = static_cast<SQLLEN>((std::max(width, narrowest) + 1) * mostBytes);
        size += (static_cast<std::size_t>(cell.capacity) + 7) / 8 * 8;
    }
    statement.buffer.resize(size);
    SQLUSMALLINT column = 0;
    for (BoundCell& cell : statement.cells) {
        ++column;
        if (cell.capacity == 0)
            continue;
        const SQLRETURN bound = SQLBindCol(statement.handle, column, isNarrow() ? SQL_C_CHAR : SQL_C_WCHAR,
                                           statement.buffer.data() + cell.offset, cell.capacity, &cell.length);
        if (!SQL_SUCCEEDED(bound))
            cell.capacity = 0;
    }
}

MaybeError Connection::fetch(Prepared& statement, std::size_t mostRows, Result& result) const
{
    if (statement.columns.isEmpty()) {
        statement.columns = columnsOf(statement.handle);
        statement.heading = headingOf(statement.columns);
        bindColumns(statement);
    }
    result.columns = statement.columns;
    if (result.columns.isEmpty()) {
        SQLLEN count = 0;
        SQLRowCount(statement.handle, &count);
        result.rowsAffected = std::max<qint64>(count, 0);
        return std::nullopt;
    }

    const SQLLEN terminator = isNarrow() ? 1 : 2;
    while (result.rows.size() < mostRows) {
        const SQLRETURN fetched = SQLFetch(statement.handle);
        if (fetched == SQL_NO_DATA)
            break;
        if (auto error = checkStatement(fetched, statement.handle))
            return error;
        std::vector<QString> cells(statement.heading->size());
        for (std::size_t place = 0; place < cells.size(); ++place) {
            const bool isBound = place < statement.cells.size() && statement.cells[place].capacity > 0;
            const BoundCell* bound = isBound ? &statement.cells[place] : nullptr;
            // NULL reads as the empty text.
            if (bound && bound->length == SQL_NULL_DATA)
                continue;
            if (bound && bound->length != SQL_NO_TOTAL && bound->length <= bound->capacity - terminator) {
                cells[place] = decoded(statement.buffer.data() + bound->offset, bound->length, isNarrow());
                continue;
            }
            if (auto error = readCell(statement.handle, static_cast<SQLUSMALLINT>(place + 1), isNarrow(), cells[place]))
                return error;
        }
        result.rows.emplace_back(statement.heading, std::move(cells));
    }
    return std::nullopt;
}

} // namespace telvoran::odbc
