/*
 * Checks the general routines that the rest of the program builds on: numbers and texts, dates and
 * periods, growing arrays, files and the search for elements in XML text. Most tests are plain
 * calls with fixed results, so each expected value documents a rule, often an odd one that callers
 * may depend on. The file tests work on real files in a working folder and use a recording host in
 * place of the desktop. Array tests run in sequence on one object, where each step starts from the
 * state the last one left.
 */
#include "library/arrays.h"
#include "library/basics.h"
#include "library/dates.h"
#include "library/files.h"
#include "library/program.h"
#include "library/scrambler.h"
#include "library/xml_text.h"
#include "support/fixture.h"

namespace telvoran {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

TEST(Basics, ShortTextsOfNumbersAndTexts)
{
    // Rounding goes to four decimals with halves away from zero, whereas truncation keeps two
    // decimals and moves towards zero.
    EXPECT_EQ(xround(-1.23455_dec), -1.2346_dec);
    EXPECT_EQ(xtrunc(-1.239_dec), -1.23_dec);
    // The width is a limit and not a padding: 12.5 stays four characters long. Decimals are given
    // up before digits, and a whole part that does not fit becomes asterisks.
    EXPECT_EQ(strx(12.5_dec, 6, 2), "12.5");
    EXPECT_EQ(strx(10, 6, 2), "10");
    EXPECT_EQ(strx(100, 3, 2), "100");
    EXPECT_EQ(strx(1234, 2), "**");
    // The dots count towards the width, 5 + 3 = 8. At width 5 the text is simply cut, after its
    // leading space is dropped.
    EXPECT_EQ(truncx("abcdefghij", 8), "abcde...");
    EXPECT_EQ(truncx(" abcdefghij", 5), "abcde");
    // The picture is written with English separators and the result with Spanish ones, padded to
    // the picture's length.
    EXPECT_EQ(xtransform(1234.5_dec, "999,999.99"), "  1.234,50");
    EXPECT_EQ(xtransform(-234.995_dec, "$ 999,999.99"), "$    -235,00");
    EXPECT_EQ(xtransform(1000, "999"), "***");
    // Padding never cuts: five digits stay whole in a width of 3.
    EXPECT_EQ(xPadL(Decimal(12345), 3, u'0'), "12345");
}

TEST(Basics, WordWrap)
{
    EXPECT_THAT(applyWordWrap("uno dos tres", 7), ElementsAre("uno dos", "tres"));
    // A word longer than the line is broken at the width, and a width of 0 gives no lines instead
    // of looping.
    EXPECT_THAT(applyWordWrap("abcdefghij", 4), ElementsAre("abcd", "efgh", "ij"));
    EXPECT_THAT(applyWordWrap(" uno dosdos ", 6), ElementsAre("uno", "dosdos"));
    EXPECT_TRUE(applyWordWrap("uno", 0).isEmpty());
}

TEST(Basics, CheckDigitsAndBuffers)
{
    EXPECT_EQ(xEAN13B("400638133393"), 1);
    // Weights 1 and 3 alternate: 1 * 1 + 7 * 3 = 22 needs 8 to reach 30. In the next case the sum
    // is exactly 10, and the digit must be 0, not 10.
    EXPECT_EQ(xEAN13B("000000000017"), 8);
    EXPECT_EQ(xEAN13B("000000000013"), 0);
    // Bytes come lowest first. The word is unsigned, 1 + 255 * 256 = 65281, while the double word
    // is signed.
    EXPECT_EQ(buf2word("\x01\xFF"), 65281);
    EXPECT_EQ(buf2dword("\xC4\xFF\xFF\xFF"), -60);
}

TEST(Basics, Casts)
{
    // Casts do not fail: the number at the start of a text is taken, and an impossible date or an
    // unsuitable type gives the empty value of the target.
    EXPECT_EQ(xcast(QString("12.5 kg"), TypeLetter::Number), AnyValue(12.5_dec));
    EXPECT_EQ(xcast(12.5_dec, TypeLetter::Text), AnyValue(QString("13")));
    EXPECT_EQ(xcast(QString("05/03/24 14:07:09"), TypeLetter::DateTime),
              AnyValue(DateTime{{2024, 3, 5}, 14h + 7min + 9s}));
    EXPECT_EQ(xcast(QString("31/02/24"), TypeLetter::Date), AnyValue(Date()));
    EXPECT_EQ(xcast(true, TypeLetter::Number), AnyValue(Decimal()));
    EXPECT_TRUE(xisNull(xcast(true, TypeLetter::Object)));
}

TEST(Scrambler, IsItsOwnInverseUnderTheInstallationsValues)
{
    Settings settings;
    // By default the code points move by 128, up from the low half and down again from the high
    // one, which is why a second pass restores the text.
    EXPECT_EQ(xencripta(settings, "A z"), "Á\u00a0ú");
    // encripta works on ten characters, so a shorter text comes back padded with spaces.
    EXPECT_EQ(xencripta(settings, encripta(settings, "clave")), "clave     ");
    // A code point at a time, so that no half of a character comes out; ten whole characters of the composed text.
    EXPECT_EQ(xencripta(settings, "a😀"), "á\U0001F580");
    EXPECT_EQ(xencripta(settings, encripta(settings, "A\u0301bcdefghijk")), "Ábcdefghij");
    settings.set("ScramblerOffset", "100");
    settings.set("ScramblerThreshold", "130");
    // With these settings A, 65, is below 130 and goes up by 100 to 165, the yen sign; 165 is not
    // below it and comes down to 65.
    EXPECT_EQ(xencripta(settings, "A¥"), "¥A");
}

TEST(Dates, TheIsoStampCarriesTheTrueOffset)
{
    SteppedClock clock;
    // The 999 ms must be dropped, not rounded up to the next second.
    clock.time = {Date(2024, 1, 1), 9h + 5min + 3s + 999ms};
    for (const auto& [offset, text] : {std::pair{-180min, "-03:00"}, {0min, "+00:00"}, {330min, "+05:30"}}) {
        clock.offset = offset;
        EXPECT_EQ(Iso_DateString(clock), QString("2024-01-01T09:05:03") + text);
    }
    EXPECT_EQ(xttoc(clock.time), "240101090503");
    EXPECT_EQ(dtosx(clock.today()) + xdtoc(clock.today(), true) + xdtoc(clock.today()), "2024-01-012024010101/01/24");
}

TEST(Dates, DifferencesAndWeeks)
{
    EXPECT_EQ(xaammdd({2020, 3, 15}, {2023, 5, 20}), (DateDifference{3, 2, 5}));
    // Two years and eleven months reach 20 February 2023, and 23 more days reach 15 March.
    EXPECT_EQ(xaammdd({2020, 3, 20}, {2023, 3, 15}), (DateDifference{2, 11, 23}));
    // One month after 31 January is taken as 28 February, the last day there is, which leaves one
    // day.
    EXPECT_EQ(xaammdd({2023, 1, 31}, {2023, 3, 1}), (DateDifference{0, 1, 1}));
    EXPECT_EQ(xaammdd({2023, 1, 2}, {2023, 1, 1}), DateDifference{});
    // The weeks run from Monday to Sunday and are also cut where the month ends, so two calendar
    // weeks give three periods.
    EXPECT_THAT(semanasPeriodo({{2024, 1, 29}, {2024, 2, 11}}, 2),
                ElementsAre(Period{{2024, 1, 29}, {2024, 1, 31}}, Period{{2024, 2, 1}, {2024, 2, 4}},
                            Period{{2024, 2, 5}, {2024, 2, 11}}));
}

TEST(Dates, CoveredDaysAreThoseOfTheUnion)
{
    const auto march = [](int first, int last) { return Period{{2024, 3, first}, {2024, 3, last}}; };
    const Period open{{2024, 3, 15}, {}};
    EXPECT_EQ(periodoEnPeriodo(march(1, 31), open), march(15, 31));
    // Two periods that both lack an end give the empty period.
    EXPECT_EQ(periodoEnPeriodo(open, open), Period{});

    DiasEnPeriodo once(march(1, 25));
    DiasEnPeriodo addingUp(march(1, 25), true);
    for (const Period period : {march(1, 10), march(5, 15), march(1, 20), march(24, 31), march(27, 28)}) {
        once.addPeriodo(period);
        addingUp.addPeriodo(period);
    }
    // Days 1 to 20 and 24 to 25 count once each, 20 + 2 = 22. The other object counts overlaps
    // again, but it too leaves out days after the 25th.
    EXPECT_EQ(once.getDias(), 22);
    EXPECT_EQ(addingUp.getDias(), 10 + 11 + 20 + 2);
}

TEST(Arrays, GrowSortAndFind)
{
    Array array(2, 2);
    array.assign(1, {QString("b"), Decimal(1), Decimal(99)});
    array.assign(2, {QString("abc "), Decimal(2)});
    // Row 3 lies beyond the two rows given, so the array grows, to 12 rows; the 99 above has no
    // column and is ignored.
    array.assign(3, {QString("Z"), Decimal(3)});
    array.addto(3, 2, 0.5_dec);
    EXPECT_EQ(array.rows(), 12);

    array.sort(1, array.tope());
    // Capitals sort before small letters, so Z comes first with 3 + 0.5.
    EXPECT_EQ(array.get(1, 2), AnyValue(3.5_dec));
    // Trailing spaces do not matter to the search, but a mere beginning such as "ab" does not
    // match. The clone does not find what the sorted array finds.
    EXPECT_EQ(array.find(QString("abc")), 2);
    EXPECT_EQ(array.find(QString("ab")), 0);
    EXPECT_EQ(array.clone().find(QString("abc")), 0);
    array.inscol(2);
    array.delcol(1);
    array.sort(2, 3, SortOrder::Descending);
    EXPECT_TRUE(array.dump().startsWith("01: .F.; 3.5; \n02: .F.; 2; \n"));

    // The values come from a row of the array itself, which has to grow to take row 40, so they
    // must survive that growth.
    array.assign(40, array.storage().front());
    array.cprow(2, 41);
    EXPECT_EQ(textOf(array.get(40, 2)) + u' ' + textOf(array.get(41, 2)), "3.5 2");

    zovarray twin;
    twin.set(1, 1, QString("abc"));
    // Unlike Array, a zovarray accepts the beginning of a text as a match.
    EXPECT_EQ(twin.find(QString("ab")), 1);
}

TEST(Arrays, AnErrorDescribesTheArrayAndChangesNothing)
{
    Array array(10, 4);
    array.set(1, 1, Decimal(5));
    EXPECT_THAT(
        [&] { return array.get(11, 2); },
        testing::ThrowsMessage<ArrayError>(testing::HasSubstr(
            "\n\nArray dimensions: 10 x 4\nArray parameters: fila = 11 columna = 2\n\nArray dump:\n01: 5; .F.; ")));
    // addto does not grow the array for a distant row, and the checks below show that the failed
    // calls left size and contents alone.
    EXPECT_THROW(array.addto(25, 1, Decimal(1)), ArrayError);
    EXPECT_THROW(array.sort(), ArrayError);
    EXPECT_EQ(array.rows(), 10);
    EXPECT_EQ(array.get(1), AnyValue(Decimal(5)));
}

TEST(FileRoutines, ListCopyAndRename)
{
    const WorkingFolder folder;
    // The dot in the folder's name is there for xrename, which must change the file's extension
    // and not cut the path at the folder.
    ASSERT_TRUE(makeFolder("v1.2"));
    EXPECT_EQ(WriteFileFromString("v1.2\\notas", "a\r\nb"), 4);
    EXPECT_EQ(WriteFileFromString("none\\notas", "a"), 0);
    EXPECT_TRUE(copyfile("v1.2\\notas", "v1.2\\otra copia.txt"));
    EXPECT_FALSE(copyfile("none", "v1.2\\x"));
    EXPECT_TRUE(xrename("v1.2\\notas") && xrename("v1.2\\otra copia.txt"));

    Array listing(1, 4);
    // Upper and lower case do not matter in the pattern, and the one-row listing grows to hold
    // both files.
    ASSERT_EQ(xadir("V1.2\\*.BAK", listing), 2);
    EXPECT_EQ(textOf(listing.get(1, 1)), "notas.bak");
    EXPECT_EQ(textOf(listing.get(2, 1)), "otra copia.bak");
    EXPECT_EQ(ReadStringfromFile("v1.2\\otra copia.bak"), "a\r\nb");

    xrun("echo hecho > carta.rtf");
    EXPECT_EQ(ChkParms("carta.rtf"), folder.path("carta.rtf"));
    EXPECT_FALSE(ChkParms("carta.RTF"));
}

TEST(FileRoutines, DescribeTheProgramAndOpenOnlyWhatExists)
{
    const WorkingFolder folder;
    RecordingHost host;
    host.program = folder.path("Telvoran");
    EXPECT_EQ(xGetExeDate(host), "");
    EXPECT_FALSE(xShellOpen(host, "telvoran"));

    // The size of 3 and the time expected below come from this command.
    xrun("printf abc > Telvoran && touch -t 202403051407.09 Telvoran");
    EXPECT_EQ(xGetExeDate(host), "05/03/24 14:07:09");
    EXPECT_EQ(xdir(host).dump(), "01: Telvoran; 3; 05/03/24; 14:07:09; .A...; \n");
    EXPECT_TRUE(xShellOpen(host, "telvoran"));
    // The host receives the name as the file is really spelled, not as the caller wrote it.
    EXPECT_EQ(host.opened, QStringList{"Telvoran"});
}

TEST(XmlText, FindsWholeElements)
{
    const QString nested = "<a><a>1</a></a><a>2</a>";
    // Occurrences count opening tags, so the second is the inner element and not the next sibling.
    // The end tag is matched by depth, which keeps the outer element whole.
    EXPECT_EQ(gettoken(nested, "a"), "<a><a>1</a></a>");
    EXPECT_EQ(gettoken(nested, "a", 2), "<a>1</a>");
    EXPECT_EQ(gettoken(nested, "a", 4), "");
    EXPECT_EQ(valueOf(nested, "a"), "<a>1</a>");

    const QString mixed = "<a>1</a><a x='y'>2</a><a>3</a>";
    // An element with attributes is found before a plain one that precedes it, and the later
    // occurrences go on from there. Its value keeps the attributes, since only "<a" and one more
    // character are cut off.
    EXPECT_EQ(valueOf(mixed, "a"), "x='y'>2");
    EXPECT_EQ(gettoken(mixed, "a", 2), "<a>3</a>");
    EXPECT_EQ(getDepth(mixed, "a"), 3);

    // A longer name, an empty element, a prefix and a missing end tag all count as not found.
    for (const QString without : {"<NroCFE>1</NroCFE>", "<Nro/>", "<p:Nro>1</p:Nro>", "<Nro>1", "<Nro><Nro>1</Nro>"})
        EXPECT_EQ(gettoken(without, "Nro"), "") << without.toStdString();
}

TEST(XmlText, ListsTheElementsThatEachOccurrenceFinds)
{
    EXPECT_EQ(firstElements("<a>1</a><a x='y'>2</a><b/><a>3</a><a>4</a>", "a", 3),
              (QStringList{"<a x='y'>2</a>", "<a>3</a>", "<a>4</a>"}));
    for (const QString text : {"<a><a>1</a></a><a>2</a>", "<a>1</a><a x='y'>2</a><a>3</a>", "<a x='1'><a>2</a></a>",
                               "<a>1</a><a>2", "<a x='1'>1<a x='2'>2</a><a>3</a>", ""}) {
        // gettoken, asked for one occurrence after another until it finds none, is the reference
        // that firstElements must match.
        QStringList byOccurrence;
        for (int occurrence = 1; !gettoken(text, "a", occurrence).isEmpty(); ++occurrence)
            byOccurrence << gettoken(text, "a", occurrence);
        EXPECT_EQ(firstElements(text, "a", 100), byOccurrence) << text.toStdString();
        EXPECT_EQ(firstElements(text, "a", 1), byOccurrence.mid(0, 1)) << text.toStdString();
        EXPECT_EQ(firstElements(text, "a", 0), QStringList()) << text.toStdString();
    }
}

TEST(XmlText, FindsElementsAroundAKey)
{
    const QString text = R"(<r n="0"><r n="1">x</r><r n="2"><b>key</b><r n="3">y</r></r></r>)";
    // The level counts outwards from the key: 1 is the nearest r around it, 2 the whole text.
    EXPECT_EQ(getEnvToken(text, "key", "r", 1), R"(<r n="2"><b>key</b><r n="3">y</r></r>)");
    EXPECT_EQ(getEnvToken(text, "key", "r", 2), text);
    EXPECT_EQ(getEnvToken(text, "key", "b", 1), "");
    EXPECT_EQ(getOutToken(text, "key", 1), "<b>key</b>");
    EXPECT_EQ(getNextToken(text, "n=", 2, "r"), R"(<r n="1">x</r>)");
    EXPECT_EQ(getInToken(text, "n="), "0");
}

TEST(XmlText, Cleans)
{
    const QString text = R"(<p:a xmlns:p="u"><p:b>1</p:b> <c>2</c></p:a>)";
    EXPECT_EQ(xCleanPrefixes(text), R"(<a ="u"><b>1</b> <c>2</c></a>)");
    // A prefix goes only from tags that consist of the name alone, so the opening tag with its
    // attribute keeps it.
    EXPECT_EQ(xCleanNS(text, "a"), R"(<p:a xmlns:p="u"><p:b>1</p:b> <c>2</c></a>)");
    EXPECT_EQ(xCleanNS(":b><p:b>", "b"), ":b><b>");
    EXPECT_EQ(xCleanTags(text), "1   2 ");
}

} // namespace
} // namespace telvoran
