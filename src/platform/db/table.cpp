/*
 * Applies a column's declaration to values: what stands for NULL, how a value is stored, and
 * whether it would go in without loss. The blank value also fixes which alternative of `Value`
 * each type uses, which the check in `with` relies on.
 */
#include "platform/db/table.h"

#include "platform/values/text.h"

#include <stdexcept>
#include <string>

namespace telvoran {

Value ColumnInfo::blank() const
{
    switch (type) {
    case ColumnType::Text:
        return blanks(width);
    case ColumnType::LongText:
        return QString();
    case ColumnType::Date:
        return Date();
    case ColumnType::DateTime:
        return DateTime();
    case ColumnType::Integer:
    case ColumnType::Number:
        break;
    }
    return Decimal();
}

ColumnValue ColumnInfo::with(const Value& value) const
{
    if (value.index() != blank().index())
        throw std::logic_error(std::string("a value of another type for the column ") + name);

    switch (type) {
    case ColumnType::Text:
        return {*this, fit(std::get<QString>(value), width)};
    case ColumnType::LongText:
        // Kept as written, since a signed document is stored here: cut only at a whole character.
        return {*this, leftCodePoints(withoutHalves(std::get<QString>(value)), width)};
    case ColumnType::Integer:
    case ColumnType::Number:
        // An integer is held as a `Decimal` too, and its declaration leaves `decimals` at 0.
        // Digits beyond the width are not refused here; `fits` tells of them.
        return {*this, std::get<Decimal>(value).rounded(decimals)};
    case ColumnType::DateTime:
        return {*this, std::get<DateTime>(value).toWholeSeconds()};
    case ColumnType::Date:
        break;
    }
    return {*this, value};
}

bool ColumnInfo::fits(const Value& value) const
{
    if (const auto* text = std::get_if<QString>(&value))
        return codePointCount(type == ColumnType::Text ? composed(trimRight(*text)) : *text) <= width;
    if (const auto* number = std::get_if<Decimal>(&value)) {
        // Rounding comes first, since it can add a digit: with 5 digits and 2 decimals, 999.999
        // becomes 1000, whose 4 digits exceed the 3 allowed. A whole part of zero passes by
        // itself, or 0.50 would not fit 2 digits with 2 decimals.
        const Decimal whole = number->rounded(decimals).abs().truncated();
        return whole.isZero() || whole.toString().size() <= width - decimals;
    }
    return true;
}

} // namespace telvoran
