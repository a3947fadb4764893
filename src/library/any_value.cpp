/*
 * Converts, compares and adds values whose type is known only at run time. The functions branch on
 * the alternative that the variant holds, which `xtype` turns into a letter. Conversions without a
 * rule end in `emptyValueOf`, while comparing or adding types that do not go together ends in
 * `failOnTypes`. Equality by prefix builds on `compareValues` and so throws in the same cases.
 */
#include "library/any_value.h"

#include "platform/values/text.h"

#include <stdexcept>

namespace telvoran {

namespace {

[[noreturn]] void failOnTypes()
{
    throw std::invalid_argument("Los tipos de los operandos no coinciden.");
}

// `xcast` calls this for a number, a date or a date with time only, so the last return needs no
// test.
AnyValue castText(const QString& text, TypeLetter type)
{
    if (type == TypeLetter::Number)
        return leadingNumber(text);
    if (type == TypeLetter::Date)
        return Date::fromText(text);
    return DateTime::fromText(text);
}

AnyValue emptyValueOf(TypeLetter type)
{
    switch (type) {
    case TypeLetter::Logical:
        return false;
    case TypeLetter::Text:
        return QString();
    case TypeLetter::Number:
        return Decimal();
    case TypeLetter::Date:
        return Date();
    case TypeLetter::DateTime:
        return DateTime();
    // An object and null have no empty value of their own; both give null.
    default:
        return std::monostate();
    }
}

} // namespace

AnyValue anyValue(const Value& value)
{
    return std::visit([](const auto& held) { return AnyValue(held); }, value);
}

TypeLetter xtype(const AnyValue& value)
{
    // The letters stand in the order of the alternatives of `AnyValue`. An alternative added or
    // moved there must be added or moved here too, or values report the wrong type.
    constexpr std::string_view lettersByIndex = "LCNDTOU";
    return static_cast<TypeLetter>(lettersByIndex[value.index()]);
}

bool xisNull(const AnyValue& value)
{
    return std::holds_alternative<std::monostate>(value);
}

AnyValue xcast(const AnyValue& value, TypeLetter type)
{
    const TypeLetter from = xtype(value);
    const auto isDated = [](TypeLetter letter) { return letter == TypeLetter::Date || letter == TypeLetter::DateTime; };

    // This comes first so that a value already of the wanted type, an object included, passes
    // unchanged and does not fall through to the empty value.
    if (from == type)
        return value;
    if (from == TypeLetter::Text && (type == TypeLetter::Number || isDated(type)))
        return castText(std::get<QString>(value), type);
    if (from == TypeLetter::Number && type == TypeLetter::Text)
        return std::get<Decimal>(value).toString(0);
    if (isDated(from) && type == TypeLetter::Text)
        return textOf(value);
    if (from == TypeLetter::Date && type == TypeLetter::DateTime)
        return DateTime{std::get<Date>(value)};
    if (from == TypeLetter::DateTime && type == TypeLetter::Date)
        return std::get<DateTime>(value).date;
    // Reached by pairs without a rule, such as a number to a date. A logical cast to text also
    // lands here and gives the empty text, not ".T.".
    return emptyValueOf(type);
}

bool isEmptyValue(const AnyValue& value)
{
    // Text is tested apart because one made of blanks counts as empty, though it differs from the
    // empty text that the last line compares with.
    if (const auto* text = std::get_if<QString>(&value))
        return isBlank(*text);
    if (const auto* object = std::get_if<AnyObject>(&value))
        return !*object;
    return value == emptyValueOf(xtype(value));
}

QString textOf(const AnyValue& value)
{
    return std::visit(
        []<typename Held>(const Held& held) -> QString {
            if constexpr (std::is_same_v<Held, bool>)
                return held ? ".T." : ".F.";
            else if constexpr (std::is_same_v<Held, AnyObject>)
                return "object";
            else if constexpr (std::is_same_v<Held, std::monostate>)
                return ".NULL.";
            else
                return toText(held);
        },
        value);
}

std::weak_ordering compareValues(const AnyValue& a, const AnyValue& b)
{
    // The visitor below reads `b` as the type that `a` holds, which is valid only once the indexes
    // agree.
    if (a.index() != b.index())
        failOnTypes();
    return std::visit(
        [&b]<typename Held>(const Held& held) -> std::weak_ordering {
            // Trailing blanks are dropped on both sides, so "AB  " equals "AB". Objects are
            // compared by their pointers, so two are equal only when they are the same object; two
            // nulls are equal.
            if constexpr (std::is_same_v<Held, QString>)
                return composed(trimRight(held)).compare(composed(trimRight(std::get<QString>(b)))) <=> 0;
            else
                return held <=> std::get<Held>(b);
        },
        a);
}

bool matchesByPrefix(const AnyValue& value, const AnyValue& sought)
{
    // Besides finding equal values, this call throws on different types, so `sought` is known to
    // be a text when it is read as one below. The test has a direction: "ABC" matches a sought
    // "AB", but "AB" does not match a sought "ABC".
    if (compareValues(value, sought) == 0)
        return true;
    return xtype(value) == TypeLetter::Text
           && beginsWith(composed(std::get<QString>(value)), composed(std::get<QString>(sought)));
}

AnyValue addValues(const AnyValue& a, const AnyValue& b)
{
    const auto* number = std::get_if<Decimal>(&b);
    if (number && xtype(a) == TypeLetter::Number)
        return std::get<Decimal>(a) + *number;
    // The date must be the first operand; a number plus a date throws, as does a date with time
    // plus a number.
    if (number && xtype(a) == TypeLetter::Date)
        return std::get<Date>(a) + static_cast<int>(number->toInteger());
    if (xtype(a) == TypeLetter::Text && xtype(b) == TypeLetter::Text)
        return QString(std::get<QString>(a) + std::get<QString>(b));
    failOnTypes();
}

} // namespace telvoran
