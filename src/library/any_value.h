#pragma once

#include "platform/values/value.h"

#include <memory>

namespace telvoran {

/// An object held by reference, such as one array inside another.
using AnyObject = std::shared_ptr<void>;

/// What the library's arrays and cursors hold: the values of a column, a logical, an object or null.
/// A new one is false.
using AnyValue = std::variant<bool, QString, Decimal, Date, DateTime, AnyObject, std::monostate>;

/// The kinds of value, by the letters that the ERP knows them by.
enum class TypeLetter : char {
    Logical = 'L',
    Text = 'C',
    Number = 'N',
    Date = 'D',
    DateTime = 'T',
    Object = 'O',
    Undefined = 'U',
};

AnyValue anyValue(const Value& value);

/// The type letter of a value.
TypeLetter xtype(const AnyValue& value);

/// Whether a value is null.
bool xisNull(const AnyValue& value);

/// The value converted to another type; where there is no conversion, that type's empty value.
AnyValue xcast(const AnyValue& value, TypeLetter type);

/// False, blank text, zero, an empty date, no object or null.
bool isEmptyValue(const AnyValue& value);

/// The default text form: ".T.", "12.5", "31/12/25", "object".
QString textOf(const AnyValue& value);

/// Orders two values of one type; texts by character code, composed and without their trailing blanks, so
/// that an accent written apart matches the letter that holds it. Throws
/// std::invalid_argument for values of different types.
std::weak_ordering compareValues(const AnyValue& a, const AnyValue& b);

/// The ERP's ordinary equality: a text matches one that it begins with. Throws as `compareValues` does.
bool matchesByPrefix(const AnyValue& value, const AnyValue& sought);

/// Two numbers added, two texts joined, or days added to a date. Throws std::invalid_argument for
/// anything else.
AnyValue addValues(const AnyValue& a, const AnyValue& b);

} // namespace telvoran
