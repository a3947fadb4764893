#pragma once

#include "library/reports/cursor.h"
#include "platform/db/odbc.h"
#include "platform/os/file_in_place.h"

namespace telvoran {

/// Statements in a server's own dialect, over a connection that is not the program's. Running what
/// it is given is its job: no text from outside belongs in one. A failure is only reported.
class PassThrough {
public:
    /// Null when the connection cannot be made.
    static std::unique_ptr<PassThrough> open(const QString& connectionString);

    /// Keeps a statement for a later `execSQL`.
    bool prepareSQL(const QString& statement);
    /// Runs a statement, by default the one last prepared. Its rows replace `micursor`.
    bool execSQL(const QString& statement = {});
    /// Opens a transaction, which reads uncommitted rows unless it is told otherwise.
    void beginWork(bool readCommitted = false);
    void commitWork();

    /// The rows of the last query.
    Cursor micursor;

private:
    odbc::Connection m_connection;
    QString m_prepared;
};

/// Whether the library works on table files, as it does without a pass-through connection.
inline bool isdbf(const PassThrough* xhandler)
{
    return xhandler == nullptr;
}

/// All the rows of a table: from its file, as `readTableFile` reads it at `now`, or through the connection,
/// there in the order of a column if one is named. Else why not; a query that fails is `Unreadable`.
std::variant<Cursor, InPlaceRefusal> readTable(PassThrough* xhandler, const QString& table, DateTime now,
                                               const QString& orderColumn = {});

} // namespace telvoran
