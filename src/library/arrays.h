#pragma once

#include "library/any_value.h"

#include <stdexcept>
#include <vector>

namespace telvoran {

/// A row or column out of range, or values of different types, with the array's dimensions and dump.
class ArrayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SortOrder { Ascending = 0, Descending = 1 };

/// A table of any values that grows by rows on demand. Rows and columns count from 1, and a new
/// element is false. A method that fails throws `ArrayError` and leaves the elements as they were.
class Array {
public:
    using Elements = std::vector<AnyValue>;

    explicit Array(int rows = 1, int columns = 1);

    [[nodiscard]] int rows() const { return static_cast<int>(m_storage.size()); }
    [[nodiscard]] int columns() const { return m_columns; }
    /// The highest row written so far.
    [[nodiscard]] int tope() const { return m_tope; }
    void setTope(int row) { m_tope = row; }
    [[nodiscard]] const std::vector<Elements>& storage() const { return m_storage; }

    [[nodiscard]] const AnyValue& get(int row, int column = 1) const;
    void set(int row, int column, AnyValue value);
    /// Fills a row's first 19 columns; one without a value becomes false.
    void assign(int row, Elements values);
    void addto(int row, int column, const AnyValue& value);
    /// Grows, ten rows at a time, until that row is held.
    void checksize(int row);

    /// The first row up to `lastRow` (by default `tope`) that holds the value in the column, or 0.
    [[nodiscard]] int find(const AnyValue& value, int column = 1, std::optional<int> lastRow = {}) const;
    /// Orders the first `rowCount` rows, by default all that are held.
    void sort(int column = 1, std::optional<int> rowCount = {}, SortOrder order = SortOrder::Ascending);

    void cprow(int source, int destination);
    void inscol(int column);
    void delcol(int column);
    /// Takes over the elements and dimensions of a plain table; `tope` stays.
    void copy(std::vector<Elements> table);
    /// A copy whose `tope` is 0.
    [[nodiscard]] Array clone() const;
    /// The first 10 rows, a line each.
    [[nodiscard]] QString dump() const;

protected:
    /// A text element matches a value that it begins with.
    bool m_findsByPrefix = false;

private:
    void require(bool condition, std::optional<int> row, std::optional<int> column) const;
    [[noreturn]] void Error(const QString& text, std::optional<int> row, std::optional<int> column) const;

    std::vector<Elements> m_storage;
    int m_columns;
    int m_tope = 0;
};

/// The twin of `Array` whose `find` takes a text for the beginning of an element.
class zovarray : public Array {
public:
    explicit zovarray(int rows = 1, int columns = 1) : Array(rows, columns) { m_findsByPrefix = true; }
};

// The same operations under the names by which the ERP's procedures call them.

// clang-format off
inline Array xarray(int rows = 1, int columns = 1) { return Array(rows, columns); }
inline void xassign(Array& array, int row, const Array::Elements& values) { array.assign(row, values); }
inline void xset(Array& array, int row, int column, const AnyValue& value) { array.set(row, column, value); }
inline void xaddto(Array& array, int row, int column, const AnyValue& value) { array.addto(row, column, value); }
inline AnyValue xget(const Array& array, int row, int column = 1) { return array.get(row, column); }
inline int xfind(const Array& array, const AnyValue& value, int column = 1, std::optional<int> lastRow = {})
    { return array.find(value, column, lastRow); }
inline void xsort(Array& array, int column = 1, std::optional<int> rows = {}, SortOrder order = SortOrder::Ascending)
    { array.sort(column, rows, order); }
inline void xatope(Array& array, int row) { array.setTope(row); }
inline void xcopy(Array& array, std::vector<Array::Elements> table) { array.copy(std::move(table)); }
inline void xcprow(Array& array, int source, int destination) { array.cprow(source, destination); }
inline void xinscol(Array& array, int column) { array.inscol(column); }
inline void xdelcol(Array& array, int column) { array.delcol(column); }
inline Array xclone(const Array& array) { return array.clone(); }
// clang-format on

} // namespace telvoran
