#pragma once

#include "platform/db/database.h"

// Empty databases for tests and the sandbox. The product never creates or alters a table.

namespace telvoran {

/// A SQLite file, which the first connection creates.
DataSource sqliteSource(const QString& file);

/// Whether tools/with-postgres has started a server for this process.
bool postgresIsRunning();

/// A new, empty database on that server.
DataSource newPostgresDatabase();

/// The statement that creates a table as it is declared.
QString tableStatement(const Table& table, Dialect dialect);

/// The statements that create every table and index of the catalogue, in order.
QStringList schemaStatements(Dialect dialect);

/// Creates a table as it is declared, without committing.
void createTable(Database& db, const Table& table);

/// Creates every table and index of the catalogue, and commits.
void createSchema(Database& db);

} // namespace telvoran
