#include "platform/values/text.h"
#include "platform/values/value.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <bit>

namespace telvoran {
namespace {

using namespace std::chrono_literals;

TEST(Decimal, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ((1.005_dec).toString(2), "1.01");
    EXPECT_EQ((-2.5_dec).toString(0), "-3");
    EXPECT_EQ((2.4999_dec).toString(0), "2");
    EXPECT_EQ((-0.004_dec).toString(2), "0.00");
    EXPECT_EQ((-1.239_dec).truncated(2).toString(), "-1.23");
    EXPECT_EQ(Decimal(1250).rounded(-2), 1300);
    EXPECT_EQ(10.02_dec + 2.20_dec, 12.22_dec);
}

TEST(Decimal, AQuotientMultipliedBackKeepsItsHalf)
{
    EXPECT_EQ((0.125_dec / 3 * 3).rounded(2), 0.13_dec);
    for (int divisor = 1; divisor < 500; ++divisor) {
        EXPECT_EQ((0.125_dec / divisor * divisor).rounded(2), 0.13_dec) << divisor;
        EXPECT_EQ((Decimal(1000000) / divisor * divisor - 999999.995_dec).rounded(2), 0.01_dec) << divisor;
        EXPECT_EQ((Decimal(7) / divisor * divisor).toInteger(), 7) << divisor;
    }
    EXPECT_THROW(Decimal(1) / 0, std::domain_error);
}

TEST(Decimal, ReadsAndWritesPlainNumerals)
{
    const std::pair<QString, QString> cases[] = {
        {" 12.500 ", "12.5"},
        {"-0.00100", "-0.001"},
        {"1.0e-05", "0.00001"},
        {"12E3", "12000"},
        {"+.5", "0.5"},
        {"7.", "7"},
        {"-0", "0"},
        {"100", "100"},
        {" 007 ", "7"},
        {"-42", "-42"},
        {"999999999999999999", "999999999999999999"},
        {"-12345678901234567890", "-12345678901234567890"},
        {"123456789012345678901234567890.1", "123456789012345678901234567890.1"},
    };
    for (const auto& [text, shortest] : cases)
        EXPECT_EQ(Decimal::parse(text).value().toString(), shortest);
    for (const QString text : {"", "-", ".", "1,5", "1.2.3", "NaN", "Inf", "1e", "1e9999", "1 2", "--1", "1-"})
        EXPECT_FALSE(Decimal::parse(text)) << text.toStdString();
    EXPECT_EQ((1e30_dec).toInteger(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(Decimal(std::numeric_limits<qint64>::min()).toInteger(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(Decimal(-42).toInteger(), -42);
    EXPECT_EQ((-42.99_dec).toInteger(), -42);
    EXPECT_EQ((1.2e3_dec).toInteger(), 1200);
}

// A literal that the compiler encodes is the very number that reading its text gives, exponent and all: a
// sum or a product takes the exponent of its operands, so a literal of another form would change the result's.
TEST(Decimal, ALiteralIsTheNumberThatItsTextReads)
{
#define LITERAL(digits)                                                                                                \
    std::pair                                                                                                          \
    {                                                                                                                  \
        digits##_dec, QStringLiteral(#digits)                                                                          \
    }
    const std::pair<Decimal, QString> cases[] = {
        LITERAL(0),
        LITERAL(7),
        LITERAL(100),
        LITERAL(123456789012345678),
        LITERAL(0.50),
        LITERAL(0.0000005),
        LITERAL(1.005),
        LITERAL(999999.995),
        LITERAL(1'000'000.50),
        LITERAL(1e15),
        LITERAL(1e30),
        LITERAL(1.5e-3),
        LITERAL(12345678901.23455),
        LITERAL(0.8333333333333333333333333333333),
        LITERAL(9999999999999999999999999999999999),
    };
#undef LITERAL
    using Words = std::array<std::uint64_t, 2>;
    for (const auto& [literal, text] : cases) {
        const Decimal read = Decimal::parse(QString(text).remove(u'\'')).value();
        EXPECT_EQ(std::bit_cast<Words>(literal), std::bit_cast<Words>(read)) << text.toStdString();
        EXPECT_EQ(literal.toString(), read.toString());
    }
}

TEST(Text, OnlyBlanksAreTrimmedOrIgnored)
{
    EXPECT_EQ(trimBlanks("  \u00a0a\r\n "), "\u00a0a\r\n");
    EXPECT_FALSE(isBlank(u"\u0085"));
    EXPECT_EQ(fit("añob", 3), "año");
    EXPECT_EQ(fit("ñ", 3), "ñ  ");
    EXPECT_TRUE(sameText("AB  ", "AB"));
    EXPECT_FALSE(sameText("ABC", "AB"));
    EXPECT_TRUE(beginsWith("ABC", "AB"));
    EXPECT_TRUE(beginsWith("AB", "AB  "));
    EXPECT_FALSE(beginsWith("ABC", "AB "));
}

TEST(Text, LeadingNumber)
{
    EXPECT_EQ(leadingNumber(u" -12.5kg"), -12.5_dec);
    EXPECT_EQ(leadingNumber(u"587:25"), 587);
    EXPECT_EQ(leadingNumber(u"1e3"), 1);
    EXPECT_EQ(leadingNumber(u"-kg1"), 0);
}

TEST(Text, NumbersGiveUpDecimalsBeforeTheyOverflow)
{
    EXPECT_EQ(formatNumber(45, 6, 2), " 45.00");
    EXPECT_EQ(formatNumber(3240, 6, 2), "3240.0");
    EXPECT_EQ(formatNumber(99999.96_dec, 6, 2), "100000");
    EXPECT_EQ(formatNumber(-99999.5_dec, 6, 2), "******");
}

TEST(Date, CenturyWindowAndInvalidTexts)
{
    EXPECT_EQ(Date::fromText(u"31/12/39"), Date(2039, 12, 31));
    EXPECT_EQ(Date::fromText(u" 1/ 1/40"), Date(1940, 1, 1));
    EXPECT_EQ(Date::fromText(u"29/02/2024").toText(), "29/02/24");
    for (const QString text : {"29/02/23", "  /  /  ", "", "1/2", "01/01/-1"})
        EXPECT_TRUE(Date::fromText(text).isEmpty()) << text.toStdString();
    EXPECT_EQ(Date(2039, 12, 31).toIso(), "2039-12-31");
    EXPECT_EQ(Date(987, 6, 5).toIso(), "0987-06-05");
}

TEST(Date, TheEmptyDateComesFirstAndStaysEmpty)
{
    EXPECT_EQ(Date().toIso(), "0001-01-01");
    EXPECT_EQ(Date().toText(), "  /  /  ");
    EXPECT_LT(Date(), Date(1900, 1, 1));
    EXPECT_TRUE((Date() + 30).isEmpty());
    EXPECT_EQ(Date(2024, 3, 1) - Date(2024, 2, 1), 29);
    EXPECT_EQ(Date(2024, 2, 10).lastOfMonth(), Date(2024, 2, 29));
}

TEST(DateTime, CrossesMidnightBothWays)
{
    const DateTime late = DateTime::fromIso(u"2025-12-31T23:59:30-03:00");
    EXPECT_EQ((late + 45s).toLongText(), "01/01/2026 00:00:15");
    EXPECT_EQ((late + 45s) + -45s, late);
    EXPECT_EQ(DateTime::fromText(u"01/01/26 00:01") - late, 90s);
}

} // namespace
} // namespace telvoran
