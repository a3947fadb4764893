/*
 * Turns the catalogue's declarations of tables and indexes into CREATE statements for SQLite or
 * PostgreSQL, and runs them on a database. The statements are built as plain text first, so they
 * can be printed as well as executed. The PostgreSQL sources take their port from one environment
 * variable, which must be set before a database is made.
 */
#include "schema/schema.h"

#include "tables/catalogue.h"

#include <QProcess>
#include <QStringList>
#include <QUuid>

namespace telvoran {

namespace {

constexpr const char* portVariable = "TELVORAN_POSTGRES_PORT";

DataSource postgresSource(const QString& database)
{
    return {"Driver=PostgreSQL Unicode;CommLog=0;Servername=127.0.0.1;Port=" + qEnvironmentVariable(portVariable)
                + ";Database=" + database,
            "telvoran",
            {}};
}

/// With a blank default, so that a row added by hand needs only the columns that matter.
QString definitionOf(const ColumnInfo& column, Dialect dialect)
{
    // RTRIM makes SQLite ignore trailing spaces when it compares, as PostgreSQL does for CHAR; "C"
    // orders by bytes, whatever the server's locale.
    const QString collation = dialect == Dialect::Sqlite ? "RTRIM" : "\"C\"";
    switch (column.type) {
    case ColumnType::Text:
        return QString("CHAR(%1) COLLATE %2 DEFAULT '%3'").arg(column.width).arg(collation, toText(column.blank()));
    case ColumnType::LongText:
        return "TEXT DEFAULT ''";
    // Nine digits reach 999999999, which fits in 32 bits; ten may exceed 2147483647.
    case ColumnType::Integer:
        // Not "INTEGER", which as a key would be SQLite's row id.
        return column.width <= 9 ? "INT DEFAULT 0" : "BIGINT DEFAULT 0";
    case ColumnType::Number:
        // The width counts all digits: 12 with 2 decimals holds up to 9999999999.99.
        return QString("DECIMAL(%1,%2) DEFAULT 0").arg(column.width).arg(column.decimals);
    case ColumnType::Date:
        return "DATE DEFAULT '0001-01-01'";
    case ColumnType::DateTime:
        break;
    }
    return "TIMESTAMP DEFAULT '0001-01-01 00:00:00'";
}

QString indexStatement(const Columns& columns)
{
    // The first column names the table, so the list must not be empty.
    const QString table = columns.front().tableName;
    const QString list = columnList(columns);
    // PostgreSQL cuts a name at 63 characters, so the column names themselves will not do.
    const QString name = table + "_" + QString::number(columnId(list.toStdString()), 36);
    return "CREATE INDEX " + name + " ON " + table + " (" + list + ")";
}

} // namespace

DataSource sqliteSource(const QString& file)
{
    return {"Driver=SQLite3;Database=" + file, {}, {}};
}

bool postgresIsRunning()
{
    return qEnvironmentVariableIsSet(portVariable);
}

DataSource newPostgresDatabase()
{
    // Without hyphens the name needs no quotes, and its 36 characters stay below PostgreSQL's
    // limit.
    const QString name = "erp_" + QUuid::createUuid().toString(QUuid::Id128);
    QProcess::execute("createdb", {"-h", "127.0.0.1", "-p", qEnvironmentVariable(portVariable), "-U", "telvoran", "-T",
                                   "template0", name});
    return postgresSource(name);
}

QString tableStatement(const Table& table, Dialect dialect)
{
    QStringList parts;
    Columns key;
    for (const ColumnInfo& column : table.columns) {
        parts << QLatin1String(column.name) + u' ' + definitionOf(column, dialect);
        if (column.isKey)
            key.push_back(column);
    }
    // A table without key columns gets no clause, as an empty PRIMARY KEY () is a syntax error.
    if (!key.empty())
        parts << "PRIMARY KEY (" + columnList(key) + ")";
    return "CREATE TABLE " + QLatin1String(table.name) + " (" + parts.join(u", ") + ")";
}

QStringList schemaStatements(Dialect dialect)
{
    QStringList statements;
    // Tables come first, since an index needs its table to exist.
    for (const Table& table : allTables())
        statements << tableStatement(table, dialect);
    for (const Columns& index : allIndexes())
        statements << indexStatement(index);
    return statements;
}

void createTable(Database& db, const Table& table)
{
    db.execute(tableStatement(table, db.dialect()));
}

void createSchema(Database& db)
{
    // Readers then never meet a writer's lock, as on a real server.
    if (db.dialect() == Dialect::Sqlite)
        db.first("PRAGMA journal_mode = WAL");
    for (const QString& statement : schemaStatements(db.dialect()))
        db.execute(statement);
    db.commit();
}

} // namespace telvoran
