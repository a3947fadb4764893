#pragma once

#include "library/any_value.h"
#include "platform/os/files.h"

#include <limits>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

// A workbook in memory, and its file. Rows and columns count from 1.

namespace telvoran {

enum class Alignment { ByType, Left, Centre, Right };
enum class Border { None, Thin, Medium };
/// On black, the text is white.
enum class Fill { None, Grey, Black };

struct CellStyle {
    int fontSize = 10;
    bool bold = false;
    bool italic = false;
    Fill fill = Fill::None;
    Alignment alignment = Alignment::ByType;
    Border topBorder = Border::None;
    Border bottomBorder = Border::None;
    QString numberFormat{};

    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

struct Cell {
    /// A text is always a text, whatever it begins with; null and an empty date leave the cell empty.
    AnyValue value;
    CellStyle style{};
    /// With a formula, `value` is its result.
    QString formula{};
};

struct CellAddress {
    int row = 1;
    int column = 1;

    /// "B4"
    [[nodiscard]] QString text() const;
    friend auto operator<=>(CellAddress, CellAddress) = default;
};

struct Sheet {
    QString name;
    std::map<CellAddress, Cell> cells{};
    /// The rows above it and the columns before it stay in view.
    CellAddress firstScrollingCell{};
    /// The corners of the table, which gets a filter and the name "rango_tabla".
    std::optional<std::pair<CellAddress, CellAddress>> table{};
    /// Only the rows from the one to the other count for the widths of the columns.
    int firstFittedRow = 1;
    int lastFittedRow = std::numeric_limits<int>::max();
    /// The rows from 1 to this one can be folded away.
    int lastGroupedRow = 0;
    std::set<int> hiddenColumns{};
    /// Rows that begin a printed page.
    std::vector<int> pageStarts{};
};

using Workbook = std::vector<Sheet>;

/// The workbook as an ".xlsx" file, or why it could not be made: it is put together in the temporary folder.
std::variant<QByteArray, WriteFailure> workbookBytes(const Workbook& workbook);

/// A number, a date or a date-time as spreadsheets hold it; nothing for any other value or an empty date.
std::optional<double> spreadsheetNumber(const AnyValue& value);

/// The number format in which a value of that type shows as a date; empty for other types.
QString dateFormatOf(TypeLetter type);

} // namespace telvoran
