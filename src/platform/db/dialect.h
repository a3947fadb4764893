#pragma once

#include "platform/db/sql.h"
#include "platform/db/status.h"

#include <optional>

namespace telvoran {

enum class Dialect { Installation, PostgreSql, Sqlite };

/// Chooses by the product name that the driver reports; any unknown one is the installation's server.
Dialect dialectOf(const QString& productName);

/// The statement as that server takes it.
QString statementText(Dialect dialect, const Sql& sql);

/// What is run once, at connect; above all, that the session never waits for a lock.
std::vector<QString> sessionStatements(Dialect dialect);

/// The status that an error stands for; nothing for one that ends the program.
std::optional<DataStatus> statusOf(Dialect dialect, const DriverError& error);

} // namespace telvoran
