#pragma once

#include "platform/values/value.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

// A table is declared once. Binding, padding, cutting, field widths and the sandbox's schema all
// come from that declaration:
//
//     TELVORAN_TABLE(GRUPOS,
//         (ProdGrupCo, integer(3).key()),  // group code
//         (ProdGrupDe, text(30)))          // description
//
// gives `GRUPOS::ProdGrupCo` (a `Column<int>`), `GRUPOS::ProdGrupDe` and `GRUPOS::table`. The key is
// made of the key columns in the order of their declaration. A column that the ERP shows in a picture
// of its own declares it too: `integer(9).shownAs("9,9,99,99,999")`.

namespace telvoran {

enum class ColumnType : std::uint8_t { Text, LongText, Integer, Number, Date, DateTime };

/// Identifies a column by its name, whatever the case in which the database spells it.
constexpr std::uint64_t columnId(std::string_view name)
{
    std::uint64_t hash = 0xcbf29ce484222325; // FNV-1a
    for (const char letter : name)
        hash = (hash ^ static_cast<unsigned char>(letter | 0x20)) * 0x100000001b3;
    return hash;
}

struct ColumnValue;

/// A column, for code that serves columns of any type.
struct ColumnInfo {
    ColumnType type = ColumnType::Text;
    int width = 0; ///< characters, or digits with the decimals
    int decimals = 0;
    /// The ERP's picture of its values on screen, such as "9,9,99,99,999"; without one, its width says.
    const char* picture = nullptr;
    bool isKey = false;
    const char* tableName = "";
    const char* name = "";
    std::uint64_t id = 0;

    /// What NULL reads as: blanks, zero or the empty date.
    [[nodiscard]] Value blank() const;
    /// The value as this column stores it: cut and padded, or rounded. It must be of the column's type.
    [[nodiscard]] ColumnValue with(const Value& value) const;
    /// False for a text that would be cut, or a number with more digits than are declared.
    [[nodiscard]] bool fits(const Value& value) const;

    friend constexpr bool operator==(const ColumnInfo& a, const ColumnInfo& b)
    {
        return a.id == b.id && std::string_view(a.tableName) == b.tableName;
    }
};

/// A column together with a value that it can store.
struct ColumnValue {
    ColumnInfo column;
    Value value;
};

/// A column whose values are of type `T`.
template <typename T>
struct Column : ColumnInfo {
    using Type = T;

    /// `LOGIN::WkstUsua(667)`: this column with that value, to be written or looked for.
    ColumnValue operator()(const T& value) const { return with(value); }

    template <typename Code>
    requires std::is_enum_v<Code> ColumnValue operator()(Code code) const
    {
        return with(Decimal(static_cast<qint64>(code)));
    }

    [[nodiscard]] constexpr Column key() const
    {
        Column column = *this;
        column.isKey = true;
        return column;
    }

    /// Shown on screen in that picture of the ERP.
    [[nodiscard]] constexpr Column shownAs(const char* display) const
    {
        Column column = *this;
        column.picture = display;
        return column;
    }

    /// Also names a computed column of a query: `ColumnTypes::integer(9).named("Total")`.
    [[nodiscard]] constexpr Column named(const char* columnName, const char* ofTable = "") const
    {
        Column column = *this;
        column.tableName = ofTable;
        column.name = columnName;
        column.id = columnId(columnName);
        return column;
    }
};

/// The types that a declaration chooses from.
struct ColumnTypes {
    /// Fixed width: read back padded, compared without trailing blanks.
    static constexpr Column<QString> text(int width) { return {{ColumnType::Text, width}}; }
    /// Up to `limit` characters, never padded.
    static constexpr Column<QString> longText(int limit) { return {{ColumnType::LongText, limit}}; }
    /// Up to 9 digits.
    static constexpr Column<int> integer(int digits) { return {{ColumnType::Integer, digits}}; }
    /// Up to 18 digits: product codes, envelope numbers.
    static constexpr Column<qint64> bigInteger(int digits) { return {{ColumnType::Integer, digits}}; }
    /// DECIMAL(digits, decimals)
    static constexpr Column<Decimal> number(int digits, int decimals)
    {
        return {{ColumnType::Number, digits, decimals}};
    }
    static constexpr Column<Date> date() { return {{ColumnType::Date, 8}}; }
    /// To the second.
    static constexpr Column<DateTime> dateTime() { return {{ColumnType::DateTime, 17}}; }
};

struct Table {
    const char* name;
    std::span<const ColumnInfo> columns;
};

} // namespace telvoran

// clang-format off
#define TELVORAN_TABLE(NAME, ...)                                                                  \
    struct NAME : private ::telvoran::ColumnTypes {                                                \
        static constexpr const char* tableName = #NAME;                                            \
        TELVORAN_EACH(TELVORAN_DECLARE_COLUMN, __VA_ARGS__)                                        \
        static constexpr ::telvoran::ColumnInfo columns[] = {                                      \
            TELVORAN_EACH(TELVORAN_LIST_COLUMN, __VA_ARGS__)};                                     \
        static constexpr ::telvoran::Table table{tableName, columns};                              \
    };
#define TELVORAN_DECLARE_COLUMN(NAME, TYPE) static constexpr auto NAME = TYPE.named(#NAME, tableName);
#define TELVORAN_LIST_COLUMN(NAME, TYPE) NAME,

// Applies MACRO to each of up to 150 bracketed argument lists.
#define TELVORAN_EACH(MACRO, ...) TELVORAN_RESCAN(TELVORAN_EACH_STEP(MACRO, __VA_ARGS__))
#define TELVORAN_EACH_STEP(MACRO, FIRST, ...) \
    MACRO FIRST __VA_OPT__(TELVORAN_EACH_AGAIN TELVORAN_BRACKETS (MACRO, __VA_ARGS__))
#define TELVORAN_EACH_AGAIN() TELVORAN_EACH_STEP
#define TELVORAN_BRACKETS ()
#define TELVORAN_RESCAN(...) TELVORAN_R3(TELVORAN_R3(TELVORAN_R3(TELVORAN_R3(TELVORAN_R3(__VA_ARGS__)))))
#define TELVORAN_R3(...) TELVORAN_R2(TELVORAN_R2(TELVORAN_R2(TELVORAN_R2(TELVORAN_R2(__VA_ARGS__)))))
#define TELVORAN_R2(...) TELVORAN_R1(TELVORAN_R1(TELVORAN_R1(TELVORAN_R1(TELVORAN_R1(__VA_ARGS__)))))
#define TELVORAN_R1(...) __VA_ARGS__
// clang-format on
