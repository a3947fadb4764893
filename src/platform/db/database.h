#pragma once

#include "platform/db/dialect.h"
#include "platform/db/row.h"
#include "platform/db/sql.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace telvoran {

class FileLock;
class Operator;
class Settings;

namespace odbc {
class Connection;
struct Result;
} // namespace odbc

/// Where the database is, and who we are to it.
struct DataSource {
    /// "DSN=zov2", or a driver with its own attributes.
    QString address;
    QString user;
    QString password;
};

/// Declares the connection "Default" on the ODBC data source of that name, as `DbUser`.
DataSource DeclareConnection(const QString& dataSourceName, const Settings& settings);

/// What only one session on a database may hold at a time, from any workstation. It is given up with
/// the session, however that ends, and never before: not by a commit, a rollback or a failed statement.
struct Guard {
    /// Which of them, such as a daemon user's code.
    int number = 0;
    /// The file name of the program, without its folder or extension. Only the installation's server,
    /// which has no lock of its own for this, tells guards apart by it.
    QString program;
    /// Shown to those that find it taken: the workstation.
    QString holder;
};

/// A statement that writes, with its values, to go with others.
struct Write {
    Sql statement;
    Parameters parameters{};
};

/// Thrown by `AbortProgram`, once the operator has been told. Only a program's outermost frame
/// catches it; it is no std::exception, so that nothing on the way swallows it.
struct ProgramAborted {};

/// The program's one connection.
///
/// Every statement is prepared once, and is run again for as long as it meets a locked row, unless
/// it asks for `OnLock::Report`. Writes become durable at the next `commit`, whoever calls it; a
/// duplicate or a lock leaves the transaction usable. An error that has no `DataStatus` ends the
/// program through `AbortProgram`.
class Database {
public:
    Database(DataSource source, Operator& op);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Connects, unless it is connected.
    void ConnectOnce();
    /// Closes the connection; what was not committed is dropped.
    void EndConnection();
    /// Shows the message, if there is one, ends the connection and throws `ProgramAborted`.
    [[noreturn]] void AbortProgram(const QString& message);

    [[nodiscard]] bool isConnected() const { return m_connection != nullptr; }
    [[nodiscard]] Dialect dialect() const { return m_dialect; }

    /// The first row of a query.
    Row first(const Sql& query, const Parameters& parameters = {});
    /// Every row of a query.
    Rows all(const Sql& query, const Parameters& parameters = {});
    /// A statement that writes.
    Outcome execute(const Sql& statement, const Parameters& parameters = {});
    /// A statement that writes, and the commit of all that is pending; the status is the commit's where that
    /// fails. With nothing pending, on SQLite and PostgreSQL the statement commits by itself, in one round trip.
    Outcome executeAndCommit(const Sql& statement, const Parameters& parameters = {});
    /// Writes that are kept together or not at all, in one transaction that this commits; what was pending
    /// is committed before them, whatever becomes of them. A failure leaves none written, and is the outcome;
    /// otherwise it is that of the first that found no row to change, or of the last. On PostgreSQL, writes
    /// to tables each their own go as one statement, which commits as it runs, in one round trip.
    Outcome executeAndCommit(const std::vector<Write>& writes);
    /// Makes all pending writes durable, and frees every row read for update.
    DataStatus commit();
    /// Drops all pending writes, whoever made them, and frees every row read for update.
    void rollback();
    /// Nothing when the guard is ours from now on; otherwise the holder that it names, which may be blank.
    std::optional<QString> takeGuard(const Guard& guard);

    /// How many statements have ended `Interrupted` or `Refused`. Such a read looks like a missing row,
    /// so work that must be whole compares this number before and after.
    [[nodiscard]] int failures() const { return m_failures; }
    /// How many statements have gone to the database, commits and tries again included: on a server
    /// each is a round trip.
    [[nodiscard]] qint64 statements() const { return m_statements; }

    // The plain statements on one table, written from its declaration. `where` is a list of
    // equalities, such as {LOGIN::LogiWkSt(workstation)}. Where no row holds its texts composed, they
    // look for the row that holds them with their accents apart, as earlier versions stored what was
    // pasted so: the composed row comes first, and one row is read or written as before.

    /// A row with the given columns, or with all of the table's.
    Row find(const ColumnValues& where, const Columns& columns = {}, OnLock onLock = OnLock::Retry);
    /// The same, locked until the next commit.
    Row findForUpdate(const ColumnValues& where, const Columns& columns = {}, OnLock onLock = OnLock::Retry);
    bool exists(const ColumnValues& where);
    /// Columns that are not given are written blank, never NULL.
    Outcome insert(const Table& table, const ColumnValues& values, OnLock onLock = OnLock::Retry);
    Outcome update(const ColumnValues& values, const ColumnValues& where, OnLock onLock = OnLock::Retry);
    Outcome remove(const ColumnValues& where, OnLock onLock = OnLock::Retry);
    /// The statements of `insert` and `update`, to go with others.
    static Write insertion(const Table& table, const ColumnValues& values, OnLock onLock = OnLock::Retry);
    static Write updating(const ColumnValues& values, const ColumnValues& where, OnLock onLock = OnLock::Retry);

    /// Master rows for the length of one pass of work: while a `Pass` lasts, the same remembered read is
    /// made once. A write of this connection to a table makes its reads be made again; what other programs
    /// write is seen by the next pass. Without a pass, a remembered read is a plain one.
    class Pass {
    public:
        explicit Pass(Database& db);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        Database& m_db;
        bool m_outermost;
    };

    /// `all`, remembered for the pass. Not for reads for update.
    Rows allRemembered(const Sql& query, const Parameters& parameters = {});
    /// `first`, remembered for the pass.
    Row firstRemembered(const Sql& query, const Parameters& parameters = {});
    /// `find`, remembered for the pass.
    Row findRemembered(const ColumnValues& where, const Columns& columns = {});

    /// Sees the text of every statement, and "COMMIT", just before it runs. An error that it returns
    /// is taken for the driver's, which is how a failure at the n-th write is rehearsed.
    using Watcher = std::function<std::optional<DriverError>(const QString& statement)>;
    void watch(Watcher watcher) { m_watcher = std::move(watcher); }

private:
    void OpenConnection();
    void InitSession();
    Rows query(const Sql& sql, const Parameters& parameters, bool firstOnly);
    Row findRow(const ColumnValues& where, const Columns& columns, OnLock onLock, bool forUpdate);
    /// What a statement does to its transaction.
    enum class Effect {
        Reads,
        /// Writes or locks, which what follows in the transaction must not lose.
        Holds,
        Ends,
    };
    /// Makes the attempt, which returns the driver's error, until it meets no lock or may not wait.
    template <typename Attempt>
    DataStatus run(const QString& text, OnLock onLock, const Attempt& attempt, Effect effect = Effect::Reads);
    std::optional<DriverError> beginWriting();
    void endWriting();
    /// Runs a write, and counts the rows that it changed.
    std::optional<DriverError> write(const QString& text, const Parameters& parameters, odbc::Result& result);
    /// The two forms of `executeAndCommit` for several writes, with nothing pending.
    Outcome executeAsOneTransaction(const std::vector<Write>& writes);
    Outcome executeAsOneStatement(const std::vector<Write>& writes);
    std::optional<DriverError> fence();
    void undoFailed();
    [[nodiscard]] QString withoutPassword(QString message) const;
    void forgetReadsOf(const QString& statement);

    /// A read of a pass: what decides its statement's text, and the values given to it.
    struct ReadKey {
        QString text;
        int rowLimit = 0;
        QString lockedColumns;
        std::vector<Value> values;

        friend bool operator==(const ReadKey&, const ReadKey&) = default;
    };
    struct ReadKeyHash {
        std::size_t operator()(const ReadKey& key) const;
    };
    /// A read of a pass, with the tables whose writes make it stale.
    struct Remembered {
        QStringList tables;
        Rows rows;
    };

    DataSource m_source;
    Operator& m_operator;
    std::unique_ptr<odbc::Connection> m_connection;
    std::unique_ptr<FileLock> m_guardFile;
    /// The session holds a guard that the server keeps until it is given up.
    bool m_guardHeld = false;
    Dialect m_dialect = Dialect::Installation;
    bool m_writing = false;
    /// PostgreSQL: the transaction holds writes or locks, and has a savepoint of ours.
    bool m_holding = false;
    bool m_fenced = false;
    int m_failures = 0;
    qint64 m_statements = 0;
    bool m_inPass = false;
    std::unordered_map<ReadKey, Remembered, ReadKeyHash> m_remembered;
    Watcher m_watcher;
};

} // namespace telvoran
