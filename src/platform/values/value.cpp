/*
 * Each function tries the alternatives of a Value in turn with std::get_if, so the closing
 * std::get of DateTime runs only once the other three are ruled out. A type added to the variant
 * needs a branch here, or that call throws.
 */
#include "platform/values/value.h"

#include "platform/values/text.h"

namespace telvoran {

bool isEmpty(const Value& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return isBlank(*text);
    if (const auto* number = std::get_if<Decimal>(&value))
        return number->isZero();
    if (const auto* date = std::get_if<Date>(&value))
        return date->isEmpty();
    return std::get<DateTime>(value).isEmpty();
}

bool sameValue(const Value& a, const Value& b)
{
    const auto* textA = std::get_if<QString>(&a);
    const auto* textB = std::get_if<QString>(&b);
    // Values of different types are never equal: the text "5" differs from the number 5.
    return textA && textB ? sameText(*textA, *textB) : a == b;
}

QString toText(const Value& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* number = std::get_if<Decimal>(&value))
        return number->toString();
    if (const auto* date = std::get_if<Date>(&value))
        return date->toText();
    return std::get<DateTime>(value).toText();
}

} // namespace telvoran
