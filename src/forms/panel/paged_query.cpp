/*
 * Reads a query's rows in blocks, resuming each block by a comparison with the last row fetched
 * instead of holding a cursor. next() hands out the buffered rows that pass the condition's row
 * test, and calls fetchBlock() when the buffer runs dry. Between calls the state is that last row,
 * the pass over NULL or other rows, and the end flag.
 */
#include "forms/panel/paged_query.h"

#include <QStringList>

#include <span>

namespace telvoran {

namespace {

constexpr int laterBlocks = 500;

QString qualifiedList(std::span<const ColumnInfo> columns)
{
    QStringList names;
    for (const ColumnInfo& column : columns)
        names << qualified(column);
    // The constructor appends columns that the caller may have listed already; the first mention
    // keeps its place.
    names.removeDuplicates();
    return names.join(", ");
}

/// "a >= ? AND (a > ? OR b > ?)": the first term is what lets the server use its index.
Condition after(const Row& last, std::span<const ColumnInfo> order)
{
    const ColumnInfo& column = order.front();
    Condition beyond = compared(column, ">", last.value(column));
    if (order.size() == 1)
        return beyond;

    const Condition tie = after(last, order.subspan(1));
    beyond.text = QString("(%1 OR %2)").arg(beyond.text, tie.text);
    beyond.parameters.insert(beyond.parameters.end(), tie.parameters.begin(), tie.parameters.end());
    return atLeast(column, last.value(column)) && beyond;
}

} // namespace

PagedQuery::PagedQuery(Database& db, Select select, int firstBlock)
    : m_db(db), m_select(std::move(select)), m_blockSize(firstBlock), m_amongNulls(m_select.nullsFirst)
{
    // after() and the row test take their values from fetched rows, so the columns of both must be
    // selected too.
    m_select.columns.insert(m_select.columns.end(), m_select.order.begin(), m_select.order.end());
    m_select.columns.insert(m_select.columns.end(), m_select.where.reads.begin(), m_select.where.reads.end());
}

std::optional<Row> PagedQuery::next()
{
    for (;;) {
        // A block can come back empty without ending the query, as when no row has NULL in the
        // first column of the order.
        while (m_fetched.empty() && !m_ended)
            fetchBlock();
        if (m_fetched.empty())
            return std::nullopt;
        Row row = std::move(m_fetched.front());
        m_fetched.pop_front();
        if (!m_select.where.holds || m_select.where.holds(row))
            return row;
    }
}

void PagedQuery::fetchBlock()
{
    // No comparison is true of NULL, and servers differ on where it sorts: those rows are read apart.
    const auto order = std::span<const ColumnInfo>(m_select.order).subspan(m_amongNulls ? 1 : 0);
    Condition where = m_select.where;
    if (m_select.nullsFirst)
        where = where && Condition{qualified(m_select.order.front()) + (m_amongNulls ? " IS NULL" : " IS NOT NULL")};
    if (m_last)
        where = after(*m_last, order) && where;

    const QString text = "SELECT " + qualifiedList(m_select.columns) + " FROM " + m_select.from
                         + (where.text.isEmpty() ? "" : " WHERE " + where.text) + " ORDER BY " + qualifiedList(order);
    const Sql block = Sql(text).limit(m_blockSize);
    const Rows rows = m_db.all(m_select.plannedOnce ? block.plannedOnce() : block, where.parameters);
    m_fetched.assign(rows.begin(), rows.end());

    if (rows.status != DataStatus::Ok) {
        m_ended = true;
    } else if (std::ssize(rows) == m_blockSize) {
        // Taken before the row test, so rejected rows are not read again. Where the rows end
        // exactly with a full block, one more fetch finds the end.
        m_last = rows.back();
        m_blockSize = laterBlocks;
    } else {
        m_last.reset();
        // After the NULL rows the exchange gives true, and the other rows are read from their
        // start; after those it gives false, and the query ends.
        m_ended = !std::exchange(m_amongNulls, false);
    }
}

} // namespace telvoran
