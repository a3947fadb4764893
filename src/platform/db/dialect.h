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

/// A write as it goes to that server's driver. Where it differs from the write, the driver cannot tell how
/// many rows it changed, and the engine must be asked.
QString writeAsSent(Dialect dialect, const QString& write);

/// What is run once, at connect; above all, that the session never waits for a lock.
std::vector<QString> sessionStatements(Dialect dialect);

/// What is asked once, at connect, and that a server may refuse, working as well without it.
std::vector<QString> sessionPreferences(Dialect dialect);

/// How a session makes sure that it alone holds a guard (see `Database::takeGuard`). A dialect has
/// `take`, `earlier` or `file`; the statements bind the guard's two numbers, or its program.
struct GuardRules {
    /// Takes it for as long as the session lasts, and gives 1 when it did.
    const char16_t* take = nullptr;
    /// The holder's name, when another session holds it.
    const char16_t* holder = nullptr;
    /// Leaves this session's name where `holder` looks.
    const char16_t* name = nullptr;
    /// Gives up this session's guards before it ends.
    const char16_t* release = nullptr;
    /// On a server without such locks: the workstation of each session of the program, on this
    /// database, that began before ours.
    const char16_t* earlier = nullptr;
    /// For a database that is a file: its path, in the third column of the row "main". The lock is a file beside it.
    const char16_t* file = nullptr;
};

const GuardRules& guardRules(Dialect dialect);

/// The status that an error stands for; nothing for one that ends the program.
std::optional<DataStatus> statusOf(Dialect dialect, const DriverError& error);

} // namespace telvoran
