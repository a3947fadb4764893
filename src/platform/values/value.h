#pragma once

#include "platform/values/date.h"
#include "platform/values/decimal.h"

#include <QString>

#include <variant>

namespace telvoran {

/// What a column, a field or a grid cell holds, where its type is not known until run time.
/// Every number is a `Decimal` here.
using Value = std::variant<QString, Decimal, Date, DateTime>;

/// Blank text, zero, or the empty date.
bool isEmpty(const Value& value);

/// Equal as the database sees it: texts compare without their trailing blanks.
bool sameValue(const Value& a, const Value& b);

/// The plain text form: a text as it stands, the shortest number, dd/mm/yy.
QString toText(const Value& value);

} // namespace telvoran
