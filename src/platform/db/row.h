#pragma once

#include "platform/db/status.h"
#include "platform/db/table.h"

#include <memory>
#include <vector>

namespace telvoran {

/// One row of a query, read through the columns' declarations: `row[LOGIN::WkstUsua]`.
///
/// A row that was not found is false, and reads as NULL does: blanks, zeros and empty dates.
/// Columns are found by name alone; asking a found row for one that the query did not select is a
/// programming error, and throws std::logic_error.
class Row {
public:
    /// The ids of a query's columns, shared by all its rows.
    using Heading = std::shared_ptr<const std::vector<std::uint64_t>>;

    explicit Row(DataStatus status = DataStatus::NoRow) : m_status(status) {}
    Row(Heading heading, std::vector<QString> cells);

    explicit operator bool() const { return m_status == DataStatus::Ok; }
    [[nodiscard]] DataStatus status() const { return m_status; }

    [[nodiscard]] Value value(const ColumnInfo& column) const;

    template <typename T>
    T operator[](const Column<T>& column) const
    {
        if constexpr (std::is_integral_v<T>)
            return static_cast<T>(std::get<Decimal>(value(column)).toInteger());
        else
            return std::get<T>(value(column));
    }

    /// A coded column as its enumerator: `row.as<DgiState>(DOCUME::DocuStatDG)`.
    template <typename Code>
    [[nodiscard]] Code as(const Column<int>& column) const
    {
        return static_cast<Code>((*this)[column]);
    }

    /// A computed number, such as a COUNT or a MAX, by its place in the row.
    [[nodiscard]] Decimal number(std::size_t index = 0) const;
    /// A cell by its place in the row, in the driver's text form; NULL is the empty text.
    [[nodiscard]] QString text(std::size_t index = 0) const;

private:
    DataStatus m_status = DataStatus::Ok;
    Heading m_heading;
    std::vector<QString> m_cells;
};

/// The rows of a query, all fetched, so that they outlive commits and any statement run meanwhile.
struct Rows : std::vector<Row> {
    /// `Ok` also when there are none; after an error, the rows are those fetched before it.
    DataStatus status = DataStatus::Ok;
};

} // namespace telvoran
