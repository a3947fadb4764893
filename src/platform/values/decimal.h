#pragma once

#include <QString>

#include <array>
#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <optional>

namespace telvoran {

/// An exact decimal number of 34 digits: money, quantities, rates and decimal keys.
///
/// The policy, stated once: nothing is rounded unless a business rule says so, and then halves go
/// away from zero. The last digits are guard digits, which `rounded` and `truncated` settle first,
/// so that a quotient that is multiplied back does not miss a half.
class Decimal {
public:
    constexpr Decimal() = default;

    template <std::integral Integer>
        requires(!std::same_as<Integer, bool>)
    Decimal(Integer whole) : Decimal(fromInteger(static_cast<qint64>(whole))) {}

    /// No binary fraction becomes money: write `1.05_dec`.
    template <std::floating_point Binary>
    Decimal(Binary) = delete;

    /// Reads "-12.50" or "1e-5", with blanks around it; nothing for any other text.
    static std::optional<Decimal> parse(QStringView text);

    [[nodiscard]] Decimal rounded(int places = 0) const;
    [[nodiscard]] Decimal truncated(int places = 0) const;
    [[nodiscard]] Decimal abs() const;
    [[nodiscard]] bool isZero() const;

    /// The whole part, or the nearest 64-bit number when it is larger than that.
    [[nodiscard]] qint64 toInteger() const;
    /// For drawing, and for file formats that hold nothing else.
    [[nodiscard]] double toDouble() const;
    /// The shortest plain form, under any locale: "12.5", "0", "-0.001".
    [[nodiscard]] QString toString() const;
    /// Rounded, with exactly that many decimals: "12.50".
    [[nodiscard]] QString toString(int places) const;

    Decimal operator-() const;
    Decimal& operator+=(const Decimal& other);
    Decimal& operator-=(const Decimal& other);
    Decimal& operator*=(const Decimal& other);
    /// Throws std::domain_error for a divisor of 0.
    Decimal& operator/=(const Decimal& other);

    friend Decimal operator+(Decimal a, const Decimal& b) { return a += b; }
    friend Decimal operator-(Decimal a, const Decimal& b) { return a -= b; }
    friend Decimal operator*(Decimal a, const Decimal& b) { return a *= b; }
    friend Decimal operator/(Decimal a, const Decimal& b) { return a /= b; }
    friend bool operator==(const Decimal& a, const Decimal& b) { return a.compare(b) == 0; }
    friend std::weak_ordering operator<=>(const Decimal& a, const Decimal& b) { return a.compare(b) <=> 0; }

private:
    struct Bits;

    constexpr Decimal(std::uint64_t low, std::uint64_t high) : m_words{low, high} {}

    static Decimal fromInteger(qint64 whole);
    [[nodiscard]] int compare(const Decimal& other) const;

    /// IEEE 754 decimal128, low word first; this is 0 with exponent 0.
    std::array<std::uint64_t, 2> m_words{0, 0x3040000000000000};

    friend consteval Decimal operator""_dec(const char* digits);
};

/// An exact literal: `1.005_dec`, `1'000.50_dec` or `1e15_dec`. The compiler encodes it, with the coefficient
/// and the exponent as written, as `parse` encodes its text: "0.50" is 50 hundredths. A literal of more digits
/// than the format holds does not compile.
consteval Decimal operator""_dec(const char* digits)
{
    constexpr int mostDigits = 34;
    constexpr int exponentBias = 6176;
    constexpr int highestBiasedExponent = 12'287;
    constexpr int exponentShift = 49; // in the high word, above the coefficient's top 49 bits
    const auto isDigit = [](char each) { return each >= '0' && each <= '9'; };

    std::array<std::uint64_t, 4> coefficient{}; // in 32-bit limbs, the lowest first
    int significantDigits = 0;
    int exponent = 0;
    bool afterPoint = false;
    const char* at = digits;
    for (; *at != '\0' && *at != 'e' && *at != 'E'; ++at) {
        if (*at == '\'')
            continue;
        if (*at == '.') {
            afterPoint = true;
            continue;
        }
        if (!isDigit(*at))
            throw "not a decimal literal";
        std::uint64_t carry = static_cast<std::uint64_t>(*at - '0');
        for (std::uint64_t& limb : coefficient) {
            const std::uint64_t value = limb * 10 + carry;
            limb = value & 0xFFFF'FFFF;
            carry = value >> 32;
        }
        significantDigits += significantDigits > 0 || *at != '0' ? 1 : 0;
        exponent -= afterPoint ? 1 : 0;
    }
    if (*at != '\0') {
        const bool negative = *++at == '-';
        at += *at == '-' || *at == '+' ? 1 : 0;
        int written = 0;
        for (; isDigit(*at); ++at)
            written = written * 10 + (*at - '0');
        if (*at != '\0')
            throw "not a decimal literal";
        exponent += negative ? -written : written;
    }
    if (significantDigits > mostDigits || exponent + exponentBias < 0
        || exponent + exponentBias > highestBiasedExponent)
        throw "a decimal literal beyond the format";
    const auto high =
        (static_cast<std::uint64_t>(exponent + exponentBias) << exponentShift) | coefficient[3] << 32 | coefficient[2];
    return {coefficient[1] << 32 | coefficient[0], high};
}

std::ostream& operator<<(std::ostream& out, const Decimal& value);

} // namespace telvoran
