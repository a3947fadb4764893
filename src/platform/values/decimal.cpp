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

// The layout of a decimal128 whose coefficient is held in binary, the only one that the library writes
// for a finite number: the sign, then 14 bits of the exponent, then the coefficient's upper 49 bits.
constexpr std::uint64_t signBit = std::uint64_t{1} << 63;
constexpr int exponentShift = 49;
constexpr std::uint64_t exponentField = 0x3FFF;
constexpr std::uint64_t upperCoefficient = (std::uint64_t{1} << exponentShift) - 1;
constexpr int exponentBias = 6176;

/// An unsigned number of two words: a coefficient, or a product of two words.
struct Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    friend constexpr auto operator<=>(const Wide&, const Wide&) = default;
};

constexpr Wide product(std::uint64_t a, std::uint64_t b)
{
    constexpr std::uint64_t half = 0xFFFF'FFFF;
    const std::uint64_t lowest = (a & half) * (b & half);
    const std::uint64_t cross1 = (a >> 32) * (b & half);
    const std::uint64_t cross2 = (a & half) * (b >> 32);
    const std::uint64_t middle = (lowest >> 32) + (cross1 & half) + (cross2 & half);
    return {(a >> 32) * (b >> 32) + (cross1 >> 32) + (cross2 >> 32) + (middle >> 32), (middle << 32) | (lowest & half)};
}

constexpr Wide sum(Wide a, Wide b)
{
    const std::uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

/// For a >= b.
constexpr Wide difference(Wide a, Wide b)
{
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

constexpr std::array<std::uint64_t, 20> powersOfTen = [] {
    std::array<std::uint64_t, 20> powers{1};
    for (std::size_t each = 1; each < powers.size(); ++each)
        powers[each] = powers[each - 1] * 10;
    return powers;
}();
constexpr int mostWordPower = int(powersOfTen.size()) - 1;
// The first coefficient of 35 digits, which the format cannot hold.
constexpr Wide tooManyDigits = product(powersOfTen[17], powersOfTen[17]);

/// A finite number whose coefficient fits one word, as nearly every amount, quantity, rate and code does,
/// with an exponent so far inside the format's range that no sum, product or rounding of two of them leaves it.
/// Integer arithmetic on these gives the very encoding that the library gives; anything else goes to it.
struct Small {
    static constexpr int mostExponent = 3000;

    std::uint64_t coefficient;
    int exponent;
    bool negative;

    // The exponents of infinities, NaNs and the other encoding lie beyond any that this accepts.
    static std::optional<Small> of(BID_UINT128 bits)
    {
        const std::uint64_t high = bits.w[1];
        const int exponent = int((high >> exponentShift) & exponentField) - exponentBias;
        if ((high & upperCoefficient) != 0 || exponent < -mostExponent || exponent > mostExponent)
            return std::nullopt;
        return Small{bits.w[0], exponent, (high & signBit) != 0};
    }
};

/// A coefficient of at most 34 digits and an exponent inside the format's range.
BID_UINT128 encoded(Wide coefficient, int exponent, bool negative)
{
    return {{coefficient.low, (negative ? signBit : 0)
                                  | static_cast<std::uint64_t>(exponent + exponentBias) << exponentShift
                                  | coefficient.high}};
}

/// The coefficient of a small number at an exponent `scale` places lower, when that has at most 34 digits.
std::optional<Wide> scaledDown(const Small& value, int scale)
{
    if (scale == 0)
        return Wide{0, value.coefficient};
    if (scale > mostWordPower)
        return std::nullopt;
    const Wide scaled = product(value.coefficient, powersOfTen[std::size_t(scale)]);
    if (scaled >= tooManyDigits)
        return std::nullopt;
    return scaled;
}

/// The sum of two small numbers when it is exact, with the exponent of the finer one, as the library gives it.
std::optional<BID_UINT128> exactSum(const Small& a, const Small& b)
{
    const bool aIsFiner = a.exponent <= b.exponent;
    const Small& finer = aIsFiner ? a : b;
    const Small& coarser = aIsFiner ? b : a;
    const auto scaled = scaledDown(coarser, coarser.exponent - finer.exponent);
    if (!scaled)
        return std::nullopt;
    const Wide other{0, finer.coefficient};
    if (a.negative == b.negative) {
        const Wide total = sum(*scaled, other);
        if (total >= tooManyDigits)
            return std::nullopt;
        return encoded(total, finer.exponent, a.negative);
    }
    // A sum that cancels is +0 unless rounding goes towards minus infinity, which ours never does.
    if (*scaled == other)
        return encoded({}, finer.exponent, false);
    return *scaled > other ? encoded(difference(*scaled, other), finer.exponent, coarser.negative)
                           : encoded(difference(other, *scaled), finer.exponent, finer.negative);
}

/// The product of two small numbers when it is exact.
std::optional<BID_UINT128> exactProduct(const Small& a, const Small& b)
{
    const Wide coefficient = product(a.coefficient, b.coefficient);
    if (coefficient >= tooManyDigits)
        return std::nullopt;
    return encoded(coefficient, a.exponent + b.exponent, a.negative != b.negative);
}

/// -1, 0 or 1 as a is below, equal to or above b.
int compareSmall(const Small& a, const Small& b)
{
    const auto signum = [](const Small& value) { return value.coefficient == 0 ? 0 : value.negative ? -1 : 1; };
    const int sign = signum(a);
    if (sign != signum(b))
        return sign < signum(b) ? -1 : 1;
    if (sign == 0)
        return 0;
    // Of the same sign: compare their sizes, the coarser one brought to the finer one's exponent. One that
    // cannot be brought there without reaching 35 digits is the larger, since the other has 20 at most.
    const bool aIsFiner = a.exponent <= b.exponent;
    const Small& finer = aIsFiner ? a : b;
    const Small& coarser = aIsFiner ? b : a;
    const auto scaled = scaledDown(coarser, coarser.exponent - finer.exponent);
    const Wide other{0, finer.coefficient};
    const int coarserIsLarger = !scaled || *scaled > other ? 1 : *scaled == other ? 0 : -1;
    return sign * (aIsFiner ? -coarserIsLarger : coarserIsLarger);
}

/// The number rounded or cut to that many places, as scaling, taking the whole part and scaling back gives it.
std::optional<BID_UINT128> smallToPlaces(const Small& value, int places, bool awayFromHalf)
{
    if (places < -Small::mostExponent || places > Small::mostExponent)
        return std::nullopt;
    const int dropped = -(value.exponent + places);
    if (dropped <= 0)
        return encoded({0, value.coefficient}, value.exponent, value.negative);
    if (dropped > mostWordPower)
        return encoded({}, -places, value.negative);
    const std::uint64_t unit = powersOfTen[std::size_t(dropped)];
    const std::uint64_t rest = value.coefficient % unit;
    const std::uint64_t whole = value.coefficient / unit + (awayFromHalf && rest >= unit - rest ? 1 : 0);
    return encoded({0, whole}, -places, value.negative);
}

/// A small number of at most 20 places, whose digits, 20 at most, are all trusted: `withoutGuardDigits`
/// leaves it as it is.
std::optional<Small> withoutGuardDigitsAlready(BID_UINT128 value)
{
    const auto small = Small::of(value);
    if (!small || small->exponent < -trustedPlaces)
        return std::nullopt;
    return small;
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

/// A numeral of at most 19 digits and no exponent, as nearly every amount, rate and code is written, read as
/// the library reads it: its digits are the coefficient, and its places the exponent, so "-0.50" is minus 50
/// hundredths. Nothing for any other text.
std::optional<BID_UINT128> plainNumeral(QStringView text)
{
    constexpr int mostDigits = 19;
    const bool hasSign = !text.isEmpty() && (text.front() == u'-' || text.front() == u'+');
    const bool negative = hasSign && text.front() == u'-';
    std::uint64_t coefficient = 0;
    int digits = 0;
    int places = 0;
    bool afterPoint = false;
    for (const QChar each : text.sliced(hasSign ? 1 : 0)) {
        if (isDigit(each)) {
            if (++digits > mostDigits)
                return std::nullopt;
            coefficient = coefficient * 10 + (each.unicode() - u'0');
            places += afterPoint ? 1 : 0;
        } else if (each == u'.' && !afterPoint) {
            afterPoint = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    return encoded({0, coefficient}, -places, negative);
}

} // namespace

Decimal Decimal::fromInteger(qint64 whole)
{
    const auto magnitude = static_cast<std::uint64_t>(whole);
    return Bits::from(encoded({0, whole < 0 ? 0 - magnitude : magnitude}, 0, whole < 0));
}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    text = text.trimmed();
    if (const auto plain = plainNumeral(text))
        return Bits::from(*plain);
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
    if (const auto small = withoutGuardDigitsAlready(Bits::of(*this)))
        if (const auto result = smallToPlaces(*small, places, true))
            return Bits::from(*result);
    return Bits::from(toPlaces(withoutGuardDigits(Bits::of(*this)), places, bid128_round_integral_nearest_away));
}

Decimal Decimal::truncated(int places) const
{
    if (const auto small = withoutGuardDigitsAlready(Bits::of(*this)))
        if (const auto result = smallToPlaces(*small, places, false))
            return Bits::from(*result);
    return Bits::from(toPlaces(withoutGuardDigits(Bits::of(*this)), places, bid128_round_integral_zero));
}

Decimal Decimal::abs() const
{
    return {m_words[0], m_words[1] & ~signBit};
}

bool Decimal::isZero() const
{
    if (const auto small = Small::of(Bits::of(*this)))
        return small->coefficient == 0;
    return bid128_isZero(Bits::of(*this)) != 0;
}

qint64 Decimal::toInteger() const
{
    // Most numbers are whole ones as `fromInteger` encodes them: a coefficient of one word and exponent 0.
    if (const auto small = Small::of(Bits::of(*this));
        small && small->exponent == 0 && small->coefficient <= std::uint64_t{std::numeric_limits<qint64>::max()}) {
        const auto whole = static_cast<qint64>(small->coefficient);
        return small->negative ? -whole : whole;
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

namespace {

/// A finite number as its digits, the power of ten that they are multiplied by, and its sign.
struct Scientific {
    std::string_view digits;
    int exponent = 0;
    bool negative = false;
};

/// `buffer` holds the digits.
Scientific scientificOf(BID_UINT128 bits, std::array<char, 64>& buffer)
{
    if (const auto small = Small::of(bits)) {
        const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), small->coefficient);
        return {std::string_view(buffer.data(), written.ptr), small->exponent, small->negative};
    }
    // The library writes a sign, the coefficient and the exponent: "+1250E-2". Infinity has no exponent.
    _IDEC_flags flags = 0;
    bid128_to_string(buffer.data(), bits, &flags);
    const std::string_view scientific(buffer.data());
    const auto mark = scientific.find('E');
    Scientific number{scientific.substr(1, mark == std::string_view::npos ? mark : mark - 1), 0,
                      scientific.front() == '-'};
    if (mark != std::string_view::npos)
        std::from_chars(scientific.data() + mark + (scientific[mark + 1] == '+' ? 2 : 1),
                        scientific.data() + scientific.size(), number.exponent);
    return number;
}

/// "12.5", "0.001" or "1200": without an exponent, and without zeros at the end of a fraction.
QString plainText(Scientific number)
{
    auto& [digits, exponent, negative] = number;
    for (; exponent < 0 && digits.ends_with('0'); ++exponent)
        digits.remove_suffix(1);
    const auto places = static_cast<std::size_t>(exponent < 0 ? -exponent : 0);
    const std::size_t length = (negative ? 1 : 0)
                               + (exponent >= 0             ? digits.size() + std::size_t(exponent)
                                  : digits.size() <= places ? 2 + places
                                                            : digits.size() + 1);
    QString text(qsizetype(length), Qt::Uninitialized);
    QChar* out = text.data();
    const auto put = [&](std::string_view part) {
        out = std::transform(part.begin(), part.end(), out, [](char each) { return QLatin1Char(each); });
    };
    const auto zeros = [&](std::size_t count) { out = std::fill_n(out, count, u'0'); };
    if (negative)
        *out++ = u'-';
    if (exponent >= 0) {
        put(digits);
        zeros(std::size_t(exponent));
    } else if (digits.size() <= places) {
        put("0.");
        zeros(places - digits.size());
        put(digits);
    } else {
        put(digits.substr(0, digits.size() - places));
        *out++ = u'.';
        put(digits.substr(digits.size() - places));
    }
    return text;
}

} // namespace

QString Decimal::toString() const
{
    if (isZero())
        return QStringLiteral("0");
    std::array<char, 64> buffer{};
    return plainText(scientificOf(Bits::of(*this), buffer));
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
    return {m_words[0], m_words[1] ^ signBit};
}

Decimal& Decimal::operator+=(const Decimal& other)
{
    const auto small = Small::of(Bits::of(*this));
    const auto otherSmall = Small::of(Bits::of(other));
    if (small && otherSmall)
        if (const auto result = exactSum(*small, *otherSmall))
            return *this = Bits::from(*result);
    _IDEC_flags flags = 0;
    return *this = Bits::from(bid128_add(Bits::of(*this), Bits::of(other), nearest, &flags));
}

Decimal& Decimal::operator-=(const Decimal& other)
{
    return *this += -other;
}

Decimal& Decimal::operator*=(const Decimal& other)
{
    const auto small = Small::of(Bits::of(*this));
    const auto otherSmall = Small::of(Bits::of(other));
    if (small && otherSmall)
        if (const auto result = exactProduct(*small, *otherSmall))
            return *this = Bits::from(*result);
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
    const auto small = Small::of(Bits::of(*this));
    const auto otherSmall = Small::of(Bits::of(other));
    if (small && otherSmall)
        return compareSmall(*small, *otherSmall);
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
