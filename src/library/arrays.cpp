/*
 * Keeps a table as a vector of rows of equal length and translates the 1-based rows and columns of
 * callers into its indexes. Writes go through `checksize`, which adds rows as needed and raises
 * `m_tope`, the row at which `find` stops by default. Arguments are checked, and work that may
 * throw is done, before the elements change. Failures meet in `Error`, which adds the dimensions
 * and a dump to the message.
 */
#include "library/arrays.h"

#include "platform/values/text.h"

#include <algorithm>

namespace telvoran {

namespace {

constexpr int growthStep = 10;
constexpr int mostAssigned = 19;
constexpr int mostDumped = 10;

bool isWithin(int number, int last)
{
    return number >= 1 && number <= last;
}

} // namespace

// Sizes below 1 become 1, so there is always a first row and a first column.
Array::Array(int rows, int columns) : m_columns(std::max(columns, 1))
{
    m_storage.resize(std::max(rows, 1), Elements(m_columns));
}

const AnyValue& Array::get(int row, int column) const
{
    // Column 0 reads the first column, here and so in `find`; `set` refuses it.
    column = column == 0 ? 1 : column;
    require(isWithin(row, rows()) && isWithin(column, m_columns), row, column);
    return m_storage[row - 1][column - 1];
}

void Array::set(int row, int column, AnyValue value)
{
    // The row has no upper limit, as the next call grows the table. The column is checked first,
    // so that a refused write adds no rows.
    require(row >= 1 && isWithin(column, m_columns), row, column);
    checksize(row);
    m_storage[row - 1][column - 1] = std::move(value);
}

void Array::assign(int row, Elements values)
{
    checksize(row);
    // Cuts surplus values and fills missing ones with false. In a table of more than 19 columns,
    // those from the 20th on keep what they held.
    values.resize(std::min(m_columns, mostAssigned));
    std::ranges::move(values, m_storage[row - 1].begin());
}

void Array::addto(int row, int column, const AnyValue& value)
{
    // An element still false cannot be added to, so it must first be set to a number, text or
    // date. A row not yet held reads as false too: the addition throws before `set` runs, and the
    // table does not grow.
    try {
        set(row, column, addValues(row > rows() ? AnyValue(false) : get(row, column), value));
    } catch (const std::invalid_argument& error) {
        Error(error.what(), row, column);
    }
}

void Array::checksize(int row)
{
    require(row >= 1, row, {});
    int needed = rows();
    // Steps count from the present size: a table of 1 row asked for row 12 grows to 21. `m_tope`
    // becomes 12, not 21.
    while (needed < row)
        needed += growthStep;
    m_storage.resize(needed, Elements(m_columns));
    m_tope = std::max(m_tope, row);
}

int Array::find(const AnyValue& value, int column, std::optional<int> lastRow) const
{
    for (int row = 1; row <= lastRow.value_or(m_tope); ++row) {
        const AnyValue& element = get(row, column);
        try {
            // An element of another type ends the search with an error, even if a later row would
            // match. Rows never filled hold false, so they too stop a search for a number or text.
            if (m_findsByPrefix ? matchesByPrefix(element, value) : compareValues(element, value) == 0)
                return row;
        } catch (const std::invalid_argument& error) {
            Error(error.what(), {}, column);
        }
    }
    return 0;
}

void Array::sort(int column, std::optional<int> rowCount, SortOrder order)
{
    const int count = rowCount.value_or(rows());
    require(count >= 0 && count <= rows() && isWithin(column, m_columns), {}, column);

    // The comparison may throw midway, so a copy is sorted and replaces the elements only on
    // success.
    auto sorted = m_storage;
    try {
        std::stable_sort(sorted.begin(), sorted.begin() + count, [&](const Elements& a, const Elements& b) {
            const auto comparison = compareValues(a[column - 1], b[column - 1]);
            // Descending order tests for greater instead of reversing the result, so equal rows
            // keep their order either way.
            return order == SortOrder::Ascending ? comparison < 0 : comparison > 0;
        });
    } catch (const std::invalid_argument& error) {
        Error(error.what(), {}, column);
    }
    m_storage = std::move(sorted);
}

void Array::cprow(int source, int destination)
{
    require(isWithin(source, rows()), source, {});
    checksize(destination);
    // Both rows are indexed anew here because `checksize` may have moved the storage.
    m_storage[destination - 1] = m_storage[source - 1];
}

void Array::inscol(int column)
{
    // One past the last column is allowed and appends.
    require(isWithin(column, m_columns + 1), {}, column);
    for (Elements& row : m_storage)
        row.emplace(row.begin() + column - 1, false);
    ++m_columns;
}

void Array::delcol(int column)
{
    // The only column left cannot be deleted.
    require(isWithin(column, m_columns) && m_columns > 1, {}, column);
    for (Elements& row : m_storage)
        row.erase(row.begin() + column - 1);
    --m_columns;
}

void Array::copy(std::vector<Elements> table)
{
    require(!table.empty() && !table.front().empty(), {}, {});
    m_storage = std::move(table);
    m_columns = static_cast<int>(m_storage.front().size());
    // The first row sets the width: longer rows are cut and shorter ones filled with false.
    for (Elements& row : m_storage)
        row.resize(m_columns);
}

Array Array::clone() const
{
    Array twin = *this;
    // Until something is written or `setTope` is called, `find` on the twin looks at no row unless
    // it is given a last one.
    twin.m_tope = 0;
    return twin;
}

QString Array::dump() const
{
    QString text;
    for (int row = 1; row <= std::min(rows(), mostDumped); ++row) {
        text += padLeft(QString::number(row), 2, u'0') + ": ";
        for (const AnyValue& element : m_storage[row - 1])
            text += textOf(element) + "; ";
        text += u'\n';
    }
    return text;
}

void Array::require(bool condition, std::optional<int> row, std::optional<int> column) const
{
    if (!condition)
        Error("El subíndice está fuera del intervalo definido.", row, column);
}

void Array::Error(const QString& text, std::optional<int> row, std::optional<int> column) const
{
    QString message = text + QString("\n\nArray dimensions: %1 x %2\nArray parameters:").arg(rows()).arg(m_columns);
    if (row)
        message += " fila = " + QString::number(*row);
    if (column)
        message += " columna = " + QString::number(*column);
    throw ArrayError((message + "\n\nArray dump:\n" + dump()).toStdString());
}

} // namespace telvoran
