/*
 * Checks the value types: decimal numbers, texts, dates and times. Decimals are compared bit by
 * bit with literals worked out beforehand, and also with the same values in a wider form, so that
 * the quick way for small numbers and the full one are held to the same results. Texts are
 * measured in three units, namely UTF-16 codes, code points and whole characters, and the
 * character rules are checked against hand-made cases, Unicode's own table and a separate
 * segmenter run in Python. Random inputs come from fixed seeds, so a failure can be had again.
 */
#include "platform/values/text.h"
#include "platform/values/value.h"
#include "support/printers.h"
#include "support/tool_output.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryFile>

#include <bit>
#include <random>

namespace telvoran {
namespace {

using namespace std::chrono_literals;

TEST(Decimal, RoundsHalvesAwayFromZero)
{
    // In binary floating point 1.005 lies a little under the half and would give 1.00. Here the
    // half is exact and goes up.
    EXPECT_EQ((1.005_dec).toString(2), "1.01");
    EXPECT_EQ((-2.5_dec).toString(0), "-3");
    EXPECT_EQ((2.4999_dec).toString(0), "2");
    // A negative amount that rounds to nothing is written without its sign.
    EXPECT_EQ((-0.004_dec).toString(2), "0.00");
    EXPECT_EQ((-1.239_dec).truncated(2).toString(), "-1.23");
    // Negative places count to the left of the point: -2 rounds to hundreds, and 1250 is a half
    // that goes to 1300.
    EXPECT_EQ(Decimal(1250).rounded(-2), 1300);
    EXPECT_EQ(10.02_dec + 2.20_dec, 12.22_dec);
}

TEST(Decimal, AQuotientMultipliedBackKeepsItsHalf)
{
    // A third has no exact decimal form, so the product may fall a hair short of where it began. A
    // result of 0.12499...9 would round to 0.12, and the case demands 0.13.
    EXPECT_EQ((0.125_dec / 3 * 3).rounded(2), 0.13_dec);
    for (int divisor = 1; divisor < 500; ++divisor) {
        EXPECT_EQ((0.125_dec / divisor * divisor).rounded(2), 0.13_dec) << divisor;
        // The subtraction strips off the leading digits and leaves about 0.005, exactly at the
        // half, so an error in the last digits of the product would decide the rounding.
        EXPECT_EQ((Decimal(1000000) / divisor * divisor - 999999.995_dec).rounded(2), 0.01_dec) << divisor;
        // toInteger drops the fraction, so a product of 6.99...9 would show as 6.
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
    // The shortest form has no exponent, no plus sign, no leading or trailing zeros and no sign on
    // a zero. Digits beyond the range of a 64-bit integer are kept in full.
    for (const auto& [text, shortest] : cases)
        EXPECT_EQ(Decimal::parse(text).value().toString(), shortest);
    // A comma, a second point, a blank inside, a sign at the end or an exponent without digits
    // makes the whole text no number; no part of it is read. The names NaN and Inf are refused
    // too, and so is an exponent too large for the format.
    for (const QString text : {"", "-", ".", "1,5", "1.2.3", "NaN", "Inf", "1e", "1e9999", "1 2", "--1", "1-"})
        EXPECT_FALSE(Decimal::parse(text)) << text.toStdString();
    // A number too large for the integer type stops at its greatest value instead of wrapping
    // round.
    EXPECT_EQ((1e30_dec).toInteger(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(Decimal(std::numeric_limits<qint64>::min()).toInteger(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(Decimal(-42).toInteger(), -42);
    // The fraction is cut off, not rounded: -42.99 gives -42.
    EXPECT_EQ((-42.99_dec).toInteger(), -42);
    EXPECT_EQ((1.2e3_dec).toInteger(), 1200);
}

// A literal that the compiler encodes is the very number that reading its text gives, exponent and all: a
// sum or a product takes the exponent of its operands, so a literal of another form would change the result's.
TEST(Decimal, ALiteralIsTheNumberThatItsTextReads)
{
// The literal and its text come from the same argument, so they cannot drift apart. The suffix
// joins only the last token: LITERAL(-0.50) is a minus applied to 0.50_dec, paired with the text
// "-0.50".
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
        LITERAL(-0),
        LITERAL(-0.50),
        LITERAL(007.50),
        LITERAL(9999999999999999999),
        LITERAL(-1844674407370955161.5),
        LITERAL(18446744073709551615),
    };
#undef LITERAL
    using Words = std::array<std::uint64_t, 2>;
    for (const auto& [literal, text] : cases) {
        // The marks between groups of digits belong to C++ literals and are not part of a
        // numeral's text, so they are taken out before parsing.
        const Decimal read = Decimal::parse(QString(text).remove(u'\'')).value();
        // The two words of the format are compared, since == would call 0.50 and 0.5 equal and
        // miss a different exponent.
        EXPECT_EQ(std::bit_cast<Words>(literal), std::bit_cast<Words>(read)) << text.toStdString();
        EXPECT_EQ(literal.toString(), read.toString());
    }
}

// Most amounts, quantities and rates have a coefficient of one word, and are worked out without the decimal
// library, which must not show: each result here, exponent and sign of a zero included, is what a 34-digit decimal
// context with halves away from zero gives, on either side of the edges of that shortcut: a coefficient of
// 2^63, 2^64, 10^19 and 10^34, exponents far apart or at the ends of its range, and zeros of either sign.
TEST(Decimal, WorksOutOneWordNumbersAsTheFullFormatDoes)
{
    using Words = std::array<std::uint64_t, 2>;
    // Stricter than ==, which ignores trailing zeros and the sign of a zero. Here 2.0 would not
    // pass for 2.00, nor 0 for -0.
    const auto same = [](const Decimal& result, const Decimal& expected) {
        return std::bit_cast<Words>(result) == std::bit_cast<Words>(expected);
    };
    struct Arithmetic {
        Decimal a, b, sum, difference, product;
    };
    // A sum keeps the finer exponent of its operands, as 1.50 + 0.5 = 2.00, and a product adds the
    // two, as in 0.750. Beyond 34 digits the result is rounded: 1e3001 + 1 loses the 1 and comes
    // out as a one with 33 zeros and an exponent of 3001 - 33 = 2968.
    const Arithmetic arithmetic[] = {
        {1.50_dec, 0.5_dec, 2.00_dec, 1.00_dec, 0.750_dec},
        {0.50_dec, -0.50_dec, 0.00_dec, 1.00_dec, -0.2500_dec},
        {-0_dec, -0_dec, -0_dec, 0_dec, 0_dec},
        {-0_dec, 0_dec, 0_dec, -0_dec, -0_dec},
        {0_dec, -0.00_dec, 0.00_dec, 0.00_dec, -0.00_dec},
        {-5_dec, 5_dec, 0_dec, -10_dec, -25_dec},
        {12345678901234567.89_dec, 0.11_dec, 12345678901234568.00_dec, 12345678901234567.78_dec,
         1358024679135802.4679_dec},
        {18446744073709551615_dec, 1_dec, 18446744073709551616_dec, 18446744073709551614_dec, 18446744073709551615_dec},
        {9223372036854775807_dec, 1_dec, 9223372036854775808_dec, 9223372036854775806_dec, 9223372036854775807_dec},
        {9999999999999999999_dec, 1_dec, 10000000000000000000_dec, 9999999999999999998_dec, 9999999999999999999_dec},
        {18446744073709551615_dec, 18446744073709551615_dec, 36893488147419103230_dec, 0_dec,
         3402823669209384634264811192843491e5_dec},
        {-18446744073709551615_dec, 0.01_dec, -18446744073709551614.99_dec, -18446744073709551615.01_dec,
         -184467440737095516.15_dec},
        {1e19_dec, 0.000000000000001_dec, 10000000000000000000.00000000000000_dec,
         9999999999999999999.999999999999999_dec, 1e4_dec},
        {1e18_dec, 0.000000000000001_dec, 1000000000000000000.000000000000001_dec,
         999999999999999999.999999999999999_dec, 1e3_dec},
        {0.1_dec, 0.2_dec, 0.3_dec, -0.1_dec, 0.02_dec},
        {123.456_dec, -123.4560_dec, 0.0000_dec, 246.9120_dec, -15241.3839360_dec},
        {15e2_dec, 25e1_dec, 175e1_dec, 125e1_dec, 375e3_dec},
        {1e3000_dec, 1e3000_dec, 2e3000_dec, 0e3000_dec, 1e6000_dec},
        {1e3001_dec, 1_dec, 1000000000000000000000000000000000e2968_dec, 1000000000000000000000000000000000e2968_dec,
         1e3001_dec},
        {4294967296_dec, 4294967296_dec, 8589934592_dec, 0_dec, 18446744073709551616_dec},
        {4294967295_dec, 4294967297_dec, 8589934592_dec, -2_dec, 18446744073709551615_dec},
        {99999999999999999_dec, 100000000000000000_dec, 199999999999999999_dec, -1_dec,
         9999999999999999900000000000000000_dec},
        {100000000000000000_dec, 100000000000000000_dec, 200000000000000000_dec, 0_dec,
         1000000000000000000000000000000000e1_dec},
        {9999999999999999999_dec, 9999999999999999999_dec, 19999999999999999998_dec, 0_dec,
         9999999999999999998000000000000000e4_dec},
        {-1.25_dec, 0.5_dec, -0.75_dec, -1.75_dec, -0.625_dec},
        {-0_dec, 5_dec, 5_dec, -5_dec, -0_dec},
        {0.00_dec, -3.5_dec, -3.50_dec, 3.50_dec, -0.000_dec},
        {1.05_dec, 1.05_dec, 2.10_dec, 0.00_dec, 1.1025_dec},
        {-0.001_dec, 0.001_dec, 0.000_dec, -0.002_dec, -0.000001_dec},
        {9999999999999999999999999999999999_dec, 1_dec, 1000000000000000000000000000000000e1_dec,
         9999999999999999999999999999999998_dec, 9999999999999999999999999999999999_dec},
    };
    // All three results are checked for each row; the difference is a - b in that order, and the
    // sign of a zero depends on it.
    for (const auto& [a, b, sum, difference, product] : arithmetic) {
        EXPECT_TRUE(same(a + b, sum)) << a << " + " << b << " = " << a + b;
        EXPECT_TRUE(same(a - b, difference)) << a << " - " << b << " = " << a - b;
        EXPECT_TRUE(same(a * b, product)) << a << " * " << b << " = " << a * b;
    }

    struct Places {
        Decimal value;
        int places;
        Decimal rounded, truncated;
    };
    // A value that already has no more places than asked is left as it is, with no zeros added:
    // 12.5 to 2 places stays 12.5, and 12e2 to 0 places keeps its exponent. Rounding to -2 places
    // gives 13e2 and not 1300, which the bitwise comparison tells apart.
    const Places places[] = {
        {2.5_dec, 0, 3_dec, 2_dec},
        {-2.5_dec, 0, -3_dec, -2_dec},
        {0.125_dec, 2, 0.13_dec, 0.12_dec},
        {-0.125_dec, 2, -0.13_dec, -0.12_dec},
        {1.005_dec, 2, 1.01_dec, 1.00_dec},
        {0.0049_dec, 2, 0.00_dec, 0.00_dec},
        {-0.004_dec, 2, -0.00_dec, -0.00_dec},
        {1250_dec, -2, 13e2_dec, 12e2_dec},
        {1300_dec, -2, 13e2_dec, 13e2_dec},
        {1249.99_dec, -1, 125e1_dec, 124e1_dec},
        {1844674407370955161.5_dec, 0, 1844674407370955162_dec, 1844674407370955161_dec},
        {-1844674407370955161.5_dec, 0, -1844674407370955162_dec, -1844674407370955161_dec},
        {9999999999999999999.5_dec, 0, 10000000000000000000_dec, 9999999999999999999_dec},
        {0.00000000000000000005_dec, 19, 0.0000000000000000001_dec, 0.0000000000000000000_dec},
        {0.000000000000000000005_dec, 20, 0.00000000000000000001_dec, 0.00000000000000000001_dec},
        {0.000000000000000000015_dec, 20, 0.00000000000000000002_dec, 0.00000000000000000002_dec},
        {12.5_dec, 2, 12.5_dec, 12.5_dec},
        {12e2_dec, 0, 12e2_dec, 12e2_dec},
        {0.5_dec, 0, 1_dec, 0_dec},
        {0.4_dec, 0, 0_dec, 0_dec},
        {-0.4_dec, 0, -0_dec, -0_dec},
        {-0_dec, 2, -0_dec, -0_dec},
        {0.00_dec, 0, 0_dec, 0_dec},
        {123456789012345678901234.5678_dec, 2, 123456789012345678901234.57_dec, 123456789012345678901234.56_dec},
        {18446744073709551615_dec, -19, 2e19_dec, 1e19_dec},
        {18446744073709551615_dec, -20, 0e20_dec, 0e20_dec},
        {1.99999999999999999999_dec, 19, 2.0000000000000000000_dec, 1.9999999999999999999_dec},
        {7.45_dec, 1, 7.5_dec, 7.4_dec},
    };
    // Both operations run on the same value and count, so a row such as -2.5 to 0 places shows
    // them part: -3 against -2.
    for (const auto& [value, count, rounded, truncated] : places) {
        EXPECT_TRUE(same(value.rounded(count), rounded)) << value << " to " << count << ": " << value.rounded(count);
        EXPECT_TRUE(same(value.truncated(count), truncated))
            << value << " to " << count << ": " << value.truncated(count);
    }

    struct Order {
        Decimal a, b;
        int order;
    };
    // The order goes by value alone: 1.50 equals 1.5, and the zeros are equal whatever their sign
    // or exponent. Several rows sit at 2^63 or 2^64, or pair a short coefficient with one of many
    // digits, as 1e20 with twenty nines.
    const Order orders[] = {
        {1.50_dec, 1.5_dec, 0},
        {-0_dec, 0_dec, 0},
        {0.00_dec, -0_dec, 0},
        {1e20_dec, 99999999999999999999_dec, 1},
        {-1e20_dec, -99999999999999999999_dec, -1},
        {18446744073709551615_dec, 18446744073709551616_dec, -1},
        {0.1_dec, 0.09999999999999999999_dec, 1},
        {1e-3000_dec, 0_dec, 1},
        {-1e-3000_dec, 0_dec, -1},
        {1e3001_dec, 1e3000_dec, 1},
        {5_dec, -5_dec, 1},
        {-0.01_dec, 0_dec, -1},
        {9223372036854775808_dec, 9223372036854775807_dec, 1},
        {1844674407370955161.5_dec, 1844674407370955161.50_dec, 0},
        {1e19_dec, 10000000000000000000_dec, 0},
        {-0.0000000000000000000000003_dec, -0.0000000000000000000000002_dec, -1},
        {12.30_dec, 12.3000000000000000000001_dec, -1},
    };
    for (const auto& [a, b, order] : orders) {
        // Comparing the expected number with 0 turns -1, 0 or 1 into the same kind of ordering
        // that the decimals give.
        EXPECT_EQ(a <=> b, order <=> 0) << a << " against " << b;
        // The operands swapped must give the opposite answer; the two directions may run through
        // different branches.
        EXPECT_EQ(b <=> a, 0 <=> order) << b << " against " << a;
        EXPECT_EQ(a == b, order == 0) << a << " against " << b;
    }

    // Writing undoes the exponent: 12e2 becomes 1200, while 1.50 loses its last zero. The longer
    // rows have coefficients near 2^63 and 2^64 or of 34 digits.
    const std::pair<Decimal, QString> texts[] = {
        {1844674407370955161.5_dec, "1844674407370955161.5"},
        {0.00000000000000000001_dec, "0.00000000000000000001"},
        {-0_dec, "0"},
        {0.00_dec, "0"},
        {12e2_dec, "1200"},
        {1.50_dec, "1.5"},
        {-0.5_dec, "-0.5"},
        {0.0000018446744073709551615_dec, "0.0000018446744073709551615"},
        {18446744073709551615e3_dec, "18446744073709551615000"},
        {0.9999999999999999999999999999999999_dec, "0.9999999999999999999999999999999999"},
        {-1.000_dec, "-1"},
        {-18446744073709551615_dec, "-18446744073709551615"},
        {0.9223372036854775808_dec, "0.9223372036854775808"},
        {0e5_dec, "0"},
    };
    for (const auto& [value, text] : texts)
        EXPECT_EQ(value.toString(), text);
}

// The same numbers, written with enough trailing zeros that their coefficients take two words, are worked out by the
// decimal library itself: what either way shows must agree.
TEST(Decimal, OneWordNumbersAgreeWithTheirWiderForms)
{
    // The engine's sequence is laid down by the C++ standard and the remainder below is plain
    // arithmetic, so the numbers drawn from it are the same with any library.
    std::mt19937 random(40);
    const auto below = [&](unsigned limit) { return random() % limit; };
    // Up to 8 digits and 4 places, so that every sum and product of the wide forms stays exact.
    const auto numeral = [&] {
        // Half of the numerals stay below 100, so that small values, zeros and equal pairs turn up
        // often enough to matter.
        QString digits = QString::number(below(2) == 0 ? below(100) : below(100'000'000));
        const auto places = qsizetype(below(5));
        // Zeros in front make sure that a digit stands before the point: 7 with three places
        // becomes "0007" and then "0.007". With no places the point comes last, as in "42.", which
        // the parser takes.
        digits = digits.rightJustified(places + 1, u'0');
        digits.insert(digits.size() - places, u'.');
        return (below(2) == 0 ? QStringLiteral("-") : QString()) + digits;
    };
    const auto widened = [](const QString& text) {
        // The point, and the minus sign where there is one, are not digits and are left out of the
        // count.
        const qsizetype digits = text.size() - (text.startsWith(u'-') ? 2 : 1);
        // Zeros fill the text up to 21 digits: "1234.5678" has 8 and gains 13, so its coefficient
        // goes past 2^64. They stand after the point, which every numeral has, so the value does
        // not change.
        return Decimal::parse(text + QString(21 - digits, u'0')).value();
    };
    for (int round = 0; round < 3000; ++round) {
        const QString aText = numeral();
        const QString bText = numeral();
        const Decimal a = Decimal::parse(aText).value();
        const Decimal b = Decimal::parse(bText).value();
        const Decimal wideA = widened(aText);
        const Decimal wideB = widened(bText);
        // If the two forms were not equal to begin with, the comparisons after this would say
        // nothing, so the test stops here.
        ASSERT_EQ(a, wideA) << aText.toStdString();
        // Value and text are both compared, but not the bits: the two forms have different
        // exponents by design.
        const auto agree = [&](const Decimal& narrow, const Decimal& wide, const char* what) {
            EXPECT_EQ(narrow, wide) << aText.toStdString() << what << bText.toStdString();
            EXPECT_EQ(narrow.toString(), wide.toString()) << aText.toStdString() << what << bText.toStdString();
        };
        agree(a + b, wideA + wideB, " + ");
        agree(a - b, wideA - wideB, " - ");
        // Only one operand is wide, so the coefficients have at most 21 and 8 digits. Their
        // product has no more than 29, which the 34 digits of the format hold without rounding.
        agree(a * b, wideA * b, " * ");
        // Gives -2 to 4, from whole hundreds to as many places as a numeral can have.
        const int places = int(below(7)) - 2;
        agree(a.rounded(places), wideA.rounded(places), " rounded ");
        agree(a.truncated(places), wideA.truncated(places), " truncated ");
        EXPECT_EQ(a <=> b, wideA <=> wideB) << aText.toStdString() << " against " << bText.toStdString();
        EXPECT_EQ((a * b).toInteger(), (wideA * b).toInteger()) << aText.toStdString() << " * " << bText.toStdString();
        EXPECT_EQ((a - b).isZero(), (wideA - wideB).isZero()) << aText.toStdString() << " - " << bText.toStdString();
    }
}

TEST(Text, OnlyBlanksAreTrimmedOrIgnored)
{
    // Only the plain space counts as a blank. The no-break space and the line end are content and
    // stay, even at the edges.
    EXPECT_EQ(trimBlanks("  \u00a0a\r\n "), "\u00a0a\r\n");
    EXPECT_FALSE(isBlank(u"\u0085"));
    // The width is exact either way: a longer text is cut, a shorter one gets blanks on its right.
    EXPECT_EQ(fit("añob", 3), "año");
    EXPECT_EQ(fit("ñ", 3), "ñ  ");
    // Blanks at the end do not count, as with fields padded to a width, but a further letter does.
    EXPECT_TRUE(sameText("AB  ", "AB"));
    EXPECT_FALSE(sameText("ABC", "AB"));
    EXPECT_TRUE(beginsWith("ABC", "AB"));
    // A prefix longer than the text still matches when the excess is only blanks. In the next line
    // the blank meets a "C" and does not.
    EXPECT_TRUE(beginsWith("AB", "AB  "));
    EXPECT_FALSE(beginsWith("ABC", "AB "));
}

TEST(Text, CharactersAreCountedAndCutWhole)
{
    const QString acute = "\u0301";
    // A letter with accents written apart, an emoji, a family of emoji joined, a line end.
    const std::pair<QString, qsizetype> counts[] = {
        {"", 0},     {"A" + acute, 1}, {"a" + acute + "\u0323", 1}, {"😀", 1}, {"👨‍👩‍👧", 1},
        {"\r\n", 1}, {acute + "ab", 3}};
    for (const auto& [text, count] : counts)
        EXPECT_EQ(characterCount(text), count) << text.toStdString();

    // Ten letters with accents are twenty codes; the cut counts the pairs, so the ninth keeps its
    // accent.
    EXPECT_EQ(leftCharacters(("A" + acute).repeated(10), 9), ("A" + acute).repeated(9));
    EXPECT_EQ(leftCharacters("x😀y", 2), "x😀");
    // A limit of codes keeps no half of a character.
    EXPECT_EQ(leftCodes("ab😀", 3), "ab");
    // The Q would fit, but its accent would not. Keeping the bare letter would change what the
    // text says, so both go.
    EXPECT_EQ(leftCodes("abQ" + acute, 3), "ab");
    EXPECT_EQ(leftCodes("abc", 3), "abc");
    EXPECT_EQ(fitCharacters("Q" + acute + "😀", 3), "Q" + acute + "😀 ");
    EXPECT_EQ(fitCharacters("😀😀😀", 2), "😀😀");
    EXPECT_EQ(padLeftCharacters("😀", 3), "  😀");
    // The blank after the Arabic number sign and the one before an accent or a joiner join them, so one more
    // keeps the width.
    const QString numberSign = "\u0600";
    // The text has three characters and the width is four. The first blank merges with the sign
    // before it and adds nothing, so a second is needed.
    EXPECT_EQ(fitCharacters("ab" + numberSign, 4), "ab" + numberSign + "  ");
    // The text already fills its three places, so no blank is added and none can merge.
    EXPECT_EQ(fitCharacters("ab" + numberSign, 3), "ab" + numberSign);
    // The lone accent counts as a character by itself until a blank comes before it and takes it
    // in. Two blanks thus give the four: a blank, a blank with the accent, "a" and "b".
    EXPECT_EQ(padLeftCharacters(acute + "ab", 4), "  " + acute + "ab");
    EXPECT_EQ(padLeftCharacters("\u200dab", 5), "   \u200dab");
    EXPECT_EQ(padLeftCharacters(acute + "ab", 3), acute + "ab");
    // A with its accent has a single code and becomes it; Q has none, so its accent stays apart
    // and nothing is lost.
    EXPECT_EQ(composed("A" + acute + "Q" + acute), "Á" + QString("Q") + acute);
}

/// The characters of a text, as the helpers find them.
QStringList charactersOf(const QString& text)
{
    QStringList characters;
    forEachCharacter(text, [&](QStringView character) { characters << character.toString(); });
    return characters;
}

TEST(Text, CharactersAreUnicodesOwnInEveryCaseOfItsTestFile)
{
    // Unicode's own cases for its character boundaries: "÷" a boundary, "×" none, between hex codes.
    const QString folder = qEnvironmentVariable("UNICODE_DATA_DIR", "/usr/share/unicode");
    QFile cases(folder + "/auxiliary/GraphemeBreakTest.txt");
    ASSERT_TRUE(cases.open(QIODevice::ReadOnly))
        << "Unicode's boundary cases are missing: " << cases.fileName().toStdString();
    int tried = 0;
    while (!cases.atEnd()) {
        // All after "#" on a line is a remark, and lines that hold nothing else are passed over.
        const QString line = QString::fromUtf8(cases.readLine()).section(u'#', 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        QString text;
        QStringList expected;
        // For example "÷ 0020 × 0308 ÷ 0020 ÷" reads as two characters, a space with a mark on it
        // and then a space.
        for (const QString& part : line.split(u' ', Qt::SkipEmptyParts)) {
            if (part == u"÷") {
                // A boundary opens a new, empty character and the codes after it are added to that
                // one. It relies on each line starting with a boundary; otherwise there would be
                // no last entry to add to.
                expected << QString();
            } else if (part != u"×") {
                const char32_t code = part.toUInt(nullptr, 16);
                text += QString::fromUcs4(&code, 1);
                expected.back() += QString::fromUcs4(&code, 1);
            }
        }
        // The boundary at the end of the line has opened one character too many.
        expected.removeLast();
        ++tried;
        EXPECT_EQ(charactersOf(text), expected) << line.toStdString();
        EXPECT_EQ(characterCount(text), expected.size()) << line.toStdString();
        EXPECT_EQ(leftCharacters(text, 1), expected.front()) << line.toStdString();
    }
    // A file that opens but is empty or cut short would otherwise pass with hardly a case tried.
    EXPECT_GT(tried, 500);
}

TEST(Text, EveryKindOfCharacterIsOneAndCutWhole)
{
    const QString flag = "🇺🇾";
    // Worked out by hand from Unicode's rules: what a reader takes for one character.
    const std::pair<QString, QStringList> texts[] = {
        {"😀" + flag, {"😀", flag}},
        {"☕" + flag, {"☕", flag}},
        {"⚽" + flag + " C", {"⚽", flag, " ", "C"}},
        {"©" + flag, {"©", flag}},
        {"\u0915\u093f😀", {"\u0915\u093f", "😀"}}, // Devanagari ka with its vowel sign, then an emoji
        {"\u0e01\u0e34😀", {"\u0e01\u0e34", "😀"}}, // Thai ko kai with sara i
        {"\u0e01\u0e33", {"\u0e01\u0e33"}},       // with sara am, which is spacing
        {"1\ufe0f\u20e3#\ufe0f\u20e3", {"1\ufe0f\u20e3", "#\ufe0f\u20e3"}},
        {"👍🏽👍", {"👍🏽", "👍"}},
        {"👨‍👩‍👧🏳️‍🌈", {"👨‍👩‍👧", "🏳️‍🌈"}},
        {"\u1112\u1161\u11ab\u1100\u116e\u11a8", {"\u1112\u1161\u11ab", "\u1100\u116e\u11a8"}}, // Hangul in letters
        {"\u0301a \u0301", {"\u0301", "a", " \u0301"}},
        {flag + flag + "🇦", {flag, flag, "🇦"}},
        {QString(QChar(0xd83d)) + "a" + QChar(0xde00), {QString(QChar(0xd83d)), "a", QString(QChar(0xde00))}},
        {"a\r\r\nb", {"a", "\r", "\r\n", "b"}},
        {"a\tb\u00ad\u200bc", {"a", "\t", "b", "\u00ad", "\u200b", "c"}},
        {"漢字", {"漢", "字"}},
    };
    for (const auto& [text, characters] : texts) {
        EXPECT_EQ(charactersOf(text), characters) << text.toStdString();
        // Every possible cut is tried, from none to all. A prefix must equal the first characters
        // joined, so a cut that is right in number but falls in the wrong place still fails.
        for (qsizetype count = 0; count <= characters.size(); ++count) {
            const QString start = characters.first(count).join(QString());
            EXPECT_EQ(leftCharacters(text, count), start) << text.toStdString() << " " << count;
            EXPECT_EQ(characterCount(fitCharacters(text, count)), count) << text.toStdString() << " " << count;
        }
    }
}

/// The characters of each text as Python's regex module, with its own tables, finds them at "\X". Texts go as
/// code points in hex, a line each.
std::vector<QStringList> segmentedByRegex(const QStringList& texts)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    // Written as numbers, the texts may hold line ends and "|" without upsetting the format of a
    // line per text.
    for (const QString& text : texts) {
        QStringList codes;
        for (const char32_t code : text.toUcs4())
            codes << QString::number(code, 16);
        file.write(codes.join(u' ').toLatin1() + '\n');
    }
    // Python opens the file by its name and would not see what is still in this process's buffer.
    file.flush();
    // The answer has the same form: codes in hex, blanks within a character and "|" between
    // characters.
    const QString script = R"(import sys, regex
for line in open(sys.argv[1]):
    text = "".join(chr(int(code, 16)) for code in line.split())
    print("|".join(" ".join("%x" % ord(c) for c in cluster) for cluster in regex.findall(r"\X", text))))";
    const QStringList lines = outputOf("/usr/bin/python3", {"-c", script, file.fileName()}).split(u'\n');
    std::vector<QStringList> segmented;
    // The output ends in a line end, so the split gives one empty line too many, which the smaller
    // size leaves out. If Python or its module fails, fewer lines come back than texts went in,
    // and the callers' checks of the size catch it.
    for (qsizetype each = 0; each < std::min(lines.size(), texts.size()); ++each) {
        QStringList characters;
        for (const QString& cluster : lines[each].split(u'|', Qt::SkipEmptyParts)) {
            QString character;
            for (const QString& code : cluster.split(u' ')) {
                const char32_t point = code.toUInt(nullptr, 16);
                character += QString::fromUcs4(&point, 1);
            }
            characters << character;
        }
        segmented.push_back(characters);
    }
    return segmented;
}

TEST(Text, CharactersAgreeWithAnIndependentSegmenterOnGeneratedTexts)
{
    // The kinds of text that a description may hold, put together at random: flags after an emoji and
    // after symbols, Indic and Thai letters with their signs, keycaps, tones, joiners, Hangul written as
    // letters and as syllables, lone accents, line ends, tabs, soft hyphens and zero-width characters.
    const QString pieces[] = {"🇺🇾",
                              "😀",
                              "☕",
                              "⚽",
                              "©",
                              "\u0915\u093f",
                              "\u0e01\u0e34",
                              "\u0e33",
                              "1\ufe0f\u20e3",
                              "👍🏽",
                              "👨‍👩‍👧",
                              "🏳️‍🌈",
                              "\u1112\u1161\u11ab",
                              "한",
                              "\u0301",
                              "\u0323",
                              "\u200d",
                              "\ufe0f",
                              "\r\n",
                              "\r",
                              "\n",
                              "\t",
                              "\u00ad",
                              "\u200b",
                              "A",
                              "é",
                              " ",
                              "\U0001F3FD",
                              "🇦",
                              "\u0600",
                              "漢"};
    // The seed is fixed, so a failure repeats on the same system. How the distributions use the
    // engine is up to the standard library, so another one may draw other texts.
    std::mt19937 random(54);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 12);
    QStringList texts;
    for (int text = 0; text < 2000; ++text) {
        QString generated;
        for (int piece = length(random); piece > 0; --piece)
            generated += pieces[pick(random)];
        texts << generated;
    }

    const std::vector<QStringList> segmented = segmentedByRegex(texts);
    // This must hold before the loop, which uses the same index for both lists.
    ASSERT_EQ(segmented.size(), static_cast<std::size_t>(texts.size()));
    for (qsizetype each = 0; each < texts.size(); ++each)
        ASSERT_EQ(charactersOf(texts[each]), segmented[each]) << texts[each].toStdString();

    // Cut, and padded on either side, each text holds its width by both counts: a blank must not join the
    // text's last character or its first.
    struct Shaped {
        QString text;
        qsizetype characters;
    };
    std::vector<Shaped> shaped;
    std::uniform_int_distribution<int> more(1, 3);
    for (const QString& text : texts) {
        const qsizetype count = characterCount(text);
        // No text is empty, since each has at least one piece, so the range from 1 to the count is
        // valid.
        const qsizetype shorter = std::uniform_int_distribution<qsizetype>(1, count)(random);
        const qsizetype wider = count + more(random);
        // The order of these four counts: the checks after them find the two widened texts by
        // their distance from the end, at 3 and at 2.
        shaped.push_back({fitCharacters(text, shorter), shorter});
        shaped.push_back({fitCharacters(text, wider), wider});
        shaped.push_back({padLeftCharacters(text, wider), wider});
        // Padding on the left never cuts, so a width below the count must leave the text with all
        // its characters.
        shaped.push_back({padLeftCharacters(text, shorter), count});
        // Widening may only add. The original text has to stand untouched at the start, or at the
        // end when the blanks go on the left.
        EXPECT_TRUE(shaped[shaped.size() - 3].text.startsWith(text)) << text.toStdString();
        EXPECT_TRUE(shaped[shaped.size() - 2].text.endsWith(text)) << text.toStdString();
    }
    QStringList shapedTexts;
    for (const Shaped& each : shaped)
        shapedTexts << each.text;
    // All 8000 shaped texts go to Python in a single run, since starting it for each would take
    // far too long.
    const std::vector<QStringList> shapedSegmented = segmentedByRegex(shapedTexts);
    ASSERT_EQ(shapedSegmented.size(), shaped.size());
    // The loop gives up after eleven disagreements, so that one broken rule does not print
    // thousands of lines.
    int wrong = 0;
    for (std::size_t each = 0; each < shaped.size(); ++each) {
        // Both counts must match: if the helpers padded by their own mistaken idea of a character,
        // their own count would agree with it.
        const bool agrees = characterCount(shaped[each].text) == shaped[each].characters
                            && shapedSegmented[each].size() == shaped[each].characters;
        wrong += agrees ? 0 : 1;
        EXPECT_TRUE(agrees) << shaped[each].text.toStdString() << " should be " << shaped[each].characters;
        if (wrong > 10)
            break;
    }
}

TEST(Text, AColumnCountsCodePointsAndKeepsWholeCharacters)
{
    const QString flag = "🇺🇾";
    // One for the letter, one for the emoji and two for the flag, although a reader sees three
    // characters.
    EXPECT_EQ(codePointCount(QString("a😀" + flag)), 4);
    // The halves stand in the wrong order and form no pair, so each counts by itself.
    EXPECT_EQ(codePointCount(QString(QChar(0xde00)) + QChar(0xd83d)), 2);
    // There is room for one more code point and the flag needs two, so it is left out whole. With
    // a limit of 5 it fits.
    EXPECT_EQ(leftCodePoints("abc" + flag, 4), "abc");
    EXPECT_EQ(leftCodePoints("abc" + flag, 5), "abc" + flag);
    // A thumb and its skin tone are two code points but one character; the thumb alone would fit,
    // yet it is not kept without its tone.
    EXPECT_EQ(leftCodePoints("ab👍🏽", 3), "ab");
    // The same rule from the other end: the cut would fall inside the flag, so only the letters
    // remain.
    EXPECT_EQ(rightCodePoints(flag + "abc", 4), "abc");
    EXPECT_EQ(rightCodePoints("x" + flag + "abc", 5), flag + "abc");
    EXPECT_EQ(rightCodePoints("abc", 0), "");
    // Composed first, then cut and padded in code points.
    EXPECT_EQ(fit(QString("E\u0301").repeated(7), 6), QString("É").repeated(6));
    // The place that the dropped flag leaves free is filled with a blank, so the width still
    // holds.
    EXPECT_EQ(fit("abc" + flag, 4), "abc ");
    EXPECT_EQ(fit("😀", 3), "😀  ");
    // A line end is two code points here: 5 for the word, 2 for the line end and 3 letters make
    // the 10.
    EXPECT_EQ(fit("l\u00ednea\r\nabcd", 10), "l\u00ednea\r\nabc");
}

TEST(Text, AHalfThatStandsAloneBecomesAQuestionMark)
{
    // The first and second halves of one emoji in UTF-16. They mean something only together and in
    // this order.
    const QChar first(0xd83d);
    const QChar second(0xde00);
    const QString smile = QString(first) + second;
    const struct {
        QString text;
        QString kept;
    } cases[] = {
        {"plain", "plain"},
        {"a" + smile + "b", "a" + smile + "b"},
        {QString(first) + "b", "?b"},
        {"a" + QString(second), "a?"},
        {QString(first) + first + second, "?" + smile},
        {QString(second) + first, "??"},
        {"x" + QString(first), "x?"},
        // Past the first four codes, and a pair across two groups of four.
        {"abcdefgh" + QString(second) + "ij", "abcdefgh?ij"},
        {"abcdefg" + smile + "hijk", "abcdefg" + smile + "hijk"},
    };
    for (const auto& each : cases) {
        // A half is kept only when its partner stands right beside it: of two first halves
        // followed by a second, the earlier turns into "?" and the later makes the emoji. Each
        // lone half gives one mark, so the length in codes stays the same.
        EXPECT_EQ(withoutHalves(each.text), each.kept) << each.text.toStdString();
        // Qt's own conversion serves as the measure, and it too gives one entry for a half that
        // stands alone.
        EXPECT_EQ(codePointCount(each.text), each.text.toUcs4().size()) << each.text.toStdString();
    }
}

TEST(Text, LeadingNumber)
{
    // Blanks in front, a sign and one decimal point are taken in, and reading stops at the first
    // thing that cannot go on the number.
    EXPECT_EQ(leadingNumber(u" -12.5kg"), -12.5_dec);
    EXPECT_EQ(leadingNumber(u"587:25"), 587);
    // An "e" ends the number, unlike in Decimal::parse, where 1e3 would be a thousand.
    EXPECT_EQ(leadingNumber(u"1e3"), 1);
    // A sign must be followed by a digit; the 1 further on is not looked for.
    EXPECT_EQ(leadingNumber(u"-kg1"), 0);
}

TEST(Text, NumbersGiveUpDecimalsBeforeTheyOverflow)
{
    EXPECT_EQ(formatNumber(45, 6, 2), " 45.00");
    // With two decimals the number takes 7 places, one more than there are, so one decimal is
    // given up.
    EXPECT_EQ(formatNumber(3240, 6, 2), "3240.0");
    // Each try rounds the original number anew: two decimals need 8 places, one gives 100000.0,
    // also 8, and none gives 100000, which fits in the 6.
    EXPECT_EQ(formatNumber(99999.96_dec, 6, 2), "100000");
    // Even without decimals this is -100000, in 7 places. Stars fill the width, so that no cut
    // number can be taken for a real one.
    EXPECT_EQ(formatNumber(-99999.5_dec, 6, 2), "******");
}

TEST(Date, CenturyWindowAndInvalidTexts)
{
    // Years of two digits up to 39 belong to this century and those from 40 on to the last; the
    // next line shows the other side of the edge.
    EXPECT_EQ(Date::fromText(u"31/12/39"), Date(2039, 12, 31));
    // Blanks may stand where a leading zero would.
    EXPECT_EQ(Date::fromText(u" 1/ 1/40"), Date(1940, 1, 1));
    EXPECT_EQ(Date::fromText(u"29/02/2024").toText(), "29/02/24");
    // Besides texts with parts missing, this holds a day that its year lacks, as 2023 has no 29
    // February. They all give the empty date and no error.
    for (const QString text : {"29/02/23", "  /  /  ", "", "1/2", "01/01/-1"})
        EXPECT_TRUE(Date::fromText(text).isEmpty()) << text.toStdString();
    EXPECT_EQ(Date(2039, 12, 31).toIso(), "2039-12-31");
    // The year is padded to four digits, so that ISO texts sort in the order of their dates.
    EXPECT_EQ(Date(987, 6, 5).toIso(), "0987-06-05");
}

TEST(Date, TheEmptyDateComesFirstAndStaysEmpty)
{
    EXPECT_EQ(Date().toIso(), "0001-01-01");
    // Blanks keep the places of day, month and year, so the text is as wide as that of a real
    // date.
    EXPECT_EQ(Date().toText(), "  /  /  ");
    EXPECT_LT(Date(), Date(1900, 1, 1));
    // Adding days must not turn "no date" into a real day of the year 1.
    EXPECT_TRUE((Date() + 30).isEmpty());
    // February 2024 has 29 days, so the difference takes the leap year into account, as does the
    // last day of the month below.
    EXPECT_EQ(Date(2024, 3, 1) - Date(2024, 2, 1), 29);
    EXPECT_EQ(Date(2024, 2, 10).lastOfMonth(), Date(2024, 2, 29));
}

TEST(DateTime, CrossesMidnightBothWays)
{
    const DateTime late = DateTime::fromIso(u"2025-12-31T23:59:30-03:00");
    // Thirty seconds reach midnight and the other fifteen run into the next day, which here is
    // also the next month and year.
    EXPECT_EQ((late + 45s).toLongText(), "01/01/2026 00:00:15");
    EXPECT_EQ((late + 45s) + -45s, late);
    // From 23:59:30 it is 30 seconds to midnight and 60 more to 00:01, which makes 90.
    EXPECT_EQ(DateTime::fromText(u"01/01/26 00:01") - late, 90s);
}

} // namespace
} // namespace telvoran
