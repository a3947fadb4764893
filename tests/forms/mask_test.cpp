/*
 * Checks how a mask turns stored values into shown text and typed text back into values, and how
 * it words a refusal. Masks come from a picture, a column's declaration, a list of codes, or a
 * text or memo of a given width. Formatting, parsing, the edit of a text already stored and the
 * reason for a refusal are each tested with small tables of cases or single calls, and the last
 * test runs over the columns of all tables.
 */
#include "forms/mask.h"

#include "support/printers.h"
#include "tables/accounts.h"
#include "tables/catalogue.h"
#include "tables/parties.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/taxes.h"

#include <gtest/gtest.h>

namespace telvoran {
namespace {

// Each pair is the stored code and the label shown for it.
const Mask types = Mask::list({{"S", "Simple"}, {"E", "Escala"}});

TEST(Mask, ShowsValuesThroughTheirPictures)
{
    // Rounding and cutting differ by type: -123456.785 rounds to -123,456.79 and -0.001 to 0.00
    // without a sign, while 47159 seconds are 13:05:59 and show as 13:05. A number too long for
    // its picture is shown whole, as 12345 through "999". A list code matches despite a trailing
    // blank, and an unknown one shows as nothing.
    const std::tuple<Mask, Value, QString> cases[] = {
        {Mask::of(PRODUC::Cod_prod), 1234567001002_dec, "1234567 001 002"},
        {Mask::of(PRODPR::Cod_prod), 1002_dec, "1 002"},
        {Mask::of(RUBROS::Cod_rubro), 123456789_dec, "1,2,34,56,789"},
        {Mask::of(IMPUTA::Cod_rubro), 0_dec, "0"},
        {Mask::of(ACREED::Nro_acreed), 1700_dec, "1,700"},
        {Mask::of(IMPUTA::Cod_imputa), 4111.001_dec, "4111.001"},
        {Mask::of(FECHAP::Precio_lis), 4800_dec, "4800.0000"},
        {Mask::of(FECHAP::Fecha_prec), Date(2026, 3, 9), "09/03/2026"},
        {Mask::of(PRODUC::ProdUCOMFe), Date(2026, 3, 9), "09/03/26"},
        {"9,999,999.99", -123456.785_dec, "-123,456.79"},
        {"99.99", -0.001_dec, "0.00"},
        {"999", 12345_dec, "12345"},
        {"99/99/99", Date(2026, 3, 1), "01/03/26"},
        {"99/99/9999", Date(), ""},
        {"99/99/99 99:99", DateTime{Date(2026, 3, 1), std::chrono::seconds(47'159)}, "01/03/26 13:05"},
        {Mask::text(8).capitals(), " añil   ", " AÑIL"},
        {types, "E ", "Escala"},
        {types, "X", ""},
        {Mask("99999").blankAtZero(), 0_dec, ""},
        {Mask("99999").blankAtZero(), 1001_dec, "1001"},
    };
    for (const auto& [mask, value, shown] : cases)
        EXPECT_EQ(mask.format(value), shown);
    // A zero that is blank when shown must appear as 0 while the field is edited.
    EXPECT_EQ(Mask("99999").blankAtZero().formatForTyping(0_dec), "0") << "in a field that is being typed in";
}

TEST(Mask, ReadsWhatIsTypedAndRefusesWhatDoesNotFit)
{
    // An empty optional means refused, which is not the same as the zero or the empty date that an
    // empty text gives. The sign takes up a place of the picture, so "999" accepts -12 but not
    // -123. A year of two digits can fall in either century, 26 in 2026 and 40 in 1940, so 2041
    // needs all four. Days must exist: 290224 is read and 290225 refused. The 785 minutes are
    // 13:05.
    const std::tuple<Mask, QString, std::optional<Value>> cases[] = {
        {"999", "", 0_dec},
        {"999", "-", 0_dec},
        {"999", "-12", -12_dec},
        {"999", "-123", std::nullopt},
        {"999", "1234", std::nullopt},
        {"999", "1.", std::nullopt},
        {"999", "1e2", std::nullopt},
        {Mask("999").digitsOnly(), "-1", std::nullopt},
        {Mask::of(RUBROS::Cod_rubro), "1,2,34,56,789", 123456789_dec},
        {Mask::of(IMPUTA::Cod_imputa), "12.", 12_dec},
        {Mask::of(IMPUTA::Cod_imputa), "-.5", -0.5_dec},
        {Mask::of(IMPUTA::Cod_imputa), "1.2345", std::nullopt},
        {Mask::of(IMPUTA::Cod_imputa), "12345", std::nullopt},
        {"99/99/99", "290224", Date(2024, 2, 29)},
        {"99/99/99", "290225", std::nullopt},
        {"99/99/99", "1-2-40", Date(1940, 2, 1)},
        {"99/99/99", "01/02", std::nullopt},
        {"99/99/99", "", Date()},
        {"99/99/99", "01022", std::nullopt},
        {"99/99/9999", "0102204", std::nullopt},
        {"99/99/9999", "01022041", Date(2041, 2, 1)},
        {"99/99/99 99:99", "0103261305", DateTime{Date(2026, 3, 1), std::chrono::minutes(785)}},
        {"99/99/99 99:99", "01/03/26 24:00", std::nullopt},
        {Mask::text(4).capitals(), " año", " AÑO"},
        // A text field counts the characters of the composed text as its column does, a flag as two.
        {Mask::text(10), QString("A\u0301").repeated(10), QString("Á").repeated(10)},
        {Mask::text(10), QString("A\u0301").repeated(11), std::nullopt},
        {Mask::text(10), "abcdefghi😀", "abcdefghi😀"},
        {Mask::text(10), "abcdefgh🇺🇾", "abcdefgh🇺🇾"},
        {Mask::text(10), "abcdefghi🇺🇾", std::nullopt},
        // A one-line field holds one line: a line end or a tab pasted into it is a blank; a NUL, another control,
        // a code that is no character, an invisible one and an accent with no letter are refused.
        {Mask::text(10), "ab\r\ncd\te\nf", "ab cd e f"},
        {Mask::text(5), "ab\r\ncd", "ab cd"},
        {Mask::text(10), QString("ab") + QChar(0) + "cd", std::nullopt},
        {Mask::text(10), "ab\u0007cd", std::nullopt},
        {Mask::text(10), "ab\u007fcd", std::nullopt},
        {Mask::text(10), "ab\u0085cd", "ab cd"},
        {Mask::text(10), "ab\u009bcd", std::nullopt},
        {Mask::text(10), "ab\ufffecd", std::nullopt},
        {Mask::text(10), "ab\u200bcd", std::nullopt},
        {Mask::text(10), "\u0301abc", std::nullopt},
        {Mask::text(10), "ab\t\u0301c", std::nullopt},
        {Mask::text(10), "©\u200d©", "©\u200d©"},
        // What a one-line field shows is what it holds: no direction control, nor an invisible code, whatever
        // character it joins; a code that is no character is refused even where it joins one.
        {Mask::text(10), "ABC\u202eDEF", std::nullopt},
        {Mask::text(10), "AB\u200eC", std::nullopt},
        {Mask::text(10), "A\u2066B\u2069", std::nullopt},
        {Mask::text(10), "A\u2067B", std::nullopt},
        {Mask::text(10), "A\u2068B", std::nullopt},
        {Mask::text(10), "\u061c1", std::nullopt},
        {Mask::text(10), "AB\u00adC", std::nullopt},
        {Mask::text(10), QString("A") + QString::fromUcs4(U"\U000E0041"), std::nullopt},
        {Mask::text(10), QString::fromUcs4(U"\u0600\uffff"), std::nullopt},
        {Mask::text(10), QString::fromUcs4(U"\u0600\ufdd0"), std::nullopt},
        {Mask::memo(20), QString::fromUcs4(U"\u0600\uffff"), std::nullopt},
        {Mask::memo(20), "ABC\u202eDEF", "ABC\u202eDEF"},
        {Mask::text(10), QString::fromUcs4(U"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F"),
         QString::fromUcs4(U"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F")},
        {Mask::text(10), QString::fromUcs4(U"\u0600\u0661"), QString::fromUcs4(U"\u0600\u0661")},
        {Mask::memo(20), "ab\r\ncd\tef", "ab\r\ncd\tef"},
        {Mask::memo(20), QString("ab") + QChar(0) + "cd", std::nullopt},
        {Mask::memo(20), "ab\ufffecd", std::nullopt},
        {"XX", "abc", std::nullopt},
        {types, "Escala", "E"},
        {types, "X", std::nullopt},
    };
    for (const auto& [mask, text, value] : cases)
        EXPECT_EQ(mask.parse(text), value) << text.toStdString();
}

TEST(Mask, ARefusedTextSaysWhy)
{
    // Nine letters and a flag that counts as two make 11. The hint in brackets appears only when
    // something in the text takes more than one place.
    EXPECT_EQ(
        Mask::text(10).whyRefused("abcdefghi🇺🇾"),
        "El campo admite 10 caracteres y el texto ocuparía 11 (una bandera o un emoji compuesto ocupa más de uno).");
    // Each A joins its accent into one character, so eleven pairs take 11 places and need no hint.
    EXPECT_EQ(Mask::text(10).whyRefused(QString("A\u0301").repeated(11)),
              "El campo admite 10 caracteres y el texto ocuparía 11.");
    EXPECT_EQ(Mask::text(10).whyRefused(QString("A\u0301").repeated(10)), "");
    // No single character exists for x with this accent, so the text counts a, x and the accent: 3
    // places.
    EXPECT_EQ(Mask::text(2).whyRefused("ax\u0301"),
              "El campo admite 2 caracteres y el texto ocuparía 3 (una letra con un acento que no se compone con ella "
              "ocupa más de uno).")
        << "an accent that no letter takes is no emoji";
    // The x and its accent take two places and the flag two more, which makes 4, and the hint
    // names both causes.
    EXPECT_EQ(Mask::text(3).whyRefused("x\u0301🇺🇾"),
              "El campo admite 3 caracteres y el texto ocuparía 4 (una bandera, un emoji compuesto o una letra con un "
              "acento que no se compone con ella ocupa más de uno).");
    // Places count from 1, so the null after "ab" is at 3.
    EXPECT_EQ(Mask::text(10).whyRefused(QString("ab") + QChar(0) + "cd"),
              "El texto tiene un carácter nulo en el lugar 3, que no se puede guardar.");
    EXPECT_EQ(Mask::memo(10).whyRefused(QString("ab") + QChar(0) + "cd"),
              "El texto tiene un carácter nulo en el lugar 3, que no se puede guardar.");
    EXPECT_EQ(Mask::text(10).whyRefused("a\u009bb"),
              "El texto tiene un carácter de control (U+009B) en el lugar 2, que no se puede guardar.");
    EXPECT_EQ(Mask::text(10).whyRefused("a\uffffb"),
              "El texto tiene un código que no es un carácter (U+FFFF) en el lugar 2.");
    EXPECT_EQ(Mask::text(10).whyRefused("a\u200bb"),
              "El texto tiene un carácter invisible (U+200B) en el lugar 2, que el campo no admite.");
    // The line end counts as a blank at place 2. The accent after it therefore stands over a blank
    // and not over a letter.
    EXPECT_EQ(Mask::text(10).whyRefused("a\n\u0301b"),
              "El texto tiene un acento en el lugar 3 que no está sobre ninguna letra.");
    EXPECT_EQ(Mask::memo(10).whyRefused("a\u200bb"), "") << "a text of several lines may hold what it cannot show";
    // An empty reason does not mean that the text was accepted: the table above has "1234" refused
    // by this same picture. Whether a text is taken is for parse to say.
    EXPECT_EQ(Mask("999").whyRefused("1234"), "");
}

TEST(Mask, AStoredTextThatTheFieldWouldRefuseStaysEditableByWhatMakesItNoWorse)
{
    const Mask name = Mask::text(10);
    const QString pasted = "AB\u200bCD";
    // Before the edit, after it, and what the field holds; nothing when it is refused.
    const std::tuple<Mask, QString, QString, std::optional<QString>> cases[] = {
        {name, pasted, "AB\u200bC", "AB\u200bC"},
        {name, pasted, "ABCD", "ABCD"},
        {name, pasted, "AB\u200bCDE", "AB\u200bCDE"},
        {name, pasted, "XAB\u200bCD", "XAB\u200bCD"},
        {name, pasted, "AB\u200bCD\u200b", std::nullopt},
        {name, pasted, "AB\u200bCD\u202e", std::nullopt},
        {name, "A\ufffeB", "A\ufffeBC", "A\ufffeBC"},
        {name, "A\ufffeB", "A\ufffeB\uffff", std::nullopt},
        {name, "\u0301ABC", "\u0301ABCD", "\u0301ABCD"},
        {name, "\u0301ABC", "X\u0301ABC", "X\u0301ABC"},
        {name, "\u0301ABC", "\u0302\u0301ABC", std::nullopt},
        // Deleting is always taken, even where it leaves an accent alone.
        {name, "A\u0301BC", "\u0301BC", "\u0301BC"},
        {name, "", "\u0301BC", std::nullopt},
        // A stored text wider than the field may be edited within its width, and made narrower.
        {Mask::text(3), "ABCDE", "ABCDX", "ABCDX"},
        {Mask::text(3), "ABCDE", "ABCE", "ABCE"},
        {Mask::text(3), "ABCDE", "ABCDEF", std::nullopt},
        {Mask::memo(10), "a\u0000b", "a\u0000bc", "a\u0000bc"},
        {Mask::memo(10), "ab", QString("ab") + QChar(0), std::nullopt},
    };
    // The call takes the new text first and the old one second, the reverse of the order in the
    // table.
    for (const auto& [mask, before, after, held] : cases)
        EXPECT_EQ(mask.typed(after, before), held) << before.toStdString() << " > " << after.toStdString();
}

TEST(Mask, TheReasonOfARefusalSaysWhereTheCodeThatTheFieldCannotHoldStands)
{
    const Mask name = Mask::text(20);
    EXPECT_EQ(name.whyRefused("ABC\u202eDEF"),
              "El texto tiene un control de dirección (U+202E) en el lugar 4, que el campo no admite.");
    // The place is counted in characters as a reader sees them and not in codes: the accented A is
    // 1, B is 2, and the last two codes together are 3.
    EXPECT_EQ(name.whyRefused(QString::fromUcs4(U"\u00c1B\u0600\uffff")),
              "El texto tiene un código que no es un carácter (U+FFFF) en el lugar 3.")
        << "the two codes make one character";
    // The letter and its separate accent are one character, so B is at 2 and the invisible code at
    // 3, although three codes come before it.
    EXPECT_EQ(name.whyRefused("A\u0301B\u00adC"),
              "El texto tiene un carácter invisible (U+00AD) en el lugar 3, que el campo no admite.");
    // The second argument is the text before the edit. Its own U+200B at place 3 is passed over,
    // and the reason points to the added one at place 6.
    EXPECT_EQ(name.whyRefused("AB\u200bCD\u200bE", "AB\u200bCDE"),
              "El texto tiene un carácter invisible (U+200B) en el lugar 6, que el campo no admite.")
        << "the one that the stored text had is not the one refused";
    // A width of 1 takes the singular word.
    EXPECT_EQ(Mask::text(1).whyRefused("AB"), "El campo admite 1 carácter y el texto ocuparía 2.");
}

// Width counts every character shown, separators included, so a field sized by it has room for the
// point, the commas and the blanks as well as the digits.
TEST(Mask, AColumnsPictureSetsItsWidthAndWithoutOneItsDeclarationDoes)
{
    const std::pair<Mask, int> cases[] = {
        {Mask::of(IVAHIS::IvaPct2), 6},    // "999.99", of a column of six digits
        {Mask::of(IVAHIS::IvaPct1), 7},    // six digits, the point
        {Mask::of(PRODUC::Cod_prod), 17},  // fifteen digits and two blanks
        {Mask::of(PRODUC::DSTK_PROVE), 7}, // "999,999"
        {Mask::of(IVAHIS::IvaFchVig), 10}, // with its century
        {Mask::of(PRODUC::Des_prod), 40},
    };
    for (const auto& [mask, width] : cases)
        EXPECT_EQ(mask.width(), width);
}

TEST(Mask, EveryDeclaredPictureHoldsWhatItsColumnStores)
{
    for (const Table& table : allTables()) {
        // Each column is copied, because its picture is taken away further down and the shared
        // table must stay as it is.
        for (ColumnInfo column : table.columns) {
            if (!column.picture)
                continue;
            // Names the table and column in a failure message, which would otherwise not tell
            // which of them is wrong.
            SCOPED_TRACE(std::string(table.name) + "." + column.name);
            const QString picture = QString::fromLatin1(column.picture);
            const Mask pictured = Mask::of(column);
            // Without a picture the mask is built from the declaration alone, which gives the kind
            // that the pictured mask has to match.
            column.picture = nullptr;
            EXPECT_EQ(pictured.kind(), Mask::of(column).kind());
            // With fewer decimals the picture would hide stored digits, and with more it would
            // offer places that the column does not have.
            EXPECT_EQ(pictured.decimals(), column.decimals);
            if (pictured.kind() == Mask::Kind::Number) {
                // The nines are the digit places, and the column's width is the most there may be.
                // Fewer are allowed: "999.99" has five for a column of six digits.
                EXPECT_LE(picture.count(u'9'), column.width);
            }
        }
    }
}

} // namespace
} // namespace telvoran
