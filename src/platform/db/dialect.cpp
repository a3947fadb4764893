#include "platform/db/dialect.h"

#include <algorithm>
#include <array>

namespace telvoran {

namespace {

bool isAmong(int code, std::initializer_list<int> codes)
{
    return std::ranges::find(codes, code) != codes.end();
}

std::optional<DataStatus> installationStatus(const DriverError& error)
{
    if (error.sqlState.startsWith(u"23") || isAmong(error.nativeCode, {-239, -268, -100}))
        return DataStatus::Duplicate;
    if (isAmong(error.nativeCode, {-243, -244, -245, -246, -263, -107, -113, -144}))
        return DataStatus::Locked;
    if (error.sqlState.startsWith(u"44"))
        return DataStatus::Refused;
    return std::nullopt;
}

std::optional<DataStatus> postgreSqlStatus(const DriverError& error)
{
    if (error.sqlState == u"23505")
        return DataStatus::Duplicate;
    if (error.sqlState == u"55P03")
        return DataStatus::Locked;
    // When the lock time-out fires just as the lock is granted, the server reports a cancel that
    // nobody asked for. The statement did nothing, and may run again.
    if (error.sqlState == u"57014" && !error.message.contains(u"statement timeout"))
        return DataStatus::Locked;
    if (error.sqlState == u"57014")
        return DataStatus::Interrupted;
    if (error.sqlState.startsWith(u"23"))
        return DataStatus::Refused;
    return std::nullopt;
}

/// Its driver reports every error as HY000.
std::optional<DataStatus> sqliteStatus(const DriverError& error)
{
    constexpr int busy = 5;
    constexpr int constraint = 19;
    if (error.nativeCode == busy)
        return DataStatus::Locked;
    if (error.nativeCode == constraint)
        return error.message.contains(u"UNIQUE") ? DataStatus::Duplicate : DataStatus::Refused;
    return std::nullopt;
}

/// All that the dialects differ in.
struct Rules {
    const char16_t* limitAfterSelect;
    const char16_t* limitAtEnd;
    const char16_t* forUpdate;
    const char16_t* like;
    std::array<const char16_t*, 3> atConnect;
    std::array<const char16_t*, 1> preferredAtConnect;
    std::optional<DataStatus> (*status)(const DriverError&);
    GuardRules guard;
};

constexpr Rules installation{
    .limitAfterSelect = u" FIRST <rows>",
    .limitAtEnd = u"",
    .forUpdate = u" FOR UPDATE OF <columns>",
    .like = u" LIKE ?",
    .atConnect = {u"SET LOCK MODE TO NOT WAIT"},
    .status = installationStatus,
    // The server lists its sessions, with the program and the computer of each, and numbers them as
    // they begin: the earliest one of a program on a database is the one that holds its guard.
    .guard = {.earlier = u"SELECT s.hostname FROM sysmaster:syssessions s, sysmaster:sysopendb d"
                         u" WHERE d.odb_sessionid = s.sid AND d.odb_iscurrent = 'Y' AND d.odb_dbname = DBINFO('dbname')"
                         u" AND s.sid < DBINFO('sessionid') AND LOWER(s.feprogram) MATCHES ? ORDER BY s.sid"},
};

constexpr Rules postgreSql{
    .limitAfterSelect = u"",
    .limitAtEnd = u" LIMIT <rows>",
    .forUpdate = u" FOR UPDATE",
    .like = u" LIKE ? ESCAPE ''",
    // A computer that loses its power leaves its session behind until the server finds it silent,
    // with the daemon's guard; the system's default would take two hours.
    .atConnect =
        {u"SET lock_timeout = '1ms'",
         u"SELECT set_config('tcp_keepalives_idle', '60', false), set_config('tcp_keepalives_interval', '10', false),"
         u" set_config('tcp_keepalives_count', '6', false)"},
    // The server compresses a wide value, such as a signed envelope, as it stores its row; this method takes
    // little more than half the time of the default. A server before version 14, or built without it, refuses.
    .preferredAtConnect = {u"SET default_toast_compression = 'lz4'"},
    .status = postgreSqlStatus,
    // An advisory lock of the session, which outlives its transactions.
    .guard = {.take =
                  u"SELECT CASE WHEN pg_try_advisory_lock(CAST(? AS INTEGER), CAST(? AS INTEGER)) THEN 1 ELSE 0 END",
              .holder = u"SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid"
                        u" WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2"
                        u" AND l.classid = CAST(? AS INTEGER) AND l.objid = CAST(? AS INTEGER)"
                        u" AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())",
              .name = u"SELECT set_config('application_name', ?, false)",
              .release = u"SELECT pg_advisory_unlock_all()"},
};

// Its one lock is the whole database, taken by the transaction that a read for update begins.
constexpr Rules sqlite{
    .limitAfterSelect = u"",
    .limitAtEnd = u" LIMIT <rows>",
    .forUpdate = u"",
    .like = u" LIKE ?",
    .atConnect = {u"PRAGMA busy_timeout = 0", u"PRAGMA case_sensitive_like = ON", u"PRAGMA synchronous = FULL"},
    .status = sqliteStatus,
    .guard = {.file = u"PRAGMA database_list"},
};

const Rules& rulesOf(Dialect dialect)
{
    return dialect == Dialect::Sqlite ? sqlite : dialect == Dialect::PostgreSql ? postgreSql : installation;
}

} // namespace

Dialect dialectOf(const QString& productName)
{
    if (productName.contains(u"SQLite", Qt::CaseInsensitive))
        return Dialect::Sqlite;
    if (productName.contains(u"PostgreSQL", Qt::CaseInsensitive))
        return Dialect::PostgreSql;
    return Dialect::Installation;
}

QString statementText(Dialect dialect, const Sql& sql)
{
    const Rules& rules = rulesOf(dialect);
    const auto filled = [&sql](const char16_t* clause) {
        return QString::fromUtf16(clause)
            .replace(QLatin1String("<rows>"), QString::number(sql.rowLimit))
            .replace(QLatin1String("<columns>"), sql.lockedColumns);
    };

    QString text = sql.text;
    if (text.contains(u" LIKE ?") && !text.contains(u" ESCAPE "))
        text.replace(QLatin1String(" LIKE ?"), QString::fromUtf16(rules.like));
    // Most reads of a pass come this way, remembered ones too: a clause that a dialect lacks costs nothing.
    if (sql.rowLimit > 0 && *rules.limitAfterSelect != u'\0') {
        constexpr QStringView select = u"SELECT";
        text.insert(text.indexOf(select) + select.size(), filled(rules.limitAfterSelect));
    }
    if (sql.rowLimit > 0 && *rules.limitAtEnd != u'\0')
        text += filled(rules.limitAtEnd);
    if (!sql.lockedColumns.isEmpty())
        text += filled(rules.forUpdate);
    return text;
}

// SQLite's driver prepares a statement that is no query again at each run, which for a write of one row
// to a wide table costs more than the write. It keeps a query prepared, and takes for one any statement
// that begins with a common table expression; but then it counts no rows changed.
QString writeAsSent(Dialect dialect, const QString& write)
{
    const bool isPlainWrite = write.startsWith(u"UPDATE ") || write.startsWith(u"DELETE ")
                              || (write.startsWith(u"INSERT ") && !write.contains(u" WITH "));
    return dialect == Dialect::Sqlite && isPlainWrite ? "WITH kept AS (SELECT 1) " + write : write;
}

namespace {

template <std::size_t count>
std::vector<QString> given(const std::array<const char16_t*, count>& statements)
{
    std::vector<QString> texts;
    for (const char16_t* statement : statements) {
        if (statement)
            texts.push_back(QString::fromUtf16(statement));
    }
    return texts;
}

} // namespace

std::vector<QString> sessionStatements(Dialect dialect)
{
    return given(rulesOf(dialect).atConnect);
}

std::vector<QString> sessionPreferences(Dialect dialect)
{
    return given(rulesOf(dialect).preferredAtConnect);
}

const GuardRules& guardRules(Dialect dialect)
{
    return rulesOf(dialect).guard;
}

std::optional<DataStatus> statusOf(Dialect dialect, const DriverError& error)
{
    if (error.sqlState == u"HYT00" || error.sqlState == u"HY008")
        return DataStatus::Interrupted;
    if (error.sqlState == QLatin1String(nulRefusedState))
        return DataStatus::Refused;
    return rulesOf(dialect).status(error);
}

} // namespace telvoran
