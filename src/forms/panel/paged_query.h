#pragma once

#include "forms/panel/conditions.h"
#include "platform/db/database.h"

#include <deque>
#include <optional>

namespace telvoran {

/// A query that is read a block at a time, each block starting after the last row of the one
/// before. So the first rows of a huge table come as fast as those of a small one, and no cursor
/// stays open while the user thinks.
class PagedQuery {
public:
    struct Select {
        Columns columns;
        QString from;
        Condition where;
        /// Ascending. Together they must tell any two rows apart.
        Columns order;
        /// Whether rows with NULL in the first column of the order can pass. They come first.
        bool nullsFirst = false;
        /// See `Sql::plannedOnce`.
        bool plannedOnce = false;
    };

    PagedQuery(Database& db, Select select, int firstBlock);

    /// The next row that the condition holds for. Nothing at the end of the rows, and after an error that
    /// the operator has been shown.
    std::optional<Row> next();

private:
    void fetchBlock();

    Database& m_db;
    Select m_select;
    int m_blockSize;
    std::deque<Row> m_fetched;
    std::optional<Row> m_last;
    bool m_amongNulls;
    bool m_ended = false;
};

} // namespace telvoran
