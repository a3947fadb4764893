#pragma once

#include "platform/db/dialect.h"
#include "platform/db/row.h"

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

// The calls of the ODBC driver manager, and nothing else: no retry, no message, no policy.

namespace telvoran::odbc {

using MaybeError = std::optional<DriverError>;

/// A column of a result, as the driver describes it.
struct ResultColumn {
    QString name;
    ColumnInfo info;
};

/// What a statement gave: rows, or the count of those that it changed.
struct Result {
    Rows rows;
    qint64 rowsAffected = 0;
    QList<ResultColumn> columns;
};

/// Some servers hold the lock of a row read for update only while a cursor stands on it.
enum class CloseCursor { AtOnce, WithTransaction };

class Connection {
public:
    Connection() = default;
    /// Drops what was not committed.
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    MaybeError open(const QString& connectionString);
    [[nodiscard]] Dialect dialect() const { return m_dialect; }

    /// Runs a statement, which is prepared at its first use, and fetches up to `mostRows` rows.
    MaybeError run(const QString& text, const Parameters& parameters, std::size_t mostRows, Result& result,
                   CloseCursor close = CloseCursor::AtOnce);
    MaybeError run(const QString& text);
    MaybeError commit();
    /// From now on the driver begins no transaction: each statement stands alone, unless one begins it.
    MaybeError commitEachStatement();
    /// From now on the driver begins a transaction at the next statement, and each commit or rollback ends it.
    MaybeError commitOnlyWhenTold();
    /// Has the driver check a statement without running it.
    MaybeError tryPreparing(const QString& text);
    MaybeError rollback();

private:
    using Handle = void*;

    /// Where the driver leaves a column's cell at each fetch, when the column is bound.
    struct BoundCell {
        std::size_t offset = 0;
        std::ptrdiff_t capacity = 0;
        std::ptrdiff_t length = 0;
    };

    /// A statement prepared for one text and the types of its parameters. It stays where it is made,
    /// since the driver writes into its buffer.
    struct Prepared {
        Handle handle = nullptr;
        std::vector<short> parameterTypes;
        QList<ResultColumn> columns;
        Row::Heading heading;
        /// One a column; a column of no capacity is not bound, and is read piece by piece.
        std::vector<BoundCell> cells;
        std::vector<char> buffer;
    };

    MaybeError connect(QString connectionString);
    MaybeError prepare(const QString& text, Prepared& statement);
    MaybeError fetch(Prepared& statement, std::size_t mostRows, Result& result) const;
    void bindColumns(Prepared& statement) const;
    void closeCursors();

    /// SQLite's driver speaks UTF-8 through the narrow calls; all others get UTF-16.
    [[nodiscard]] bool isNarrow() const { return m_dialect == Dialect::Sqlite; }

    Handle m_environment = nullptr;
    Handle m_connection = nullptr;
    bool m_isOpen = false;
    Dialect m_dialect = Dialect::Installation;
    /// The driver can read any column by itself, bound or not, in any order.
    bool m_canMixBoundAndRead = false;
    std::unordered_multimap<QString, Prepared> m_statements;
    QList<Handle> m_openCursors;
};

} // namespace telvoran::odbc
