#include "platform/values/decimal.h"

#include "platform/values/text.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <limits>
#include <ostream>
#include <stdexcept>

// The calling convention of the library that we link: values, rounding and flags as arguments.
#define DECIMAL_CALL_BY_REFERENCE 0
#define DECIMAL_GLOBAL_ROUNDING 0
#define DECIMAL_GLOBAL_EXCEPTION_FLAGS 0
#include <bid_conf.h>
#include <bid_functions.h>

namespace telvoran {

struct Decimal::Bits {
    static BID_UINT128 of(const Decimal& value) { return {{value.m_words[0], value.m_words[1]}}; }

    static Decimal from(BID_UINT128 bits)
    {
        Decimal value;
        value.m_words = {bits.w[0], bits.w[1]};
        return value;
    }
};

namespace {

constexpr _IDEC_round nearest = BID_ROUNDING_TIES_AWAY;

// What lies beyond either limit is the residue of a division, not part of the value. The second
// limit serves differences, which keep the residue of their larger operands.
constexpr int trustedDigits = 30;
constexpr int trustedPlaces = 20;

using ToIntegral = BID_UINT128 (*)(BID_UINT128, _IDEC_flags*);

BID_UINT128 toPlaces(BID_UINT128 value, int places, ToIntegral toIntegral)
{
    _IDEC_flags flags = 0;
    const BID_UINT128 whole = toIntegral(bid128_scalbn(value, places, nearest, &flags), &flags);
    return bid128_scalbn(whole, -places, nearest, &flags);
}

BID_UINT128 withoutGuardDigits(BID_UINT128 value)
{
    if (bid128_isZero(value))
        return value;
    _IDEC_flags flags = 0;
    const int wholeDigits = bid128_ilogb(value, &flags) + 1;
    const int places = std::clamp(trustedDigits - wholeDigits, 0, trustedPlaces);
    return toPlaces(value, places, bid128_round_integral_nearest_away);
}

/// An optional sign, digits with at most one point, and an optional exponent of one or two digits.
bool isNumeral(QStringView text)
{
    qsizetype at = 0;
    const auto skip = [&](auto matches, qsizetype most) {
        const qsizetype start = at;
        while (at < text.size() && at - start < most && matches(text[at]))
            ++at;
        return at - start;
    };
    const auto sign = [](QChar c) { return c == u'+' || c == u'-'; };
    constexpr qsizetype mostDigits = 200;

    skip(sign, 1);
    qsizetype digitCount = skip(isDigit, mostDigits);
    if (skip([](QChar c) { return c == u'.'; }, 1) > 0)
        digitCount += skip(isDigit, mostDigits);
    if (skip([](QChar c) { return c == u'e' || c == u'E'; }, 1) > 0) {
        skip(sign, 1);
        if (skip(isDigit, 2) == 0)
            return false;
    }
    return digitCount > 0 && at == text.size();
}

/// The value of a whole number of up to 18 digits, such as most codes and counts are; nothing for any
/// other numeral, or for -0, whose sign only the full reading keeps.
std::optional<qint64> plainWhole(QStringView text)
{
    const bool negative = text.startsWith(u'-');
    const QStringView digits = text.sliced(negative ? 1 : 0);
    constexpr qsizetype mostDigits = 18;
    if (digits.isEmpty() || digits.size() > mostDigits || !std::ranges::all_of(digits, isDigit))
        return std::nullopt;
    qint64 whole = 0;
    for (const QChar digit : digits)
        whole = whole * 10 + (digit.unicode() - u'0');
    if (negative && whole == 0)
        return std::nullopt;
    return negative ? -whole : whole;
}

} // namespace

Decimal Decimal::fromInteger(qint64 whole)
{
    return Bits::from(bid128_from_int64(whole));
}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    text = text.trimmed();
    if (const auto whole = plainWhole(text))
        return fromInteger(*whole);
    if (!isNumeral(text))
        return std::nullopt;
    // A numeral is ASCII.
    QVarLengthArray<char, 64> latin1(text.size() + 1);
    std::ranges::transform(text, latin1.begin(), [](QChar c) { return static_cast<char>(c.unicode()); });
    latin1.back() = '\0';
    _IDEC_flags flags = 0;
    return Bits::from(bid128_from_string(latin1.data(), nearest, &flags));
}

Decimal Decimal::rounded(int places) const
{
    return Bits::from(toPlaces(withoutGuardDigits(Bits::of(*this)), places, bid128_round_integral_nearest_away));
}

Decimal Decimal::truncated(int places) const
{
    return Bits::from(toPlaces(withoutGuardDigits(Bits::of(*this)), places, bid128_round_integral_zero));
}

Decimal Decimal::abs() const
{
    return Bits::from(bid128_abs(Bits::of(*this)));
}

bool Decimal::isZero() const
{
    return bid128_isZero(Bits::of(*this)) != 0;
}

qint64 Decimal::toInteger() const
{
    // Most numbers are whole ones as `fromInteger` encodes them: a coefficient of one word and exponent 0,
    // which is the high word of zero but for the sign.
    constexpr std::uint64_t sign = std::uint64_t{1} << 63;
    constexpr std::uint64_t ofWholeNumbers = Decimal().m_words[1];
    if ((m_words[1] & ~sign) == ofWholeNumbers && m_words[0] <= std::numeric_limits<qint64>::max()) {
        const auto whole = static_cast<qint64>(m_words[0]);
        return (m_words[1] & sign) != 0 ? -whole : whole;
    }
    _IDEC_flags flags = 0;
    const qint64 whole = bid128_to_int64_int(withoutGuardDigits(Bits::of(*this)), &flags);
    if ((flags & BID_INVALID_EXCEPTION) == 0)
        return whole;
    return *this < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

double Decimal::toDouble() const
{
    _IDEC_flags flags = 0;
    return bid128_to_binary64(Bits::of(*this), BID_ROUNDING_TO_NEAREST, &flags);
}

QString Decimal::toString() const
{
    if (isZero())
        return QStringLiteral("0");

    // The library writes a sign, the coefficient and the exponent: "+1250E-2". Infinity has no exponent.
    std::array<char, 64> buffer{};
    _IDEC_flags flags = 0;
    bid128_to_string(buffer.data(), Bits::of(*this), &flags);
    const std::string_view scientific(buffer.data());
    const auto mark = scientific.find('E');
    std::string_view digits = scientific.substr(1, mark == std::string_view::npos ? mark : mark - 1);
    int exponent = 0;
    if (mark != std::string_view::npos)
        std::from_chars(scientific.data() + mark + (scientific[mark + 1] == '+' ? 2 : 1),
                        scientific.data() + scientific.size(), exponent);

    for (; exponent < 0 && digits.ends_with('0'); ++exponent)
        digits.remove_suffix(1);
    const auto places = static_cast<std::size_t>(exponent < 0 ? -exponent : 0);
    const auto latin1 = [](std::string_view part) { return QLatin1String(part.data(), qsizetype(part.size())); };
    QString text;
    text.reserve(qsizetype(digits.size() + places) + 3 + std::max(exponent, 0));
    if (scientific.front() == '-')
        text += u'-';
    if (exponent >= 0) {
        text += latin1(digits);
        text.resize(text.size() + exponent, u'0');
    } else if (digits.size() <= places) {
        text += QLatin1String("0.");
        text.resize(text.size() + qsizetype(places - digits.size()), u'0');
        text += latin1(digits);
    } else {
        text += latin1(digits.substr(0, digits.size() - places));
        text += u'.';
        text += latin1(digits.substr(digits.size() - places));
    }
    return text;
}

QString Decimal::toString(int places) const
{
    QString text = rounded(places).toString();
    if (places <= 0)
        return text;
    if (!text.contains(u'.'))
        text += u'.';
    return text.leftJustified(text.indexOf(u'.') + 1 + places, u'0');
}

Decimal Decimal::operator-() const
{
    return Bits::from(bid128_negate(Bits::of(*this)));
}

Decimal& Decimal::operator+=(const Decimal& other)
{
    _IDEC_flags flags = 0;
    return *this = Bits::from(bid128_add(Bits::of(*this), Bits::of(other), nearest, &flags));
}

Decimal& Decimal::operator-=(const Decimal& other)
{
    return *this += -other;
}

Decimal& Decimal::operator*=(const Decimal& other)
{
    _IDEC_flags flags = 0;
    return *this = Bits::from(bid128_mul(Bits::of(*this), Bits::of(other), nearest, &flags));
}

Decimal& Decimal::operator/=(const Decimal& other)
{
    if (other.isZero())
        throw std::domain_error("División por cero.");
    _IDEC_flags flags = 0;
    return *this = Bits::from(bid128_div(Bits::of(*this), Bits::of(other), nearest, &flags));
}

int Decimal::compare(const Decimal& other) const
{
    _IDEC_flags flags = 0;
    if (bid128_quiet_less(Bits::of(*this), Bits::of(other), &flags))
        return -1;
    return bid128_quiet_less(Bits::of(other), Bits::of(*this), &flags) ? 1 : 0;
}

std::ostream& operator<<(std::ostream& out, const Decimal& value)
{
    return out << value.toString().toStdString();
}

} // namespace telvoran
