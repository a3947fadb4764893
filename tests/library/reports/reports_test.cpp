/*
 * Checks the files that reports and cursors write, and how tables are read and changed in place,
 * mostly by handing the files to other programs such as ssconvert, pdftotext and Python scripts.
 * The operator and the host collect errors, messages and opened workbooks, which are then
 * compared. For changes in place, a child process is stopped at its n-th write, with n rising
 * until it finishes; after each stop the next opening or read must settle what was left. Exports,
 * by contrast, take the place of the old file, so its other names keep the old content. Some tests
 * change owners and so need root.
 */
#include "library/files.h"
#include "library/reports/dbase.h"
#include "library/reports/export_files.h"
#include "library/reports/pass_through.h"
#include "library/reports/spreadsheet.h"
#include "platform/os/file_in_place.h"
#include "platform/os/files.h"
#include "support/fixture.h"
#include "support/tool_output.h"
#include "support/traced_child.h"
#include "tables/installation.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <map>

namespace telvoran {
namespace {

using enum TypeLetter;
using testing::ElementsAre;

// `place` counts from 0, so columnOf(cursor, 1) gives the second field.
QStringList columnOf(const Cursor& cursor, std::size_t place)
{
    QStringList texts;
    for (const Cursor::Record& record : cursor.records())
        texts << textOf(record[place]);
    return texts;
}

/// A table file as another program reads it, by the code page that it declares: a line of field
/// names, and a line for each record, "|" between the fields.
QStringList tableRows(const QString& file)
{
    // Strict decoding makes a byte that the declared code page lacks an error instead of a
    // replacement character, so a wrong code page cannot slip through. Python prints a number with
    // decimals as a float, which is why 1.00 reads "1.0" in the expectations, while a number
    // without decimals reads "7".
    const QString script = R"(import sys, dbfread
table = dbfread.DBF(sys.argv[1], char_decode_errors="strict")
print("|".join(table.field_names))
for record in table:
    print("|".join(str(value) for value in record.values())))";
    return outputOf("/usr/bin/python3", {"-c", script, file}).split(u'\n', Qt::SkipEmptyParts);
}

class Reports : public ErpTest {
protected:
    Reports()
    {
        // The workbooks and PDFs go to the temporary folder.
        qputenv("TMPDIR", folder.path().toUtf8());
    }
    ~Reports() override { qputenv("TMPDIR", m_temporaryFolder); }

    // Declares the fields between xbegin and xend, and then fills the cursor. The sums that the
    // tests expect come from these rows: 1000.10 + 200.20 + 30.05 + 4 + 0.65 = 1235.00, and the
    // average of the units is (1 + 2 + 3 + 6 + 3) / 5 = 3.0.
    void declareSales(TotalsPosition totals)
    {
        report.xbegin(false, totals);
        report.xnewatt("Local", Text, 10, {}, {}, true);
        report.xnewatt("Rubro", Text, 10);
        report.xnewatt("Mes", Number, 2);
        report.xnewatt("Importe", Number, 10, 2, Summary::Sum);
        report.xnewatt("Unidades", Number, 5, 1, Summary::Average);
        report.xend();
        const auto add = [this](const char* shop, const char* line, int month, Decimal amount, int units) {
            report.micursor().xappe({QString(shop), QString(line), Decimal(month), amount, Decimal(units)});
        };
        add("Unión", "Ropa", 1, 1000.10_dec, 1);
        add("Centro", "Ropa", 1, 200.20_dec, 2);
        add("Centro", "Bazar", 2, 30.05_dec, 3);
        add("Centro", "Ropa", 2, 4, 6);
        add("Centro", "Ropa", 2, 0.65_dec, 3);
    }

    // Rows that are awkward to write: a number of twelve digits, quotes inside a text, a text that
    // looks like a formula, and a second record with no value for its last field, which leaves the
    // date empty. The two Descripcion names agree in their first ten characters, which is as much
    // as a dBASE field name holds.
    static Cursor products()
    {
        Cursor cursor(
            {{"Codigo", Number, 15}, {"Descripcion_1", Text, 14}, {"Descripcion_2", Number, 8, 2}, {"Alta", Date, 8}});
        cursor.xappe({Decimal(123456789001), QString("Ñandú \"Pérez\""), -12.5_dec, telvoran::Date(2026, 3, 10)});
        cursor.xappe({Decimal(7), QString("=1+1"), 0.25_dec});
        return cursor;
    }

    Report report;

private:
    // Member initialisers run before the constructor's body, so this holds TMPDIR as it was before
    // the fixture changed it. If it was not set, the destructor sets it to /tmp.
    QByteArray m_temporaryFolder = qEnvironmentVariable("TMPDIR", "/tmp").toUtf8();
};

TEST(FieldNames, AreMadeOfAnyText)
{
    // Blanks at the ends go, letters become capitals, and what is neither a plain letter nor a
    // digit becomes "_". A name that would start with a digit or "_" gets an X in front, and an
    // empty one is X alone.
    const std::pair<QString, QString> cases[] = {{"Código", "C_DIGO"},
                                                 {"1 Precio", "X1_PRECIO"},
                                                 {" Fecha de alta ", "FECHA_DE_ALTA"},
                                                 {"_total", "X_TOTAL"},
                                                 {"", "X"}};
    for (const auto& [text, name] : cases)
        EXPECT_EQ(xvalatt(text), name);
    // The extension is added only where the name lacks it, whatever its case, and an empty name
    // gives the extension alone.
    EXPECT_EQ(xgetFullName(" datos", "xls"), "DATOS.XLS");
    EXPECT_EQ(xgetFullName("datos.xls", "XLS"), "DATOS.XLS");
    EXPECT_EQ(xgetFullName("", "XLS"), ".XLS");
}

TEST_F(Reports, ACursorKeepsItsOrderAsItIsFilled)
{
    Cursor cursor({{"Nombre", Text, 4}, {"Precio", Number, 6, 1}});
    cursor.xindexon("precio", SortOrder::Descending);
    // The array's second row is not assigned, so it comes in as an empty record and is the current
    // one afterwards. The two calls below turn it into Uva with a price of 0 + 5. Being the
    // dearer, it stands first in the descending order, ahead of 2.25, which the field's single
    // decimal rounds to 2.3.
    Array rows(2, 2);
    rows.assign(1, {QString("Peras"), 2.25_dec});
    cursor.xAppendFrom(rows);
    cursor.xreplace("nombre", QString("Uva"));
    cursor.xaddrepl("PRECIO", Decimal(5));
    EXPECT_EQ(columnOf(cursor, 1), QStringList({"5", "2.3"}));

    cursor.xindexon("Nombre");
    // A seek finds a record by the start of its text. The name found is Pera because the field is
    // four characters wide and cut "Peras".
    ASSERT_TRUE(cursor.xseek(QString("Pe")));
    EXPECT_EQ(textOf(cursor.xvalue("Nombre")), "Pera");
    cursor.xskip();
    EXPECT_EQ(textOf(cursor.xvalue("Nombre")), "Uva");
    cursor.xskip();
    EXPECT_TRUE(cursor.xeof());

    // A field is found by a part of its name. assertAtt also checks the type, so a number field
    // asked for as text gives false.
    EXPECT_EQ(cursor.findAtt("rec"), "PRECIO");
    EXPECT_FALSE(cursor.assertAtt("precio", Text));
    // A record may be shorter than the fields, as the second one of products() is; here a number
    // is given for a text field, and that throws.
    EXPECT_THROW(cursor.xappe({Decimal(1)}), std::invalid_argument);
}

TEST_F(Reports, ATextWrittenApartIsFoundAsTheComposedTextThatTheCursorKeeps)
{
    // An A followed by a combining acute accent: two codes where the cursor keeps the single
    // letter Á. Seeks and comparisons have to treat both spellings as equal, or text pasted from
    // elsewhere would not be found.
    const QString apart = "A\u0301lamo";
    Cursor cursor({{"Nombre", Text, 10}, {"Numero", Number, 3}});
    cursor.xappe({QString("Abeto"), Decimal(1)});
    cursor.xappe({QString("Álamo"), Decimal(2)});
    cursor.xappe({apart + " blanco", Decimal(3)});
    cursor.xindexon("nombre");
    // Sought whole, and by its start.
    ASSERT_TRUE(cursor.xseek(apart));
    EXPECT_EQ(textOf(cursor.xvalue("numero")), "2");
    ASSERT_TRUE(cursor.xseek(QString("A\u0301l")));
    EXPECT_EQ(textOf(cursor.xvalue("numero")), "2");
    // The grave accent makes another letter, so composing must not simply drop accents.
    EXPECT_FALSE(cursor.xseek(QString("A\u0300lamo")));

    // By prefix both "Álamo" and "Álamo blanco" match, records 2 and 3; compared whole, only
    // record 2 does.
    const Cursor found =
        cursor.where([&](const Cursor::Fields& field) { return matchesByPrefix(field("nombre"), AnyValue(apart)); });
    EXPECT_EQ(columnOf(found, 1), QStringList({"2", "3"}));
    const Cursor whole =
        cursor.where([&](const Cursor::Fields& field) { return compareValues(field("nombre"), AnyValue(apart)) == 0; });
    EXPECT_EQ(columnOf(whole, 1), QStringList({"2"}));
}

TEST_F(Reports, SpreadsheetAndTableFilesAreReadByAnotherProgram)
{
    for (const QString format : {"XLS", "XL5", "WK1", "WKS", "DBF"}) {
        SCOPED_TRACE(format.toStdString());
        const QString file = format + "." + (format == u"XL5" ? "xls" : format.toLower());
        ASSERT_TRUE(exportToFile(ctx, products(), file, format));

        // Read as values, since each format has its own way of showing a date.
        QString text = outputOf("ssconvert", {"-T", "Gnumeric_stf:stf_csv", file, "fd://1"});
        text.remove("\"        \""); // dBASE's empty date
        // A dBASE name is cut to ten characters. Both fields would then be DESCRIPCIO, so the
        // second ends in a 2 in place of its last letter: DESCRIPCI2.
        const QString names = format == u"DBF" ? "DESCRIPCIO,DESCRIPCI2" : "DESCRIPCION_1,DESCRIPCION_2";
        EXPECT_EQ(text,
                  "CODIGO," + names + ",ALTA\n123456789001,\"Ñandú \"\"Pérez\"\"\",-12.5,2026/03/10\n7,=1+1,0.25,\n");
    }
}

TEST_F(Reports, EachSpreadsheetFormatKeepsAsMuchOfATextAsItsCellsHold)
{
    // 255 characters, the first of them an emoji, which the code pages lack.
    const QString tail = QString("Á").repeated(4) + QString(250, u'x');
    Cursor cursor({{"Nota", Text, 255}});
    cursor.xappe({"😀" + tail});
    // A line end is one character too, in one place.
    cursor.xappe({"\r\n" + tail});
    // A Lotus label holds 239 characters, an Excel one 255, a dBASE field 254.
    const std::pair<QString, int> formats[] = {{"XLS", 255}, {"XL5", 255}, {"WK1", 239}, {"WKS", 239}, {"DBF", 254}};
    for (const auto& [format, longest] : formats) {
        SCOPED_TRACE(format.toStdString());
        const QString file = "a." + format;
        ASSERT_TRUE(exportToFile(ctx, cursor, file, format));
        // Row 0 holds the field names, so the two records are rows 1 and 2. value() gives an empty
        // text for a row that is not there, which fails the comparison instead of ending the
        // program.
        const QStringList rows = sheetRows(file);
        EXPECT_EQ(rows.value(1), ("?" + tail).left(longest));
        EXPECT_EQ(rows.value(2), (" " + tail).left(longest));
    }
}

TEST_F(Reports, EverySpreadsheetShowsTheDaysOfEarly1900AsTheyWere)
{
    // The spreadsheets' calendar counts a 29/02/1900 that never was, and has no day before 01/01/1900.
    const telvoran::Date days[] = {{1899, 12, 31}, {1900, 1, 1}, {1900, 2, 28}, {1900, 3, 1}, {2026, 3, 10}};
    report.xbegin();
    report.xnewatt("Dia", Date, 8);
    report.xnewatt("Momento", DateTime, 19);
    report.xend();
    for (const telvoran::Date day : days)
        report.micursor().xappe({day, telvoran::DateTime{day, std::chrono::hours(23)}});
    toExcel(ctx, report, "Dias");
    ASSERT_EQ(host.opened.size(), 1);
    // The workbook that toExcel makes is checked together with the exported files, since all of
    // them must show the same days.
    QStringList files{host.opened[0]};
    for (const QString format : {"XLS", "XL5", "WK1", "WKS"}) {
        files << format + "." + (format == u"XL5" ? "xls" : format.toLower());
        ASSERT_TRUE(exportToFile(ctx, report.micursor(), files.back(), format));
    }

    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        // As values, since each format shows a date in its own way.
        EXPECT_EQ(outputOf("ssconvert", {"-T", "Gnumeric_stf:stf_csv", file, "fd://1"}).remove(u'"'),
                  QString("DIA,MOMENTO\n31/12/1899,31/12/1899 23:00:00\n1900/01/01,1900/01/01 23:00:00\n"
                          "1900/02/28,1900/02/28 23:00:00\n1900/03/01,1900/03/01 23:00:00\n"
                          "2026/03/10,2026/03/10 23:00:00\n"));
    }
}

TEST_F(Reports, TextFiles)
{
    ASSERT_TRUE(exportToFile(ctx, products(), "a.txt", "TXT")
                && exportToFile(ctx, products().projected("alta, codigo"), "a.dat", "DAT"));
    // The literal is split after \xD1 because the "a" that follows would be taken as one more hex
    // digit. Texts are in quotes with inner quotes doubled, numbers have the decimals of their
    // field, and an empty date is a pair of quotes.
    EXPECT_EQ(readFile("a.txt"), "123456789001\t\"\xD1"
                                 "and\xFA \"\"P\xE9rez\"\"\"\t-12.50\t10/03/2026\r\n7\t\"=1+1\"\t0.25\t\"\"\r\n");
    // The fixed layout is 10 places for the date and 15 for the number, right-aligned:
    // 123456789001 has 12 digits, so 3 blanks come before it. In the second row the date's 10
    // blanks and 14 more come before the 7.
    EXPECT_EQ(readFile("a.dat"), "10/03/2026   123456789001\r\n                        7\r\n");
}

TEST_F(Reports, AFormatThatIsTooSmallLosesNoRowInSilence)
{
    Cursor many({{"N", Number, 5}, {"T", Text, 40}});
    for (int number = 1; number <= 10000; ++number)
        many.xappe({Decimal(number), QString(40, u'x')});
    // A WK1 sheet has 8,192 rows, so 10,000 records cannot fit. The export must fail as a whole
    // and leave no file, rather than write the rows that fit.
    EXPECT_FALSE(exportToFile(ctx, many, "a.wk1", "WK1"));
    EXPECT_FALSE(fileExists("a.wk1"));
    EXPECT_FALSE(exportToFile(ctx, many, "missing\\a.txt", "TXT"));
    EXPECT_EQ(op.errors.size(), 2);

    // An Excel 5 sheet has 16,384 rows, so the same cursor fits. Row 0 is the heading, which puts
    // record 10,000 at row 10,000.
    ASSERT_TRUE(exportToFile(ctx, many, "a.xls", "XL5"));
    EXPECT_EQ(sheetRows("a.xls").value(10000), "10000|" + QString(40, u'x'));
}

TEST_F(Reports, AnExcel5WorkbookHoldsAsMuchAsItsFormat)
{
    // About 27 MB: the container's table of sectors runs well past what its header lists.
    constexpr int rows = 16000;
    constexpr int columns = 30;
    std::vector<CursorField> fields;
    for (int column = 0; column < columns; ++column)
        fields.push_back({"C" + QString::number(column), Text, 40});
    Cursor cursor(fields);
    // Gives each cell a text of its own, filled to the 40 characters of the field, so a block
    // written in the wrong place or twice would show in the comparison.
    const auto cellText = [](int row, int column) {
        return QString("%1-%2-").arg(row).arg(column).leftJustified(40, u'x');
    };
    for (int row = 1; row <= rows; ++row) {
        Cursor::Record record;
        for (int column = 0; column < columns; ++column)
            record.push_back(cellText(row, column));
        cursor.xappe(record);
    }
    ASSERT_TRUE(exportToFile(ctx, cursor, "a.xls", "XL5")) << op.errors.join(u'\n').toStdString();
    // The header of a compound file lists 109 table sectors; each describes 128 sectors of 512
    // bytes, together 7,143,424 bytes. A file beyond that needs further lists, and a smaller one
    // would not test them.
    ASSERT_GT(QFileInfo("a.xls").size(), 109 * 128 * 512);

    const QStringList read = sheetRows("a.xls");
    ASSERT_EQ(read.size(), rows + 1);
    for (int row = 1; row <= rows; ++row) {
        QStringList expected;
        for (int column = 0; column < columns; ++column)
            expected << cellText(row, column);
        ASSERT_EQ(read[row], expected.join(u'|')) << row;
    }

    // One record of "y" and 383 empty ones bring the cursor to 16,384 records. With the heading
    // that is 16,385 rows, one more than the sheet holds, so the smallest overflow must already be
    // refused.
    cursor.xappe(Cursor::Record(columns, QString("y")));
    for (int row = rows + 1; row < 16384; ++row)
        cursor.xappe(Cursor::Record(columns, QString()));
    EXPECT_FALSE(exportToFile(ctx, cursor, "b.xls", "XL5"));
    EXPECT_THAT(op.errors, ElementsAre("Los datos no caben en el formato XL5. Elija otro formato."));
}

TEST_F(Reports, AnAccentWrittenApartIsWrittenWithItsLetter)
{
    // "A" followed by a combining acute accent, as text pasted from some systems comes.
    const QString apart = QString("A\u0301");
    // Nota is 510 wide so that 255 pairs of letter and accent, 510 codes, get into the cursor
    // uncut; whatever is cut later is cut by the export format.
    Cursor cursor({{"Nombre", Text, 10}, {"Nota", Text, 510}});
    cursor.xappe({apart + "lamo", apart.repeated(255)});

    // Each format cuts a text to what its cells hold, counting the accent and its letter as one.
    const std::pair<QString, int> formats[] = {{"XLS", 255}, {"XL5", 255}, {"WK1", 239}, {"WKS", 239}, {"DBF", 254}};
    for (const auto& [format, longest] : formats) {
        SCOPED_TRACE(format.toStdString());
        const QString file = "a." + format;
        ASSERT_TRUE(exportToFile(ctx, cursor, file, format));
        EXPECT_EQ(sheetRows(file).value(1), "Álamo|" + QString("Á").repeated(longest));
    }
    EXPECT_THAT(tableRows("a.DBF"), ElementsAre("NOMBRE|NOTA", "Álamo|" + QString("Á").repeated(254)));

    ASSERT_TRUE(exportToFile(ctx, cursor, "a.txt", "TXT") && exportToFile(ctx, cursor, "a.dat", "DAT"));
    // Text files have no limit on a cell, so the 255 letters are all there, one byte each in the
    // code page.
    EXPECT_EQ(readFile("a.txt"), "\"\xC1lamo\"\t\"" + QByteArray(255, '\xC1') + "\"\r\n");
    // Each column as wide as its field.
    EXPECT_EQ(readFile("a.dat"), "\xC1lamo     " + QByteArray(255, '\xC1') + QByteArray(255, ' ') + "\r\n");
    // An accent that no letter of the code page takes leaves its letter bare.
    cursor.xreplace("nombre", QString("Q\u0301"));
    ASSERT_TRUE(exportToFile(ctx, cursor, "b.txt", "TXT"));
    EXPECT_TRUE(readFile("b.txt").value_or("").startsWith("\"Q\"\t"));
}

/// Texts whose characters are not one code each: accents written apart, in a field's name too, one
/// that no letter of the code pages takes, one with no letter before it, and emoji beyond the basic plane.
Cursor unevenTexts()
{
    const QString acute = "\u0301";
    // The first name is written with its accent apart. Composed, DESCRIPCIÓN has 11 letters, so a
    // table file cuts it to DESCRIPCIÓ. If the accent were counted as a character, the cut would
    // fall elsewhere.
    Cursor cursor({{"Descripcio" + acute + "n", Text, 10}, {"Nota", Text, 10}, {"Precio", Number, 6, 2}});
    // Ten letters with accents fill the field exactly, although they are 20 codes. The accent that
    // opens the note has no letter before it and becomes a "?" of its own.
    cursor.xappe({("A" + acute).repeated(10), acute + "abc", 3.25_dec});
    cursor.xappe({QString("123456789e"), acute + "abc", Decimal(1)});
    cursor.xappe({"Q" + acute + QString(9, u'x'), QString("😀").repeated(10), 3.25_dec});
    // Both texts put their uneven character in the tenth place, the last of the field, where a
    // count by codes would cut it in half or drop it.
    cursor.xappe({QString(9, u'x') + "A" + acute, QString(9, u'x') + "😀", 0.5_dec});
    // A line end of CR and LF, a flag after an emoji, and codes that no text may hold.
    cursor.xappe({QString("l\u00ednea\r\nabcd"), QString("⚽🇺🇾 Celeste"), Decimal(2)});
    cursor.xappe({QString("a\uFFFEb"), QString("\uFFFF😀🇺🇾z"), Decimal(4)});
    return cursor;
}

TEST_F(Reports, EveryCharacterTakesOnePlaceInEveryFormat)
{
    const QString rows[] = {"ÁÁÁÁÁÁÁÁÁÁ,?abc,3.25",
                            "123456789e,?abc,1",
                            "Qxxxxxxxxx,??????????,3.25",
                            "xxxxxxxxxÁ,xxxxxxxxx?,0.5",
                            "\"línea abcd\",\"?? Celeste\",2",
                            "a?b,???z,4"};
    for (const QString format : {"XLS", "XL5", "WK1", "WKS", "DBF"}) {
        SCOPED_TRACE(format.toStdString());
        const QString file = "a." + format;
        ASSERT_TRUE(exportToFile(ctx, unevenTexts(), file, format));
        QStringList read = outputOf("ssconvert", {"-T", "Gnumeric_stf:stf_csv", file, "fd://1"}).split(u'\n');
        // Gnumeric reads the names of a table's fields as if they were UTF-8: python3-dbfread reads them below.
        const QString names = read.takeFirst();
        // The names of a DBF are skipped here and checked with tableRows below, where ssconvert
        // plays no part.
        if (format != u"DBF") {
            EXPECT_EQ(names, "DESCRIPCIÓN,NOTA,PRECIO");
        }
        // The output ends in a line end, so splitting it leaves an empty text after the last row,
        // which the expected list has to match.
        EXPECT_EQ(read, QStringList(std::begin(rows), std::end(rows)) << "");
    }
    EXPECT_THAT(tableRows("a.DBF"), ElementsAre("DESCRIPCIÓ|NOTA|PRECIO", "ÁÁÁÁÁÁÁÁÁÁ|?abc|3.25", "123456789e|?abc|1.0",
                                                "Qxxxxxxxxx|??????????|3.25", "xxxxxxxxxÁ|xxxxxxxxx?|0.5",
                                                "línea abcd|?? Celeste|2.0", "a?b|???z|4.0"));

    ASSERT_TRUE(exportToFile(ctx, unevenTexts(), "a.txt", "TXT") && exportToFile(ctx, unevenTexts(), "a.txb", "TXB")
                && exportToFile(ctx, unevenTexts(), "a.dat", "DAT"));
    const QByteArray cells[][3] = {{QByteArray(10, '\xC1'), "?abc", "3.25"}, {"123456789e", "?abc", "1.00"},
                                   {"Qxxxxxxxxx", "??????????", "3.25"},     {"xxxxxxxxx\xC1", "xxxxxxxxx?", "0.50"},
                                   {"l\xEDnea abcd", "?? Celeste", "2.00"},  {"a?b", "???z", "4.00"}};
    QByteArray tabs, blanks, columns;
    // The three text formats are built from the same cells: tabs or blanks between quoted texts,
    // and for DAT no separator but columns of 10, 10 and 6 bytes. Padding by bytes is right here
    // because the code page gives each character one byte.
    for (const auto& [name, note, price] : cells) {
        tabs += '"' + name + "\"\t\"" + note + "\"\t" + price + "\r\n";
        blanks += '"' + name + "\" \"" + note + "\" " + price + "\r\n";
        columns += name.leftJustified(10) + note.leftJustified(10) + price.rightJustified(6) + "\r\n";
    }
    EXPECT_EQ(readFile("a.txt"), tabs);
    EXPECT_EQ(readFile("a.txb"), blanks);
    // Read by position, 3.25 is 3.25.
    EXPECT_EQ(readFile("a.dat"), columns);
}

TEST_F(Reports, ASignBeforeALetterAndAJoinedEmojiTakeOnePlaceAndAnAccentAfterALineEndItsOwn)
{
    // The Arabic number sign goes with the letter after it, as a ZWJ joins two pictographs; an accent after a
    // tab or a line end has no letter, and the blank that each of these becomes is not one.
    Cursor cursor({{"Nombre", Text, 3}, {"Nota", Text, 6}});
    cursor.xappe({QString("\u0600abc"), QString("a\t\u0301b")});
    cursor.xappe({QString("©\u200d©x"), QString("a\r\n\u0301b")});
    cursor.xappe({QString("\u06ddxyz"), QString("\u0301\u0301abc")});
    ASSERT_TRUE(exportToFile(ctx, cursor, "a.dat", "DAT") && exportToFile(ctx, cursor, "a.dbf", "DBF"));
    // Fields of 3 and 6 places. The number sign goes with the letter after it and leaves that
    // letter alone in print, so "abc" fills its field. A tab or a line end becomes one blank, and
    // the accent after it a "?" of its own: "a ?b". Two accents in a row with no letter share one
    // "?".
    EXPECT_EQ(readFile("a.dat"), "abca ?b  \r\n\xA9x a ?b  \r\nxyz?abc  \r\n");
    EXPECT_THAT(tableRows("a.dbf"), ElementsAre("NOMBRE|NOTA", "abc|a ?b", "©x|a ?b", "xyz|?abc"));
}

TEST_F(Reports, AFileThatCannotBeWrittenIsNotSaidNotToFit)
{
    // Files stop growing at 64 KiB, as on a full disk: 1,424 records pass that by a few, 5,000 by far.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // A table record takes 46 bytes: a mark, 5 for the number and 40 for the text. 1,424 of them
    // make 65,504, so it is the header that takes the file past 65,536. The failure then comes at
    // the very end of the writing, while 5,000 records fail well before it.
    for (const int rows : {1424, 5000}) {
        SCOPED_TRACE(rows);
        op.errors.clear();
        Cursor many({{"N", Number, 5}, {"T", Text, 40}});
        for (int number = 1; number <= rows; ++number)
            many.xappe({Decimal(number), QString(40, u'x')});
        rlimit full = before;
        // Just the soft limit is lowered, so the process may raise it again afterwards.
        full.rlim_cur = 64 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        QStringList written;
        for (const QString format : {"DBF", "TXT", "TXB", "DAT", "XLS", "XL5", "WK1"}) {
            if (exportToFile(ctx, many, "a." + format, format))
                written << format;
        }
        // Put back before the assertions, since a failed one would leave the test with the limit
        // still in force.
        setrlimit(RLIMIT_FSIZE, &before);

        EXPECT_THAT(written, testing::IsEmpty());
        ASSERT_EQ(op.errors.size(), 7);
        for (const QString& error : op.errors) {
            EXPECT_TRUE(error.startsWith("No se pudo escribir el archivo a.")) << error.toStdString();
            EXPECT_TRUE(error.endsWith(": el disco no admite un archivo tan grande")) << error.toStdString();
        }
        // No part of a file may stay behind under the name of the export.
        EXPECT_THAT(QDir().entryList({"a.*"}), testing::IsEmpty());
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

TEST_F(Reports, ANumberWiderThanItsFieldIsNeitherRoundedNorStarredInAFile)
{
    // In a field of 5 with 2 decimals, 1234.56 would fit if it were rounded to 1235, and 123456
    // does not fit even without decimals. Both must be refused: rounding would change the amount
    // unseen, and asterisks would lose it.
    for (const Decimal amount : {1234.56_dec, 123456_dec}) {
        Cursor cursor({{"Importe", Number, 5, 2}});
        cursor.xappe({amount});
        EXPECT_FALSE(exportToFile(ctx, cursor, "a", "DBF") || exportToFile(ctx, cursor, "a", "DAT")) << amount;
    }

    ASSERT_TRUE(exportToFile(ctx, products(), "items.dbf", "DBF") && report.xuse("items.dbf", ctx));
    const auto before = readFile("items.dbf");
    // The field is 8 wide and the number has 9 digits. descripci2 is the name that the table file
    // gave to Descripcion_2.
    report.micursor().xreplace("descripci2", Decimal(123'456'789));
    EXPECT_FALSE(report.xuse());
    EXPECT_EQ(readFile("items.dbf"), before);
    // Index 4 is the fifth error: the loop above made four, two formats for each of two amounts.
    EXPECT_EQ(op.errors.value(4), "No se pudo guardar la tabla items.dbf: los datos no caben en sus campos. "
                                  "La tabla quedó como estaba.");
}

TEST_F(Reports, ATableWorkedInPlaceOnAFullDiskIsAsItWasOrWholeWithItsChange)
{
    Cursor hundred({{"N", Number, 5}, {"T", Text, 40}});
    for (int number = 1; number <= 100; ++number)
        hundred.xappe({Decimal(number), "Ñandú " + QString::number(number)});
    ASSERT_TRUE(exportToFile(ctx, hundred, "items.dbf", "DBF"));
    const QByteArray before = readFile("items.dbf").value();
    ASSERT_TRUE(QFile::setPermissions("items.dbf", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const auto rights = QFile::permissions("items.dbf");
    // The same change is run twice, first without room and then with it, so the refused one must
    // also have let go of the table. It adds a field, which makes each record 4 bytes longer and
    // moves those after it, and it appends two records.
    const auto change = [this] {
        EXPECT_TRUE(report.xuse("items.dbf", ctx));
        report.xaddatt("Stock", Number, 4, 0);
        report.micursor().xreplace("stock", Decimal(7));
        report.micursor().xappe({Decimal(101), QString("Más")});
        report.micursor().xappe({Decimal(102), QString("Menos")});
        return report.xuse();
    };

    // Files stop growing a little beyond the table's size, as on a disk that is nearly full.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit usual{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &usual), 0);
    rlimit full = usual;
    // 64 bytes more than the table has now are too few for a change that adds 400 bytes to the
    // records alone.
    full.rlim_cur = before.size() + 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    const bool saved = change();
    setrlimit(RLIMIT_FSIZE, &usual);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(saved);
    EXPECT_THAT(op.errors, ElementsAre("No se pudo guardar la tabla items.dbf: el disco no admite un archivo tan "
                                       "grande. La tabla quedó como estaba."));
    EXPECT_EQ(readFile("items.dbf"), before);
    // Hidden files are listed too, so a temporary file or a journal left behind by the refused
    // change would show.
    EXPECT_EQ(QDir().entryList({"*.dbf", ".~*", "*-journal*"}, QDir::Files | QDir::Hidden), QStringList{"items.dbf"});

    ASSERT_TRUE(change());
    // Saving must keep the rights that were set on the table, as the owner and the group knew
    // them.
    EXPECT_EQ(QFile::permissions("items.dbf"), rights);
    const QStringList rows = tableRows("items.dbf");
    ASSERT_EQ(rows.size(), 103);
    EXPECT_EQ(rows[0], "N|T|STOCK");
    EXPECT_EQ(rows[1], "1|Ñandú 1|7");
    // Records that were not touched get 0 in the new field, as an empty number.
    EXPECT_EQ(rows[100], "100|Ñandú 100|0");
    EXPECT_EQ(rows[102], "102|Menos|0");
}

/// A table of a hundred records of 46 bytes, 4,700 bytes in all.
Cursor hundredRecords()
{
    Cursor hundred({{"N", Number, 5}, {"T", Text, 40}});
    for (int number = 1; number <= 100; ++number)
        hundred.xappe({Decimal(number), "Ñandú " + QString::number(number)});
    return hundred;
}

/// Changes the first record of a table file, as a program would that opens it exclusively.
bool changeFirstRecord(Report& report, Context& ctx, const QString& file)
{
    if (!report.xuse(file, ctx))
        return false;
    report.micursor().xreplace("t", QString("Cambiado"));
    return report.xuse();
}

// What identifies a file and who may use it. An equal inode before and after a change shows that
// the table was written where it stands; a new file renamed over it would have another one and
// would leave its second name behind.
struct Entry {
    qint64 inode = 0;
    qint64 links = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    bool isLink = false;
    bool operator==(const Entry&) const = default;
};

Entry entryOf(const QString& path)
{
    struct stat entry {};
    // lstat looks at the link itself and not at what it names, which is what isLink needs. On
    // failure the fields stay zero and the test is marked as failed.
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &entry), 0) << path.toStdString();
    return {static_cast<qint64>(entry.st_ino),
            static_cast<qint64>(entry.st_nlink),
            entry.st_uid,
            entry.st_gid,
            entry.st_mode,
            S_ISLNK(entry.st_mode)};
}

TEST_F(Reports, ATableChangesWhereItStandsWithItsOwnerRightsAndNames)
{
    ASSERT_TRUE(QDir().mkdir("real"));
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "real/items.dbf", "DBF"));
    ASSERT_TRUE(QFile::link("real/items.dbf", "linked.dbf"));
    // A second name for the same file, beside the symbolic link. Both must go on showing the
    // changed table.
    ASSERT_EQ(::link("real/items.dbf", "real/other name.dbf"), 0);
    // Another user's table, which only that user and its group may read.
    ASSERT_EQ(::chown("real/items.dbf", 65534, 65534), 0);
    ASSERT_EQ(::chmod("real/items.dbf", 0640), 0);
    const Entry before = entryOf("real/items.dbf");
    ASSERT_EQ(before.links, 2);

    // The table is changed once through each of its names, and after each change it is read
    // through all three. Each round writes the name used into the first record and appends a
    // record, so at the end there are the heading, 100 records and 3 more.
    for (const QString name : {"linked.dbf", "real/other name.dbf", "real/items.dbf"}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(report.xuse(name, ctx));
        report.micursor().xreplace("t", name);
        report.micursor().xappe({Decimal(101), name});
        ASSERT_TRUE(report.xuse());
        EXPECT_TRUE(entryOf("linked.dbf").isLink);
        EXPECT_EQ(entryOf("real/items.dbf"), before);
        EXPECT_EQ(entryOf("real/other name.dbf"), before);
        for (const QString seenAs : {"linked.dbf", "real/other name.dbf", "real/items.dbf"}) {
            const QStringList rows = tableRows(seenAs);
            ASSERT_FALSE(rows.isEmpty());
            EXPECT_EQ(rows.value(1), "1|" + name);
            EXPECT_EQ(rows.last(), "101|" + name);
        }
    }
    EXPECT_EQ(tableRows("real/items.dbf").size(), 1 + 100 + 3);
    // The working folder holds just the link, since the table lives in "real"; a journal or
    // temporary file made beside the link instead would show here.
    EXPECT_EQ(QDir().entryList({"*.dbf", ".~*", "*-journal*"}, QDir::Files | QDir::Hidden | QDir::System),
              QStringList{"linked.dbf"});
}

TEST_F(Reports, ATableThatNobodyMayWriteIsRefusedToRootAsToItsUser)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    ASSERT_EQ(::chown("items.dbf", 65534, 65534), 0);
    // The system lets root write a file of mode 0444, so a plain attempt to open it would succeed.
    // The refusal has to come from looking at the rights themselves.
    ASSERT_EQ(::chmod("items.dbf", 0444), 0);
    const QByteArray before = readFile("items.dbf").value();
    const Entry entry = entryOf("items.dbf");

    EXPECT_FALSE(changeFirstRecord(report, ctx, "items.dbf"));
    EXPECT_THAT(op.errors, ElementsAre("No se pudo guardar la tabla items.dbf: no hay permiso para escribir allí. "
                                       "La tabla quedó como estaba."));
    EXPECT_EQ(readFile("items.dbf"), before);
    EXPECT_EQ(entryOf("items.dbf"), entry);
}

enum class Lock { Exclusive, Shared };

/// Another program that holds a lock of one kind on a file until it is told to let it go.
class LockHolder {
public:
    LockHolder(const QString& kind, const QString& file, Lock lock = Lock::Exclusive)
    {
        // flock and lockf take two separate kinds of lock, which on Linux do not see each other on
        // a local file, so a table must be tested against both. The word "locked" is printed once
        // the lock is held, and reading standard input then keeps the program, and with it the
        // lock, alive.
        const QString script = R"(import fcntl, sys
table = open(sys.argv[2], "r+b")
how = fcntl.LOCK_SH if sys.argv[3] == "shared" else fcntl.LOCK_EX
if sys.argv[1] == "flock":
    fcntl.flock(table, how)
else:
    fcntl.lockf(table, how)
print("locked", flush=True)
sys.stdin.read())";
        m_holder.start("/usr/bin/python3", {"-c", script, kind, file, lock == Lock::Shared ? "shared" : "exclusive"});
        // Returning before the lock is held would let the test race with the other program.
        EXPECT_TRUE(m_holder.waitForReadyRead(20000) && m_holder.readAll().startsWith("locked"));
    }
    ~LockHolder()
    {
        // The end of its input lets the script finish, and the system drops its lock with it.
        // Waiting for the end makes sure that the lock is gone when the destructor returns.
        m_holder.closeWriteChannel();
        m_holder.waitForFinished(20000);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    QProcess m_holder;
};

/// Whether another program could take a lock of that kind on the file now.
bool anotherCanLock(const QString& kind, const QString& file)
{
    // Asked from another process, because locks of the lockf kind do not conflict within one
    // process. LOCK_NB makes a taken lock fail at once instead of waiting for it.
    const QString script = R"(import fcntl, sys
table = open(sys.argv[2], "r+b")
try:
    if sys.argv[1] == "flock":
        fcntl.flock(table, fcntl.LOCK_EX | fcntl.LOCK_NB)
    else:
        fcntl.lockf(table, fcntl.LOCK_EX | fcntl.LOCK_NB)
    print("free")
except OSError:
    print("taken"))";
    return outputOf("/usr/bin/python3", {"-c", script, kind, file}).trimmed() == "free";
}

TEST_F(Reports, ATableIsOpenedExclusivelyOrNotAtAll)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    const QByteArray before = readFile("items.dbf").value();
    for (const QString kind : {"flock", "lockf"}) {
        SCOPED_TRACE(kind.toStdString());
        {
            const LockHolder other(kind, "items.dbf");
            EXPECT_FALSE(report.xuse("items.dbf", ctx));
            EXPECT_EQ(report.xSelect(), nullptr);
            EXPECT_EQ(readFile("items.dbf"), before);
        }
        // Free again, the table opens, and our own hold must be visible to both kinds of lock
        // until it is closed.
        ASSERT_TRUE(report.xuse("items.dbf", ctx));
        EXPECT_FALSE(anotherCanLock(kind, "items.dbf"));
        {
            // Nor may another report of this program open it meanwhile.
            Report second;
            EXPECT_FALSE(second.xuse("items.dbf", ctx));
        }
        ASSERT_TRUE(report.xuse());
        EXPECT_TRUE(anotherCanLock(kind, "items.dbf"));
    }
    const QString refused = "No se pudo abrir la tabla items.dbf: está en uso";
    // Two refusals for each of the two kinds of lock: one while the other program holds the table,
    // and one for the second report.
    EXPECT_THAT(op.errors, ElementsAre(refused, refused, refused, refused));
}

TEST_F(Reports, ARecordChangesInATableLargerThanTheRoomLeft)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    ASSERT_GT(readFile("items.dbf").value().size(), 4000);
    {
        // Room for an undo copy of the header and one record, not for a copy of the table.
        const FullDisk full(1000);
        EXPECT_TRUE(changeFirstRecord(report, ctx, "items.dbf"));
    }
    EXPECT_THAT(op.errors, testing::IsEmpty());
    const QStringList rows = tableRows("items.dbf");
    ASSERT_EQ(rows.size(), 101);
    EXPECT_EQ(rows[1], "1|Cambiado");
    EXPECT_EQ(rows[2], "2|Ñandú 2");
    EXPECT_EQ(rows[100], "100|Ñandú 100");
}

/// Both kinds of change of the table of a hundred records, as a program makes them that opens it exclusively:
/// records changed where they are, and a field and records added, which moves them.
std::vector<std::function<bool()>> changesOfItems(Context& ctx)
{
    // Each change opens and closes a report of its own, so the whole of it can run inside a child
    // process and nothing stays open in the test.
    return {[&ctx] {
                Report report;
                if (!report.xuse("items.dbf", ctx))
                    return false;
                report.micursor().xreplace("t", QString("Cambiado"));
                // Starting at the first record, 49 steps lead to record 50. The change thus
                // touches records far apart, and a stop can fall between them.
                for (int record = 1; record < 50; ++record)
                    report.micursor().xskip();
                report.micursor().xreplace("n", Decimal(5000));
                report.micursor().xappe({Decimal(101), QString("Nuevo")});
                return report.xuse();
            },
            [&ctx] {
                Report report;
                if (!report.xuse("items.dbf", ctx))
                    return false;
                // One more field of 4 places makes each record 50 bytes instead of 46, so all the
                // records after the first move and most of the file is written anew.
                report.xaddatt("Stock", Number, 4, 0);
                report.micursor().xreplace("stock", Decimal(7));
                return report.xuse();
            }};
}

/// A table's records as lines, "|" between the fields.
QStringList rowsOf(const std::variant<Cursor, InPlaceRefusal>& read)
{
    QStringList rows;
    // A refused read gives an empty list. Callers use that to tell a refusal from a table, since
    // the tables tested with this have records.
    if (const auto* table = std::get_if<Cursor>(&read)) {
        for (const Cursor::Record& record : table->records()) {
            QStringList fields;
            for (const AnyValue& value : record)
                fields << textOf(value);
            rows << fields.join(u'|');
        }
    }
    return rows;
}

/// The table before and after a change, as it was read from its own file.
struct BeforeAndAfter {
    QByteArray before;
    QByteArray after;
    QStringList rowsBefore;
    QStringList rowsAfter;
};

BeforeAndAfter beforeAndAfter(const std::function<bool()>& change, telvoran::DateTime now)
{
    BeforeAndAfter table;
    table.before = readFile("items.dbf").value();
    // No change makes as many as 1,000 writes, so this one runs to its end, in a child process. It
    // leaves items.dbf changed: a caller that wants the earlier state must write `before` again.
    EXPECT_EQ(killedAtWrite(1000, change), Child::Finished);
    table.after = readFile("items.dbf").value();
    EXPECT_NE(table.after, table.before);
    // Both states are read from copies with names of their own, so no journal of items.dbf can
    // have a part in what the rows are expected to be.
    EXPECT_TRUE(writeFile("before.dbf", table.before) && writeFile("after.dbf", table.after));
    table.rowsBefore = rowsOf(readTableFile("before.dbf", now));
    table.rowsAfter = rowsOf(readTableFile("after.dbf", now));
    EXPECT_EQ(table.rowsBefore.size(), 100);
    return table;
}

QStringList journalsAndTables()
{
    // Finds the table, its journal and hidden temporary files. Once a change is settled, the table
    // alone is left.
    return QDir().entryList({"items.dbf*", ".~*"}, QDir::Files | QDir::Hidden | QDir::System);
}

TEST_F(Reports, ATableChangeKilledAtAnyWriteLeavesTheOldTableOrTheNewForTheNextOpeningOrRead)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF") && QDir().mkdir("elsewhere"));
    const QByteArray original = readFile("items.dbf").value();
    const auto changes = changesOfItems(ctx);
    for (std::size_t kind = 0; kind < changes.size(); ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(writeFile("items.dbf", original));
        const BeforeAndAfter table = beforeAndAfter(changes[kind], clock.now());
        // What comes first after the kill: an opening of the table, or a read from another working folder.
        for (const bool isRead : {false, true}) {
            SCOPED_TRACE(isRead ? "read" : "opening");
            int killed = 0;
            int readsKilled = 0;
            // n rises until the change has fewer than n writes and so finishes. The loop thus
            // stops the change at each of its writes in turn without knowing how many there are.
            for (int n = 1;; ++n) {
                SCOPED_TRACE(n);
                ASSERT_TRUE(writeFile("items.dbf", table.before));
                const Child child = killedAtWrite(n, changes[kind]);
                ASSERT_NE(child, Child::Failed);
                if (isRead) {
                    // Reads from another working folder, as another workstation's, that are killed in turn at each
                    // of their writes as they put the change back.
                    const QString items = QDir::current().absoluteFilePath("items.dbf");
                    const auto read = [&] {
                        // The working folder changes inside the child alone. The full path is
                        // needed because the table is not in the folder that the read works from.
                        return QDir::setCurrent("elsewhere") && !rowsOf(readTableFile(items, clock.now())).isEmpty();
                    };
                    // A read that finds a journal writes too, since it puts the table back. Killed
                    // at its m-th write, it leaves that work to the next one, so repeating it has
                    // to be harmless.
                    for (int m = 1; killedAtWrite(m, read) == Child::Killed; ++m)
                        ++readsKilled;
                    ASSERT_TRUE(QDir::setCurrent("elsewhere"));
                    const QStringList seen = rowsOf(readTableFile(items, clock.now()));
                    // Back to the test's folder before the checks below, which use relative names.
                    ASSERT_TRUE(QDir::setCurrent(".."));
                    EXPECT_TRUE(seen == table.rowsBefore || seen == table.rowsAfter) << seen.join(u'\n').toStdString();
                } else {
                    // The opened table is a temporary, closed again at the end of the statement,
                    // so it is not held when the file is read below.
                    EXPECT_TRUE(std::holds_alternative<TableInPlace>(openTableFile("items.dbf", clock.now())));
                }
                const QByteArray found = readFile("items.dbf").value();
                // Compared byte for byte, so that a mixture of both states cannot pass by reading
                // well.
                EXPECT_TRUE(found == table.before || found == table.after);
                EXPECT_EQ(journalsAndTables(), QStringList{"items.dbf"});
                if (child == Child::Finished)
                    break;
                ++killed;
            }
            // The undo copy made, flushed and named, the table written and flushed, the copy taken away.
            EXPECT_GE(killed, 6);
            // In the reading round some reads were killed as they wrote, which proves that a read
            // does put changes back; in the other round there were none.
            EXPECT_EQ(readsKilled > 0, isRead);
        }
    }
}

/// Runs `each` for both kinds of change of the table of a hundred records in items.dbf, with the table before and
/// after that change.
void forEachChange(Context& ctx, telvoran::DateTime now,
                   const std::function<void(const std::function<bool()>&, const BeforeAndAfter&)>& each)
{
    const QByteArray original = readFile("items.dbf").value_or(QByteArray());
    const auto changes = changesOfItems(ctx);
    for (std::size_t kind = 0; kind < changes.size(); ++kind) {
        SCOPED_TRACE(kind);
        // Each round starts from the same table. beforeAndAfter then runs the change, so the
        // callback finds items.dbf already changed and has to write the state it wants to start
        // from.
        ASSERT_TRUE(writeFile("items.dbf", original));
        each(changes[kind], beforeAndAfter(changes[kind], now));
    }
}

TEST_F(Reports, AChangeCutByAPowerLossAtAnyWriteLeavesTheNextOpeningTheOldTableOrTheNew)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    forEachChange(ctx, clock.now(), [&](const std::function<bool()>& change, const BeforeAndAfter& table) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            // Ends the loop with a failure if the change does not finish, instead of running on
            // for ever.
            ASSERT_LT(n, 100);
            ASSERT_TRUE(writeFile("items.dbf", table.before));
            // Every write from the n-th on fails, as the disk went with the power: the change cannot say saved.
            const Child child = cutFromWrite(n, change);
            const QStringList seen = rowsOf(readTableFile("items.dbf", clock.now()));
            EXPECT_TRUE(seen == table.rowsBefore || seen == table.rowsAfter);
            // When the change did not finish, the value is compared with itself and the line
            // checks nothing. When it did, the new rows are required: a change that said it was
            // saved must be there.
            EXPECT_EQ(seen, child == Child::Finished ? table.rowsAfter : seen);
            EXPECT_EQ(journalsAndTables(), QStringList{"items.dbf"});
            if (child == Child::Finished)
                break;
        }
    });
}

TEST_F(Reports, AChangeKilledJustBeforeAReadOrAnotherChangeLocksTheTableIsPutBackFirst)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    const std::function<bool()> change = changesOfItems(ctx).front();
    const BeforeAndAfter table = beforeAndAfter(change, clock.now());
    const auto read = [&] {
        const QStringList seen = rowsOf(readTableFile("items.dbf", clock.now()));
        return seen == table.rowsBefore || seen == table.rowsAfter;
    };
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        // A read, then a change, each held as it is about to lock the table, while another change of it is killed
        // at its n-th write; nothing of ours has looked into the folder in between.
        Child killed = Child::Failed;
        // Called as the traced child is about to make a system call. The first time that call
        // takes a file lock, it runs another change and kills it at its n-th write. `killed`
        // starts as Failed, which here means not run yet, and returning false lets the held call
        // go on.
        const auto killAnotherChange = [&](const SystemCall& call) {
            if (killed == Child::Failed && takesFileLock(call))
                killed = killedAtWrite(n, change);
            return false;
        };
        ASSERT_TRUE(writeFile("items.dbf", table.before));
        EXPECT_EQ(runTraced(read, killAnotherChange), Child::Finished);
        ASSERT_NE(killed, Child::Failed);
        // The other change had fewer than n writes, so there is no stop left to try.
        if (killed == Child::Finished)
            break;
        // Killed as it made sure that its journal's removal was on the disk, its change was done.
        if (readFile("items.dbf") == table.after)
            continue;

        ASSERT_TRUE(writeFile("items.dbf", table.before));
        // Marks the other change as not run yet, so that it is run and killed again, this time in
        // front of a change.
        killed = Child::Failed;
        EXPECT_EQ(runTraced(change, killAnotherChange), Child::Finished);
        ASSERT_EQ(killed, Child::Killed);
        // The change that was let go made its change on the old table, and the next opening keeps it.
        EXPECT_TRUE(std::holds_alternative<TableInPlace>(openTableFile("items.dbf", clock.now())));
        // The half-done change was put back first and the new one applied to the old table, so the
        // result equals one change and not two on top of each other.
        EXPECT_EQ(readFile("items.dbf"), table.after);
        EXPECT_EQ(journalsAndTables(), QStringList{"items.dbf"});
    }
}

/// The lines that the program writes for whoever started it, while this lives.
class WrittenLines {
public:
    // Qt's handler is a plain function and cannot belong to an object, so the lines go to a list
    // that is shared. Two of these alive at once would mix their lines. The destructor puts the
    // earlier handler back and empties the list for the next one.
    WrittenLines() { m_earlier = qInstallMessageHandler(&WrittenLines::keep); }
    ~WrittenLines()
    {
        qInstallMessageHandler(m_earlier);
        lines().clear();
    }
    WrittenLines(const WrittenLines&) = delete;
    WrittenLines& operator=(const WrittenLines&) = delete;

    static QStringList& lines()
    {
        static QStringList written;
        return written;
    }

private:
    static void keep(QtMsgType, const QMessageLogContext&, const QString& line) { lines() << line; }

    QtMessageHandler m_earlier = nullptr;
};

/// Another program that writes the table where it stands under a lock of its own, knowing nothing of ours.
void anotherProgramWrites(const QString& table, const QString& from)
{
    // It opens the table without emptying it, writes from its start and then cuts it to what was
    // written, so the table remains the same file with another content. A journal of ours that
    // names that file must still notice the difference.
    const QString script = R"(import fcntl, sys
with open(sys.argv[1], "r+b") as table:
    fcntl.lockf(table, fcntl.LOCK_EX)
    table.write(open(sys.argv[2], "rb").read())
    table.truncate()
print("written"))";
    EXPECT_EQ(outputOf("/usr/bin/python3", {"-c", script, table, from}).trimmed(), "written");
}

/// What another program, or a copy kept aside, holds, in other.dbf: the table of a hundred records with another
/// first record and one more.
QByteArray anotherProgramsTable(Context& ctx)
{
    // One record more than the table it came from, so its rows can be told from both states of a
    // change by their number as well.
    Cursor others = hundredRecords();
    others.xreplace("t", QString("Otro programa"));
    others.xappe({Decimal(101), QString("Agregado por otro")});
    EXPECT_TRUE(exportToFile(ctx, others, "other.dbf", "DBF"));
    return readFile("other.dbf").value_or(QByteArray());
}

TEST_F(Reports, AChangeKilledAtAnyWriteIsNeverPutBackOverWhatCameAfterIt)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    const QByteArray original = readFile("items.dbf").value();
    const QByteArray other = anotherProgramsTable(ctx);
    const QStringList otherRows = tableRows("other.dbf");
    ASSERT_EQ(otherRows.size(), 1 + 101);

    // Three ways in which a table changes behind the journal's back: written in place, overwritten
    // by cp, which keeps the file, and removed and made again, which gives a new one. In each of
    // them the bytes that the journal holds belong to a table that is no longer there.
    const std::map<std::string, std::function<void()>> afterTheKill{
        {"another program's change", [] { anotherProgramWrites("items.dbf", "other.dbf"); }},
        {"a restore by cp",
         [] {
             EXPECT_EQ(QProcess::execute("cp", {"other.dbf", "items.dbf"}), 0);
         }},
        {"a restore by rm and cp",
         [] {
             EXPECT_EQ(QProcess::execute("sh", {"-c", "rm items.dbf && cp other.dbf items.dbf"}), 0);
         }},
    };
    const auto changes = changesOfItems(ctx);
    for (std::size_t kind = 0; kind < changes.size(); ++kind) {
        for (const auto& [what, after] : afterTheKill) {
            SCOPED_TRACE(what + " after change " + std::to_string(kind));
            int journalsSetAside = 0;
            for (int n = 1;; ++n) {
                SCOPED_TRACE(n);
                ASSERT_TRUE(writeFile("items.dbf", original));
                const Child child = killedAtWrite(n, changes[kind]);
                ASSERT_NE(child, Child::Failed);
                after();
                // Starts listening after the other program is done, so the list holds just what
                // the next opening reports.
                const WrittenLines lines;
                {
                    // The next opening, in this program or any other of ours.
                    Report next;
                    ASSERT_TRUE(next.xuse("items.dbf", ctx));
                    // The table that the other program left has 101 records, and they must be what
                    // the opening sees.
                    EXPECT_EQ(next.micursor().records().size(), 101u);
                }
                EXPECT_EQ(readFile("items.dbf"), other);
                EXPECT_EQ(tableRows("items.dbf"), otherRows);
                EXPECT_FALSE(QFileInfo::exists("items.dbf-journal"));
                const QStringList aside = QDir().entryList({"items.dbf-journal.apartado-*"}, QDir::Files);
                // One line for each journal set aside: it is kept under another name, and whoever
                // runs the program is told.
                EXPECT_EQ(aside.size(), lines.lines().size());
                for (const QString& line : lines.lines())
                    EXPECT_THAT(
                        line.toStdString(),
                        testing::StartsWith("Tabla " + QDir::current().absoluteFilePath("items.dbf").toStdString()));
                journalsSetAside += static_cast<int>(aside.size());
                // Cleared for the next round, where a journal left from this one would be counted
                // again.
                for (const QString& name : aside)
                    ASSERT_TRUE(QFile::remove(name));
                if (child == Child::Finished)
                    break;
            }
            // Every kill after the journal was whole, before it was taken away.
            EXPECT_GE(journalsSetAside, 3);
        }
    }
}

/// Stops a change of `table` once it has written into the table, and gives its journal, which stays beside it.
QByteArray journalOfAHalfDoneChange(Report& report, Context& ctx, const QString& table)
{
    // The table is put back before each try, with n rising, until a stop falls after the first
    // write into the table. Stops before that leave the table as it was and are of no use here. On
    // return the table is half changed and its journal still lies beside it.
    const QByteArray before = readFile(table).value();
    for (int n = 1; n < 100; ++n) {
        EXPECT_TRUE(writeFile(table, before));
        EXPECT_EQ(killedAtWrite(n, [&] { return changeFirstRecord(report, ctx, table); }), Child::Killed);
        if (readFile(table) != before)
            return readFile(table + "-journal").value_or(QByteArray());
    }
    ADD_FAILURE() << "no change was stopped once it had written";
    return {};
}

TEST_F(Reports, AJournalIsBelievedOnlyBesideItsOwnTableAsAPlainFileOfItsOwn)
{
    ASSERT_TRUE(QDir().mkdir("outside") && QDir().mkdir("tables"));
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "outside/victim.dbf", "DBF"));
    const QByteArray victimBefore = readFile("outside/victim.dbf").value();
    const QByteArray journal = journalOfAHalfDoneChange(report, ctx, "outside/victim.dbf");
    ASSERT_FALSE(journal.isEmpty());
    const QByteArray victimHalfDone = readFile("outside/victim.dbf").value();
    // The true journal is kept under another name, to bring the victim back at the end of the
    // test. The cases below use copies of its bytes.
    ASSERT_TRUE(moveFile("outside/victim.dbf-journal", "outside/kept-journal"));
    Cursor ours = hundredRecords();
    ours.xreplace("t", QString("Mía"));
    ASSERT_TRUE(exportToFile(ctx, ours, "tables/items.dbf", "DBF"));
    const QByteArray items = readFile("tables/items.dbf").value();

    // What becomes of what was planted: set aside, left where it is as no journal of ours, or left there with the
    // table refused.
    enum class Becomes { SetAside, Left, Refused };
    struct Case {
        const char* what;
        std::function<void()> plant;
        Becomes becomes;
    };
    // Each case puts something where the journal of tables/items.dbf would be. What has a
    // journal's head but does not belong to this table is set aside; a file without that head is
    // left alone; one that belongs to another user makes the table refused.
    const std::vector<Case> cases{
        {"another table's journal", [&] { ASSERT_TRUE(writeFile("tables/items.dbf-journal", journal)); },
         Becomes::SetAside},
        {"a link to another table's journal",
         [] { ASSERT_TRUE(QFile::link("../outside/victim.dbf-journal", "tables/items.dbf-journal")); },
         Becomes::SetAside},
        {"a file of 3 GB",
         [] {
             // A file made longer without writing takes no room on the disk, and would take 3 GB
             // of memory if it were read whole.
             QFile huge("tables/items.dbf-journal");
             ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(3) << 30));
         },
         Becomes::Left},
        {"a journal of 3 GB",
         [&] {
             QFile huge("tables/items.dbf-journal");
             // The first 40 bytes are a journal's own, so this one is recognised by its head and
             // must be set aside without reading the rest.
             ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.write(journal.first(40)) == 40
                         && huge.resize(qint64(3) << 30));
         },
         Becomes::SetAside},
        {"another name of another table's journal",
         [] { ASSERT_EQ(::link("outside/victim.dbf-journal", "tables/items.dbf-journal"), 0); }, Becomes::SetAside},
        {"another user's journal",
         [&] {
             ASSERT_TRUE(writeFile("tables/items.dbf-journal", journal));
             ASSERT_EQ(::chown("tables/items.dbf-journal", 65534, 65534), 0);
         },
         Becomes::Refused},
    };
    const WrittenLines lines;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        ASSERT_TRUE(writeFile("outside/victim.dbf-journal", journal));
        // Another table's that nobody may write, which the program would otherwise write as root may.
        ASSERT_EQ(::chmod("outside/victim.dbf", 0444), 0);
        each.plant();

        // Every case but the refused one opens the table. The plain xuse() after it succeeds also
        // when nothing was opened.
        EXPECT_EQ(report.xuse("tables/items.dbf", ctx), each.becomes != Becomes::Refused);
        EXPECT_TRUE(report.xuse());
        // exists() follows a link and would say no for one that names nothing, so a link that was
        // left is looked for as well.
        EXPECT_EQ(QFileInfo::exists("tables/items.dbf-journal") || QFileInfo("tables/items.dbf-journal").isSymLink(),
                  each.becomes != Becomes::SetAside);
        // Neither table may have changed: ours, because the journal is not its own, and the other,
        // because opening ours must not reach it through what the journal says.
        EXPECT_EQ(readFile("tables/items.dbf"), items);
        EXPECT_EQ(readFile("outside/victim.dbf"), victimHalfDone);
        EXPECT_EQ(readFile("outside/victim.dbf-journal"), journal);

        // Nor is the table's own journal put back into a table that nobody may write.
        EXPECT_EQ(rowsOf(readTableFile("outside/victim.dbf", clock.now())), QStringList());
        EXPECT_EQ(readFile("outside/victim.dbf"), victimHalfDone);

        for (const QString& name : QDir("tables").entryList({"items.dbf-journal*"}, QDir::Files | QDir::System))
            ASSERT_TRUE(QFile::remove("tables/" + name));
        QFile::remove("tables/items.dbf-journal");
        QFile::remove("outside/victim.dbf-journal");
    }
    // One error for the whole list of cases, that of the journal of another user. The others
    // opened without a word to the operator.
    EXPECT_THAT(op.errors, ElementsAre("No se pudo abrir la tabla tables/items.dbf: el diario de un cambio que no "
                                       "terminó es de otro usuario; ábrala ese usuario o el dueño de la tabla"));

    // Its own, where it may write, brings the victim back as it was.
    ASSERT_EQ(::chmod("outside/victim.dbf", 0644), 0);
    ASSERT_TRUE(moveFile("outside/kept-journal", "outside/victim.dbf-journal"));
    EXPECT_EQ(rowsOf(readTableFile("outside/victim.dbf", clock.now())).size(), 100);
    EXPECT_EQ(readFile("outside/victim.dbf"), victimBefore);
    EXPECT_FALSE(QFileInfo::exists("outside/victim.dbf-journal"));
}

TEST_F(Reports, AChangeWhoseJournalStaysIsSavedOnlyWhenItCanNeverBePutBack)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    const QByteArray before = readFile("items.dbf").value();
    // Predicates for refusingCalls, which makes the calls they accept fail in the child. Both ways
    // of removing a file are covered, since either may be used.
    const auto isRemoval = [](const SystemCall& call) {
        return call.number == SYS_unlink || call.number == SYS_unlinkat;
    };
    // Marking the journal done writes its one byte of state.
    const auto isMarking = [](const SystemCall& call) { return call.number == SYS_pwrite64 && call.arguments[2] == 1; };
    // Gives true only for a change that said it was saved and reported no error. A change that
    // fails gives false, and the child then ends as Failed, which is how the two outcomes are told
    // apart below.
    const auto change = [this] {
        const bool saved = changeFirstRecord(report, ctx, "items.dbf");
        return saved == op.errors.isEmpty() && saved;
    };

    // The journal that cannot be taken away is marked done: the change is saved, and stays, and the next reading
    // takes the journal away.
    EXPECT_EQ(refusingCalls(change, isRemoval), Child::Finished);
    EXPECT_TRUE(QFileInfo::exists("items.dbf-journal"));
    const QByteArray after = readFile("items.dbf").value();
    EXPECT_EQ(tableRows("items.dbf").value(1), "1|Cambiado");
    // The read finds a journal that is marked done and must not put the table back. It removes the
    // journal instead, and the table's bytes stay the same.
    EXPECT_EQ(rowsOf(readTableFile("items.dbf", clock.now())).value(0), "1|Cambiado");
    EXPECT_EQ(readFile("items.dbf"), after);
    EXPECT_FALSE(QFileInfo::exists("items.dbf-journal"));

    // One that can be neither taken away nor marked: the change is not saved, and the table is as it was.
    ASSERT_TRUE(writeFile("items.dbf", before));
    // With neither way to end the journal, a later opening might undo a change that was reported
    // as saved. So the change must be taken back and reported as failed.
    EXPECT_EQ(refusingCalls(change, [&](const SystemCall& call) { return isRemoval(call) || isMarking(call); }),
              Child::Failed);
    EXPECT_EQ(readFile("items.dbf"), before);
    ASSERT_TRUE(report.xuse("items.dbf", ctx));
    EXPECT_EQ(report.micursor().xvalue("t"), AnyValue(QString("Ñandú 1")));
    EXPECT_TRUE(report.xuse());
    EXPECT_EQ(readFile("items.dbf"), before);
    EXPECT_FALSE(QFileInfo::exists("items.dbf-journal"));
}

TEST_F(Reports, AnExportIsRefusedOverATableThatIsHeldAndWritesTheFileThatALinkNames)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    Cursor three({{"N", Number, 5}, {"T", Text, 40}});
    for (int number = 1; number <= 3; ++number)
        three.xappe({Decimal(number), "Exportado " + QString::number(number)});
    const QString refused = "No se pudo escribir el archivo items.dbf: está en uso";

    // Held by `xuse`, whose save then goes into the table that has the name.
    ASSERT_TRUE(report.xuse("items.dbf", ctx));
    // The change is still in memory while the two exports are tried, so it would be lost if one of
    // them replaced the table before the save.
    report.micursor().xreplace("t", QString("Del que la tiene"));
    // DAT is no table format, yet it is refused as well: what counts is that the name belongs to a
    // table that is held.
    for (const QString format : {"DBF", "DAT"})
        EXPECT_FALSE(exportToFile(ctx, three, "items.dbf", format));
    EXPECT_TRUE(report.xuse());
    EXPECT_THAT(op.errors, ElementsAre(refused, refused));
    const QStringList rows = tableRows("items.dbf");
    ASSERT_EQ(rows.size(), 101);
    EXPECT_EQ(rows[1], "1|Del que la tiene");

    // Locked by another program, either way.
    for (const QString kind : {"flock", "lockf"}) {
        SCOPED_TRACE(kind.toStdString());
        op.errors.clear();
        const LockHolder other(kind, "items.dbf");
        EXPECT_FALSE(exportToFile(ctx, three, "items.dbf", "DBF"));
        EXPECT_THAT(op.errors, ElementsAre(refused));
        EXPECT_EQ(tableRows("items.dbf"), rows);
    }

    // Through a link, the file that it names.
    ASSERT_TRUE(QDir().mkdir("real") && QFile::link("../items.dbf", "real/linked.dbf"));
    ASSERT_TRUE(exportToFile(ctx, three, "real/linked.dbf", "DBF"));
    EXPECT_TRUE(QFileInfo("real/linked.dbf").isSymLink());
    const QStringList exported{"N|T", "1|Exportado 1", "2|Exportado 2", "3|Exportado 3"};
    EXPECT_EQ(tableRows("items.dbf"), exported);
    // One that names a file not there yet makes it.
    ASSERT_TRUE(QFile::link("../new.dbf", "real/ahead.dbf"));
    ASSERT_TRUE(exportToFile(ctx, three, "real/ahead.dbf", "DBF"));
    EXPECT_TRUE(QFileInfo("real/ahead.dbf").isSymLink());
    EXPECT_EQ(tableRows("new.dbf"), exported);
    // Nothing temporary may stay in the working folder, where both targets lie.
    EXPECT_EQ(QDir().entryList({"*.dbf", ".~*", "*-journal*"}, QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"items.dbf", "new.dbf"}));
}

/// The three records that an export writes over the table of a hundred.
Cursor threeRecords()
{
    Cursor three({{"N", Number, 5}, {"T", Text, 40}});
    for (int number = 1; number <= 3; ++number)
        three.xappe({Decimal(number), "Exportado " + QString::number(number)});
    return three;
}

TEST_F(Reports, AnExportKilledOrCutAtAnyWriteLeavesOtherProgramsTheOldFileOrTheNewAndItsOtherNamesTheOld)
{
    ASSERT_TRUE(QDir().mkdir("made"));
    for (const QString format : {"TXT", "TXB", "DAT", "DBF", "XLS", "XL5", "WK1", "WKS"}) {
        SCOPED_TRACE(format.toStdString());
        const QString file = "export." + format.toLower();
        ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "made/old", format));
        ASSERT_TRUE(exportToFile(ctx, threeRecords(), "made/new", format));
        const QByteArray old = readFile("made/old").value();
        const QByteArray made = readFile("made/new").value();
        ASSERT_NE(old, made);
        const auto exportThree = [&] { return exportToFile(ctx, threeRecords(), file, format); };
        // The two ways of stopping differ in what happens afterwards: a killed child does nothing
        // more, while one whose writes fail goes on running and has to clean up and report.
        for (const bool isPowerLoss : {false, true}) {
            SCOPED_TRACE(isPowerLoss ? "power loss" : "kill");
            int stopped = 0;
            for (int n = 1;; ++n) {
                SCOPED_TRACE(n);
                // Both names are removed first. link() fails if the new name exists, and the old
                // content needs a file that shares nothing with the last round's export.
                QFile::remove(file);
                QFile::remove("backup");
                ASSERT_TRUE(writeFile(file, old));
                // A backup of linked names, as `cp -al` makes.
                ASSERT_EQ(::link(QFile::encodeName(file).constData(), "backup"), 0);
                const Child child = isPowerLoss ? cutFromWrite(n, exportThree) : killedAtWrite(n, exportThree);
                // A file that is not there reads as "missing", which equals neither state and so
                // fails the check.
                const QByteArray found = readFile(file).value_or("missing");
                EXPECT_TRUE(found == old || found == made) << found.left(200).toStdString();
                // The backup shares its file with the old export. That it still holds the old
                // bytes shows that the new file took over the name and the old one was not written
                // into.
                EXPECT_EQ(readFile("backup"), old);
                if (child == Child::Finished) {
                    EXPECT_EQ(found, made);
                    break;
                }
                ++stopped;
                ASSERT_LT(n, 100);
            }
            // Written, flushed, and renamed over the old file.
            EXPECT_GE(stopped, 3);
        }
    }
}

TEST_F(Reports, AReaderWithoutALockSeesAnExportOldOrNewAndNothingElse)
{
    // A line is 6 + 200 places and a line end, 208 bytes, so each file has 624,000 bytes: large
    // enough for a reader to come upon it half written, if that could happen. Both files have the
    // same length, so just their content tells them apart.
    const auto filledWith = [](QChar letter) {
        Cursor many({{"N", Number, 6}, {"T", Text, 200}});
        for (int number = 1; number <= 3000; ++number)
            many.xappe({Decimal(number), QString(200, letter)});
        return many;
    };
    const Cursor a = filledWith(u'a');
    const Cursor b = filledWith(u'b');
    ASSERT_TRUE(exportToFile(ctx, a, "a.dat", "DAT") && exportToFile(ctx, b, "b.dat", "DAT"));
    ASSERT_TRUE(exportToFile(ctx, a, "read.dat", "DAT"));

    // Reads the file again and again, as fast as it can, until it is told to stop; then says how many times it
    // read it, and how many of those found neither file.
    const QString script = R"(import select, sys
known = {open(sys.argv[2], "rb").read(), open(sys.argv[3], "rb").read()}
print("reading", flush=True)
reads = strange = 0
while not select.select([sys.stdin], [], [], 0)[0]:
    with open(sys.argv[1], "rb") as read:
        if read.read() not in known:
            strange += 1
    reads += 1
print(reads, strange))";
    QProcess reader;
    reader.start("/usr/bin/python3", {"-c", script, "read.dat", "a.dat", "b.dat"});
    ASSERT_TRUE(reader.waitForReadyRead(20000) && reader.readLine().startsWith("reading"));
    // read.dat starts as a, so the rounds begin with b and each export really changes the content.
    for (int round = 0; round < 60; ++round)
        ASSERT_TRUE(exportToFile(ctx, round % 2 == 0 ? b : a, "read.dat", "DAT"));
    reader.write("stop\n");
    reader.closeWriteChannel();
    ASSERT_TRUE(reader.waitForFinished(60000));
    const QStringList counts = QString::fromLatin1(reader.readAll()).trimmed().split(u' ');
    ASSERT_EQ(counts.size(), 2);
    // A reader that had read nothing would also report no strange reads.
    EXPECT_GT(counts[0].toInt(), 0);
    EXPECT_EQ(counts[1], "0");
}

/// Lets this process take `more` bytes beyond what it has taken: as on a machine whose memory is nearly spent.
void limitMemoryTo(qint64 more)
{
    const QByteArray status = readFile("/proc/self/status").value_or(QByteArray());
    const qsizetype at = status.indexOf("VmSize:");
    ASSERT_GE(at, 0);
    // Takes the number between "VmSize:", which is 7 characters, and the end of its line. With
    // 200000 kB in use and 100 MiB more, the limit is 200000 * 1024 + 104,857,600 = 309,657,600
    // bytes.
    const qint64 kilobytes =
        status.mid(at + 7, status.indexOf('\n', at) - at - 7).trimmed().split(' ').value(0).toLongLong();
    ASSERT_GT(kilobytes, 0);
    // The hard limit is lowered too, which an ordinary process cannot undo, so this is to be
    // called in a child.
    const rlimit limit{static_cast<rlim_t>(kilobytes * 1024 + more), static_cast<rlim_t>(kilobytes * 1024 + more)};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
}

bool never(const SystemCall&)
{
    // For refusingCalls where no call is to be refused and what is wanted is a child process that
    // may lower its own limits.
    return false;
}

TEST_F(Reports, AnExportOverALargeFileCostsWhatTheNewFileCosts)
{
    // 300 MB that take no room on the disk, with a backup's other name.
    {
        QFile big("big.dbf");
        // Three bytes are written and the rest of the 300 MiB is a hole. The content is no table,
        // so the export cannot depend on reading it.
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.write("old") == 3 && big.resize(qint64(300) << 20));
    }
    ASSERT_EQ(::link("big.dbf", "backup.dbf"), 0);
    // With 100 MB of memory left and room for a file of 1 MB.
    const auto exportThree = [this] {
        // Reading the old file needs three times this memory, and copying it needs 300 times the
        // room that FullDisk leaves. The export passes only if its cost does not depend on the old
        // file.
        limitMemoryTo(qint64(100) << 20);
        const FullDisk full(qint64(1) << 20);
        return exportToFile(ctx, threeRecords(), "big.dbf", "DBF");
    };
    EXPECT_EQ(refusingCalls(exportThree, never), Child::Finished);
    EXPECT_EQ(tableRows("big.dbf"), QStringList({"N|T", "1|Exportado 1", "2|Exportado 2", "3|Exportado 3"}));
    EXPECT_EQ(QFileInfo("backup.dbf").size(), qint64(300) << 20);
}

TEST_F(Reports, AnExportNamedLikeATablesJournalIsNoJournalAndNoChangeWritesOverIt)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    // A text export under the very name that the journal of items.dbf takes. It has no journal's
    // head, so reading, opening and closing the table must ignore it.
    ASSERT_TRUE(exportToFile(ctx, threeRecords(), "items.dbf-journal", "TXT"));
    const QByteArray exported = readFile("items.dbf-journal").value();
    const WrittenLines lines;
    EXPECT_EQ(rowsOf(readTableFile("items.dbf", clock.now())).size(), 100);
    ASSERT_TRUE(report.xuse("items.dbf", ctx));
    EXPECT_TRUE(report.xuse());
    // A change needs that name for its journal. Writing there would destroy the export, so the
    // change is refused and the table stays as it is.
    EXPECT_FALSE(changeFirstRecord(report, ctx, "items.dbf"));
    EXPECT_THAT(op.errors, ElementsAre("No se pudo guardar la tabla items.dbf: otro archivo ocupa el nombre de su "
                                       "diario. La tabla quedó como estaba."));
    EXPECT_EQ(readFile("items.dbf-journal"), exported);
    EXPECT_EQ(tableRows("items.dbf").value(1), "1|Ñandú 1");
    EXPECT_THAT(lines.lines(), testing::IsEmpty());
}

TEST_F(Reports, ATableOfTheLongestNameChangesIsExportedOverAndHasItsKilledChangePutBack)
{
    // 124 accented letters and the extension: 252 of the 255 bytes that the system allows a name.
    const QString table = QString(124, u'á') + ".dbf";
    // An "á" is two bytes in UTF-8: 124 * 2 + 4 = 252. The eight characters of "-journal" would
    // make 260, past the 255 that are allowed, so the journal of such a table needs another name
    // that later openings can still find.
    ASSERT_EQ(QFile::encodeName(table).size(), 252);
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), table, "DBF"));
    const QByteArray before = readFile(table).value();
    int killed = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(writeFile(table, before));
        const Child child = killedAtWrite(n, [&] { return changeFirstRecord(report, ctx, table); });
        ASSERT_NE(child, Child::Failed);
        const QStringList rows = rowsOf(readTableFile(table, clock.now()));
        ASSERT_EQ(rows.size(), 100);
        // Compared with itself unless the change finished, and then the new text is required.
        EXPECT_EQ(rows[0], child == Child::Finished ? "1|Cambiado" : rows[0]);
        EXPECT_TRUE(rows[0] == "1|Ñandú 1" || rows[0] == "1|Cambiado");
        const QByteArray found = readFile(table).value();
        // The old bytes exactly, or else a table that shows the change; a half change satisfies
        // neither.
        EXPECT_TRUE(found == before || rows[0] == "1|Cambiado");
        EXPECT_EQ(QDir().entryList({"á*", ".~*"}, QDir::Files | QDir::Hidden | QDir::System), QStringList{table});
        if (child == Child::Finished)
            break;
        ++killed;
    }
    EXPECT_GE(killed, 5);
    // Killed through that name, a change is put back by an opening through another name of the table beside it.
    ASSERT_EQ(::link(QFile::encodeName(table).constData(), "short.dbf"), 0);
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        {
            // Written through the file that is there, so that short.dbf goes on naming the same
            // one. A new file under the long name would part the two.
            QFile inPlace(table);
            ASSERT_TRUE(inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate)
                        && inPlace.write(before) == before.size());
        }
        const Child child = killedAtWrite(n, [&] { return changeFirstRecord(report, ctx, table); });
        ASSERT_NE(child, Child::Failed);
        // Opened under the short name, whose own journal name would be another, the table must
        // still find the journal of the change that was made under the long one.
        const QStringList rows = rowsOf(readTableFile("short.dbf", clock.now()));
        ASSERT_EQ(rows.size(), 100);
        EXPECT_TRUE(readFile(table) == before || rows[0] == "1|Cambiado");
        EXPECT_EQ(QDir().entryList({"á*", "short*", ".~*"}, QDir::Files | QDir::Hidden | QDir::System),
                  QStringList({"short.dbf", table}));
        if (child == Child::Finished)
            break;
    }
    ASSERT_TRUE(QFile::remove("short.dbf"));
    ASSERT_TRUE(exportToFile(ctx, threeRecords(), table, "DBF"));
    EXPECT_EQ(tableRows(table), QStringList({"N|T", "1|Exportado 1", "2|Exportado 2", "3|Exportado 3"}));
    EXPECT_THAT(op.errors, testing::IsEmpty());
}

TEST_F(Reports, AStoppedChangeOfAnotherUserWhoMayWriteTheTableIsPutBackByTheTablesOwner)
{
    // A table of this user that everyone may write, in a folder where everyone may make files and only their
    // owners may remove them.
    ASSERT_EQ(::chmod(".", 0755), 0);
    ASSERT_TRUE(QDir().mkdir("shared"));
    // In a folder with the sticky bit, a file may be removed by its owner, the folder's owner or
    // root. The other user can thus make a journal here that the rest of the users cannot take
    // away.
    ASSERT_EQ(::chmod("shared", 01777), 0);
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "shared/items.dbf", "DBF"));
    ASSERT_EQ(::chmod("shared/items.dbf", 0666), 0);
    const QByteArray before = readFile("shared/items.dbf").value();
    const auto byAnother = [&] {
        // The group is given up before the user, since without root's identity the process could
        // no longer change its group. This happens in the child, so the test itself stays root.
        return ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0
               && changeFirstRecord(report, ctx, "shared/items.dbf");
    };
    // Another user's change, killed once it has written into the table.
    for (int n = 1; readFile("shared/items.dbf") == before; ++n) {
        ASSERT_LT(n, 100);
        QFile::remove("shared/items.dbf-journal");
        ASSERT_EQ(killedAtWrite(n, byAnother), Child::Killed);
    }
    ASSERT_EQ(entryOf("shared/items.dbf-journal").owner, 65534u);

    // The journal belongs to another user, as in the case that is refused elsewhere; here that
    // user may write the table, so the owner's opening accepts it and puts the table back.
    ASSERT_TRUE(report.xuse("shared/items.dbf", ctx));
    EXPECT_TRUE(report.xuse());
    EXPECT_THAT(op.errors, testing::IsEmpty());
    EXPECT_EQ(readFile("shared/items.dbf"), before);
    EXPECT_FALSE(QFileInfo::exists("shared/items.dbf-journal"));
    EXPECT_EQ(entryOf("shared/items.dbf").mode & 07777, 0666u);
}

TEST_F(Reports, AJournalCutOrDamagedBesideAHalfChangeIsNamedAndTheTableRefusedUntilItIsLookedAt)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    const std::function<bool()> change = changesOfItems(ctx).front();
    const BeforeAndAfter table = beforeAndAfter(change, clock.now());
    const QByteArray& before = table.before;
    // A change of three records, stopped between two of them.
    QByteArray journal;
    for (int n = 1; journal.isEmpty(); ++n) {
        ASSERT_LT(n, 100);
        ASSERT_TRUE(writeFile("items.dbf", before));
        ASSERT_EQ(killedAtWrite(n, change), Child::Killed);
        // A stop counts when the table equals neither state, which means that at least one of the
        // records is written and one is not.
        if (readFile("items.dbf") != before && readFile("items.dbf") != table.after)
            journal = readFile("items.dbf-journal").value();
    }
    ASSERT_GT(journal.size(), 150);
    const QByteArray halfDone = readFile("items.dbf").value();
    const QString refused = "No se pudo abrir la tabla items.dbf: el diario de un cambio que no terminó no se "
                            "puede leer entero y la tabla quedó a medias; revísela y quite el diario";
    QByteArray damaged = journal;
    // One bit is changed, 40 bytes before the end, so the length is right and only a check of the
    // content can tell.
    damaged[damaged.size() - 40] = static_cast<char>(damaged[damaged.size() - 40] ^ 0x20);
    // Cut after its head, within its first line, and whole but with a byte changed.
    for (const QByteArray& broken : {journal.first(journal.size() - 30), journal.first(10), damaged}) {
        SCOPED_TRACE(broken.size());
        op.errors.clear();
        ASSERT_TRUE(writeFile("items.dbf-journal", broken));
        const WrittenLines lines;
        // Opened twice, because the first refusal must not remove or alter anything that would let
        // the second one through.
        for (int opening = 0; opening < 2; ++opening) {
            EXPECT_FALSE(report.xuse("items.dbf", ctx));
            EXPECT_EQ(std::get<InPlaceRefusal>(readTableFile("items.dbf", clock.now())), InPlaceRefusal::CutJournal);
        }
        // One error for each xuse. readTableFile gives its refusal back as a value and does not
        // tell the operator.
        EXPECT_THAT(op.errors, ElementsAre(refused, refused));
        // With a journal that cannot be read whole there is no way to know the old bytes, so both
        // the half-done table and the journal stay as they are for a person to look at.
        EXPECT_EQ(readFile("items.dbf"), halfDone);
        EXPECT_EQ(readFile("items.dbf-journal"), broken);
        ASSERT_FALSE(lines.lines().isEmpty());
        EXPECT_THAT(lines.lines().front().toStdString(),
                    testing::StartsWith("Tabla " + QDir::current().absoluteFilePath("items.dbf").toStdString()
                                        + ": el diario"));
    }
    // Beside the table as its change found it, or as it made it, a journal cut after its head is one whose writing
    // was stopped, or whose change ended: it goes, and the table opens.
    for (const QByteArray& whole : {before, table.after}) {
        ASSERT_TRUE(writeFile("items.dbf", whole)
                    && writeFile("items.dbf-journal", journal.first(journal.size() - 30)));
        // Here the table equals one of its two states, so there is nothing to put back and the cut
        // journal may go.
        EXPECT_FALSE(rowsOf(readTableFile("items.dbf", clock.now())).isEmpty());
        EXPECT_FALSE(QFileInfo::exists("items.dbf-journal"));
        EXPECT_EQ(readFile("items.dbf"), whole);
    }
}

TEST_F(Reports, AChangeIsSavedOnlyOnceItsJournalsEndIsOnTheDisk)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    // The folder's flush after the journal's removal fails; a power loss then would bring back the journal as the
    // disk has it, which another name of it keeps here.
    bool removing = false;
    bool flushRefused = false;
    // Works in two steps. At the first removal, while the journal exists, it gives the journal a
    // second name and lets the removal go on. The first fsync after that is made to fail.
    const auto atCall = [&](const SystemCall& call) {
        if ((call.number == SYS_unlink || call.number == SYS_unlinkat) && !removing
            && QFileInfo::exists("items.dbf-journal")) {
            removing = true;
            EXPECT_EQ(::link("items.dbf-journal", "kept-journal"), 0);
            return false;
        }
        if (removing && !flushRefused && call.number == SYS_fsync) {
            flushRefused = true;
            return true;
        }
        return false;
    };
    const Child child = refusingCalls([this] { return changeFirstRecord(report, ctx, "items.dbf"); }, atCall);
    ASSERT_TRUE(flushRefused);
    // Brings the journal back under its name, as the disk would have it if the folder's change had
    // not reached it before the power went.
    ASSERT_EQ(::rename("kept-journal", "items.dbf-journal"), 0);
    const QStringList rows = rowsOf(readTableFile("items.dbf", clock.now()));
    ASSERT_EQ(rows.size(), 100);
    // Saved, it stays saved; or else it was not said to be.
    EXPECT_EQ(rows[0], child == Child::Finished ? "1|Cambiado" : "1|Ñandú 1");
    // The change is also required to have been saved. So the journal that came back can no longer
    // undo it, although its removal was not sure to be on the disk.
    EXPECT_EQ(child, Child::Finished);
    EXPECT_FALSE(QFileInfo::exists("items.dbf-journal"));
}

TEST_F(Reports, AJournalLargerThanTheMemoryLeftEndsNoProgram)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    const QByteArray journal = journalOfAHalfDoneChange(report, ctx, "items.dbf");
    ASSERT_GT(journal.size(), 44);
    // Its head, with the lengths of a change of a table of a billion bytes, and a journal of two billion, neither of
    // which takes room on the disk.
    constexpr qint64 table = 1'000'000'000;
    constexpr qint64 whole = 2'000'000'000;
    // Reads eight bytes, the highest first, as the journal writes its lengths; putNumber is its
    // counterpart, which shifts by 56 for the first byte and by 0 for the last.
    const auto numberAt = [&](qsizetype at) {
        quint64 number = 0;
        for (qsizetype each = 0; each < 8; ++each)
            number = (number << 8) | static_cast<unsigned char>(journal[at + each]);
        return static_cast<qint64>(number);
    };
    const auto putNumber = [](QByteArray& bytes, qsizetype at, qint64 number) {
        for (qsizetype each = 0; each < 8; ++each)
            bytes[at + each] = static_cast<char>((static_cast<quint64>(number) >> (56 - 8 * each)) & 0xFF);
    };
    // The numbers start two bytes after the first line end is found: past it and past one byte
    // more.
    const qsizetype lengthsAt = journal.indexOf('\n') + 2;
    // A journal is its head, then as many bytes as its third number says, then 32 more. With 300
    // bytes in all and a third number of 180, the head would be 300 - 180 - 32 = 88.
    const qint64 headSize = journal.size() - numberAt(lengthsAt + 16) - 32;
    QByteArray head = journal.first(headSize);
    putNumber(head, lengthsAt, table);
    putNumber(head, lengthsAt + 8, table);
    // The third number is chosen so that head, content and the last 32 bytes add up to the file's
    // length. A journal whose lengths did not agree might be turned away for that alone, and the
    // memory would not be tested.
    putNumber(head, lengthsAt + 16, whole - headSize - 32);
    {
        QFile file("items.dbf-journal");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(head) == head.size()
                    && file.resize(whole));
        QFile items("items.dbf");
        ASSERT_TRUE(items.open(QIODevice::ReadWrite) && items.resize(table));
    }
    const auto open = [this] {
        // 512 MiB are less than either file, so neither the journal nor the table can be held
        // whole. Both calls must give the refusal NoMemory back instead of ending the program by a
        // failed allocation.
        limitMemoryTo(qint64(512) << 20);
        const auto opened = openTableFile("items.dbf", clock.now());
        const auto* refusal = std::get_if<InPlaceRefusal>(&opened);
        const auto read = readTableFile("items.dbf", clock.now());
        const auto* readRefusal = std::get_if<InPlaceRefusal>(&read);
        return refusal && *refusal == InPlaceRefusal::NoMemory && readRefusal
               && *readRefusal == InPlaceRefusal::NoMemory;
    };
    EXPECT_EQ(refusingCalls(open, never), Child::Finished);
    // A journal that could not be read must stay for an opening with more memory.
    EXPECT_EQ(QFileInfo("items.dbf-journal").size(), whole);
}

/// A change of a table as the version before made it: an undo copy in the working folder, named after the process
/// and the table's identity, of the bytes before of each stretch that it writes and of the end that it cuts; then
/// the stretches, what the table gains, its new length, a flush, and the copy taken away.
bool changeAsTheVersionBefore(const QString& table, const QByteArray& after)
{
    const QString path = QFileInfo(table).canonicalFilePath();
    const QByteArray before = readFile(path).value_or(QByteArray());
    struct stat entry {};
    if (::stat(QFile::encodeName(path).constData(), &entry) != 0)
        return false;
    // Where the two differ, with runs of up to 32 equal bytes between two differences joined to them.
    std::vector<std::pair<qsizetype, qsizetype>> stretches;
    // Differences at 10, 40 and 100 give the stretches 10 to 41 and 100 to 101: 40 is 29 bytes
    // past the end of the first and is joined to it, while 100 is 59 past and starts a new one.
    // Just the length that both share is compared; what one has more is handled apart.
    for (qsizetype at = 0; at < std::min(before.size(), after.size()); ++at) {
        if (before[at] == after[at])
            continue;
        if (!stretches.empty() && at - stretches.back().second <= 32)
            stretches.back().second = at + 1;
        else
            stretches.emplace_back(at, at + 1);
    }
    QByteArray copy;
    {
        // The stream has a block of its own, so it is done with `copy` before the hash is added.
        // The mark is 16 raw bytes; the rest goes through QDataStream, with its version fixed so
        // that the layout does not change with the library.
        QDataStream stream(&copy, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_6_0);
        stream.writeRawData("telvoran undo 1\n", 16);
        const bool cuts = after.size() < before.size();
        stream << path << quint64(entry.st_dev) << quint64(entry.st_ino) << qint64(before.size())
               << quint64(stretches.size() + (cuts ? 1 : 0));
        for (const auto& [start, end] : stretches)
            stream << qint64(start) << before.sliced(start, end - start);
        // What the change cuts off the end counts as one more stretch, since it has to be written
        // back as well. Bytes that the table gains need no copy: its old length, which is stored,
        // is enough to drop them.
        if (cuts)
            stream << qint64(after.size()) << before.sliced(after.size());
    }
    // The hash covers all that comes before it, so a copy that was cut or damaged can be told from
    // a whole one.
    copy += QCryptographicHash::hash(copy, QCryptographicHash::Sha256);
    const QString name = QString(".~%1-%2-%3.undo").arg(::getpid()).arg(entry.st_dev, 0, 16).arg(entry.st_ino, 0, 16);
    if (!writeFile(name, copy))
        return false;
    // The table is written only after the copy is in place. From here on a stop can leave it half
    // changed.
    const int file = ::open(QFile::encodeName(path).constData(), O_RDWR);
    bool written = file >= 0;
    for (const auto& [start, end] : stretches)
        written = written && ::pwrite(file, after.constData() + start, end - start, start) == end - start;
    if (after.size() > before.size())
        written = written
                  && ::pwrite(file, after.constData() + before.size(), after.size() - before.size(), before.size())
                         == after.size() - before.size();
    if (after.size() < before.size())
        written = written && ::ftruncate(file, after.size()) == 0;
    written = written && ::fsync(file) == 0;
    if (file >= 0)
        ::close(file);
    // The copy goes once everything was written and flushed. After a failure it stays, and with it
    // the means to put the table back.
    return written && QFile::remove(name);
}

TEST_F(Reports, AChangeOfTheVersionBeforeKilledAtAnyWriteIsPutBackByTheNextStart)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    const QByteArray original = readFile("items.dbf").value();
    // Both kinds of change, and the one that takes the second back, which makes the table shorter.
    const auto changes = changesOfItems(ctx);
    // The first half of the rounds goes from the old table to the new one, and the second half
    // swaps the two, so that the longer table is made shorter again and the cut at the end is
    // tested.
    for (std::size_t kind = 0; kind < changes.size() * 2; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(writeFile("items.dbf", original));
        BeforeAndAfter table = beforeAndAfter(changes[kind % changes.size()], clock.now());
        if (kind >= changes.size()) {
            std::swap(table.before, table.after);
            std::swap(table.rowsBefore, table.rowsAfter);
        }
        int halfDone = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            ASSERT_TRUE(writeFile("items.dbf", table.before));
            const Child child = killedAtWrite(n, [&] { return changeAsTheVersionBefore("items.dbf", table.after); });
            ASSERT_NE(child, Child::Failed);
            const QByteArray left = readFile("items.dbf").value();
            // Counts the stops at which the table equalled neither state, which are the ones that
            // really need an undo copy.
            halfDone += left != table.before && left != table.after ? 1 : 0;
            const WrittenLines lines;
            // This version's starts, killed in turn at each write as they put the change back, then one that ends.
            for (int m = 1; killedAtWrite(m,
                                          [&] {
                                              settleOldUndoCopies(QString(), clock.now());
                                              return true;
                                          })
                            == Child::Killed;
                 ++m)
                ASSERT_LT(m, 100);
            settleOldUndoCopies(QString(), clock.now());
            const QStringList seen = rowsOf(readTableFile("items.dbf", clock.now()));
            EXPECT_TRUE(seen == table.rowsBefore || seen == table.rowsAfter) << seen.join(u'\n').toStdString();
            const QByteArray found = readFile("items.dbf").value();
            EXPECT_TRUE(found == table.before || found == table.after);
            EXPECT_THAT(QDir().entryList({"*.undo*"}, QDir::Files | QDir::Hidden), testing::IsEmpty());
            for (const QString& line : lines.lines())
                EXPECT_THAT(line.toStdString(), testing::HasSubstr("se deshizo un cambio de la versión anterior"));
            if (child == Child::Finished)
                break;
        }
        // The kills between two stretches of the change, and before it was flushed.
        EXPECT_GE(halfDone, kind % changes.size() == 0 ? 2 : 1);
    }
}

TEST_F(Reports, AChangeOfTheVersionBeforeIsNeverPutBackOverAnotherProgramsChangeAfterIt)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    const QByteArray original = readFile("items.dbf").value();
    const QByteArray other = anotherProgramsTable(ctx);
    forEachChange(ctx, clock.now(), [&](const std::function<bool()>&, const BeforeAndAfter& table) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            ASSERT_TRUE(writeFile("items.dbf", table.before));
            const Child child = killedAtWrite(n, [&] { return changeAsTheVersionBefore("items.dbf", table.after); });
            // Noted before the other program writes: a copy that is there at that moment describes
            // a table that no longer exists. It must be set aside with one line about it, and
            // where there was none nothing may be reported.
            const bool copyStays = !QDir().entryList({"*.undo"}, QDir::Files | QDir::Hidden).isEmpty();
            anotherProgramWrites("items.dbf", "other.dbf");
            const WrittenLines lines;
            settleOldUndoCopies(QString(), clock.now());
            // The other program's bytes stay whole, wherever the change was stopped.
            EXPECT_EQ(readFile("items.dbf"), other);
            const QStringList aside = QDir().entryList({"*.undo.apartado-*"}, QDir::Files | QDir::Hidden);
            EXPECT_EQ(aside.size(), copyStays ? 1 : 0);
            EXPECT_EQ(lines.lines().size(), aside.size());
            for (const QString& name : aside)
                ASSERT_TRUE(QFile::remove(name));
            if (child == Child::Finished)
                break;
        }
    });

    // Nor over what a copy says that another user left in the working folder, whatever the table holds.
    ASSERT_TRUE(writeFile("items.dbf", original));
    const BeforeAndAfter table = beforeAndAfter(changesOfItems(ctx).front(), clock.now());
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 100);
        for (const QString& name : QDir().entryList({"*.undo*"}, QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::remove(name));
        ASSERT_TRUE(writeFile("items.dbf", table.before));
        ASSERT_EQ(killedAtWrite(n, [&] { return changeAsTheVersionBefore("items.dbf", table.after); }), Child::Killed);
        const QByteArray left = readFile("items.dbf").value();
        const QStringList copies = QDir().entryList({"*.undo"}, QDir::Files | QDir::Hidden);
        // Goes on to the next stop until one leaves a half-changed table with its copy beside it;
        // in other states putting the table back or not would look the same.
        if (left == table.before || left == table.after || copies.isEmpty())
            continue;
        // With another owner the copy is no longer taken at its word. The table stays half
        // changed, the copy is set aside, and one line says so.
        ASSERT_EQ(::chown(QFile::encodeName(copies.front()).constData(), 65534, 65534), 0);
        const WrittenLines lines;
        settleOldUndoCopies(QString(), clock.now());
        EXPECT_EQ(readFile("items.dbf"), left);
        EXPECT_EQ(QDir().entryList({"*.undo.apartado-*"}, QDir::Files | QDir::Hidden).size(), 1);
        EXPECT_EQ(lines.lines().size(), 1);
        break;
    }
}

TEST_F(Reports, AChangeOfATableThatAnExportReplacedAsItWasOpenedGoesIntoTheTableThatHasTheName)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    // The export is renamed over the table after the change has opened it, and before it takes its lock.
    bool exported = false;
    // Runs when the change is about to take its lock, when it has already opened the old file. The
    // export made at that moment puts another file under the name. The flag lets it happen once.
    const auto atCall = [&](const SystemCall& call) {
        if (takesFileLock(call) && !exported) {
            exported = true;
            EXPECT_TRUE(exportToFile(ctx, threeRecords(), "items.dbf", "DBF"));
        }
        return false;
    };
    EXPECT_EQ(runTraced([&] { return changeFirstRecord(report, ctx, "items.dbf"); }, atCall), Child::Finished);
    ASSERT_TRUE(exported);
    // The change was applied to the three exported records. Written into the file that was opened
    // first, it would have gone to a table that no longer has a name.
    EXPECT_EQ(tableRows("items.dbf"), QStringList({"N|T", "1|Cambiado", "2|Exportado 2", "3|Exportado 3"}));
}

TEST_F(Reports, ATableThatAnotherHasOpenAloneIsNotReadWhileReadersShareIt)
{
    ASSERT_TRUE(exportToFile(ctx, hundredRecords(), "items.dbf", "DBF"));
    // Gives the refusal, or nothing for a table that was read, and checks on the way that a table
    // that is read has all its 100 records.
    const auto readRefusal = [this]() -> std::optional<InPlaceRefusal> {
        const auto read = readTableFile("items.dbf", clock.now());
        if (const auto* refusal = std::get_if<InPlaceRefusal>(&read))
            return *refusal;
        EXPECT_EQ(rowsOf(read).size(), 100);
        return std::nullopt;
    };
    for (const QString kind : {"flock", "lockf"}) {
        SCOPED_TRACE(kind.toStdString());
        {
            const LockHolder other(kind, "items.dbf");
            EXPECT_EQ(readRefusal(), InPlaceRefusal::Locked);
            EXPECT_FALSE(report.xDBFtoCursor("items", clock.now()));
        }
        {
            // A shared lock is what readers hold, so it must not keep out another read.
            const LockHolder reader(kind, "items.dbf", Lock::Shared);
            EXPECT_EQ(readRefusal(), std::nullopt);
            EXPECT_TRUE(report.xDBFtoCursor("items", clock.now()));
        }
        // After the reads no lock of ours may remain, or other programs would be kept out.
        EXPECT_TRUE(anotherCanLock(kind, "items.dbf"));
    }
    {
        Report changing;
        ASSERT_TRUE(changing.xuse("items.dbf", ctx));
        // The same holds within this program: a table that a report has open may not be read until
        // it is closed.
        EXPECT_EQ(readRefusal(), InPlaceRefusal::Locked);
    }
    EXPECT_EQ(readRefusal(), std::nullopt);
    // Read a second time, to show that the first read did not keep the table.
    EXPECT_EQ(readRefusal(), std::nullopt);
}

TEST_F(Reports, ATableFileIsCopiedOrWorkedInPlace)
{
    ASSERT_TRUE(exportToFile(ctx, products(), "items.dbf", "DBF"));
    // The name comes in capitals and without its extension. The condition is asked for each
    // record, so just the one with code 7 comes into the cursor.
    EXPECT_TRUE(report.xDBFtoCursor("ITEMS", clock.now(),
                                    [](const auto& field) { return field("codigo") == AnyValue(Decimal(7)); }));
    EXPECT_EQ(columnOf(report.micursor(), 1), QStringList{"=1+1"});
    // A condition that names a field the table lacks makes the whole call give false, like a file
    // that does not exist.
    EXPECT_FALSE(
        report.xDBFtoCursor("items", clock.now(), [](const auto& field) { return isEmptyValue(field("none")); }));
    EXPECT_FALSE(report.xDBFtoCursor("missing", clock.now()));

    ASSERT_TRUE(report.xuse("items.dbf", ctx));
    report.xaddatt("Stock", Number, 4, 0);
    report.micursor().xreplace("stock", Decimal(3));
    report.micursor().xappe({Decimal(8), QString("  Más")});
    ASSERT_TRUE(report.xuse());
    EXPECT_EQ(report.xSelect(), nullptr);
    {
        // Destroyed without the closing xuse(). Its change must be saved all the same, which the
        // last line shows: the stock of the first record was 3, and adding 2 gives 5.
        Report neverClosed;
        ASSERT_TRUE(neverClosed.xuse("items.dbf", ctx));
        neverClosed.micursor().xaddrepl("stock", Decimal(2));
    }

    const Cursor saved = std::get<Cursor>(readTableFile("items.dbf", clock.now()));
    // The blanks at the start of a text are part of it and are kept.
    EXPECT_EQ(columnOf(saved, 1), QStringList({"Ñandú \"Pérez\"", "=1+1", "  Más"}));
    EXPECT_EQ(columnOf(saved, 4), QStringList({"5", "0", "0"}));
}

TEST_F(Reports, ATableFileWritesItsNamesAndTextsInTheCodePageThatItDeclares)
{
    Cursor cursor({{"Código", Text, 12}, {"Año", Number, 4}});
    cursor.xappe({QString("Ñandú ¢"), Decimal(1999)});
    ASSERT_TRUE(exportToFile(ctx, cursor, "cp850.dbf", "DBF"));
    EXPECT_THAT(tableRows("cp850.dbf"), ElementsAre("CÓDIGO|AÑO", "Ñandú ¢|1999"));
    EXPECT_EQ(std::get<Cursor>(readTableFile("cp850.dbf", clock.now())).fields().at(0).name, "CÓDIGO");

    // The same table in code page 437, which has "¢" at another place, and neither "Ó" nor "Á".
    QByteArray bytes = readFile("cp850.dbf").value();
    ASSERT_EQ(bytes[29], '\x02');
    // Byte 29 of the header is where the table declares its code page: 2 for 850, and 1 for 437.
    bytes[29] = '\x01';
    // The replacements keep the lengths, so the places of fields and records stay right. The
    // literal is split after \xE0 because the D that follows would be taken as a hex digit.
    ASSERT_TRUE(writeFile("cp437.dbf", bytes
                                           .replace("C\xE0"
                                                    "DIGO",
                                                    "CODIGO")
                                           .replace("\xBD", "\x9B")));
    ASSERT_TRUE(report.xuse("cp437.dbf", ctx));
    report.xaddatt("Más", Text, 6);
    report.micursor().xreplace("más", QString("Álamo"));
    report.micursor().xappe({QString("¢ Á")});
    ASSERT_TRUE(report.xuse());
    // The table keeps the code page that it declares. Where that page lacks the letter with its
    // accent, the bare letter is written, in the new field's name as in the texts, so "Álamo"
    // becomes "Alamo".
    EXPECT_THAT(tableRows("cp437.dbf"), ElementsAre("CODIGO|AÑO|MAS", "Ñandú ¢|1999|Alamo", "¢ A|0|"));
    const Cursor saved = std::get<Cursor>(readTableFile("cp437.dbf", clock.now()));
    EXPECT_EQ(saved.fields().at(2).name, "MAS");
    EXPECT_EQ(columnOf(saved, 0), QStringList({"Ñandú ¢", "¢ A"}));
}

TEST_F(Reports, ATableFileSaysItWasLastUpdatedOnTheDayItWasWritten)
{
    // The header's bytes 1 to 3 are the year since 1900, the month and the day.
    const auto updatedOn = [](const QString& file) { return readFile(file).value_or("").mid(1, 3); };
    ASSERT_TRUE(exportToFile(ctx, products(), "items.dbf", "DBF"));
    EXPECT_EQ(updatedOn("items.dbf"), QByteArray("\x7e\x03\x0a"));

    // 25 days after 10 March is 4 April, the 04 04 expected below. Opening and closing without a
    // change must not move the date; changing a record must.
    clock.advance(std::chrono::days(25));
    ASSERT_TRUE(report.xuse("items.dbf", ctx) && report.xuse());
    EXPECT_EQ(updatedOn("items.dbf"), QByteArray("\x7e\x03\x0a"));
    ASSERT_TRUE(report.xuse("items.dbf", ctx));
    report.micursor().xreplace("codigo", Decimal(8));
    ASSERT_TRUE(report.xuse());
    EXPECT_EQ(updatedOn("items.dbf"), QByteArray("\x7e\x04\x04"));
}

TEST_F(Reports, AWorkbookHasItsTextsTotalsAndPivotTable)
{
    declareSales(TotalsPosition::AboveHeading);
    report.xheader("=Tienda");
    report.xtitle("Ventas");
    report.xfoot("Fin");
    // By shop with a subtotal, then by line, with the months across from the later to the earlier.
    // For Centro and Ropa, month 2 gives 4 + 0.65 = 4.65 and month 1 gives 200.20, together
    // 204.85; with the 30.05 of Bazar the shop comes to 234.90.
    PivotTable& table = report.xBeginTable({.name = "Por local", .totals = GrandTotals::Both});
    table.xRowField("local", true);
    table.xRowField("rubro");
    table.xColField("mes", false, SortOrder::Descending);
    table.xDataField("importe");
    table.xFieldText("importe", "Pesos");
    table.xItemText("mes", "1", "Enero");
    table.xNumberFormat("data", "0.00");
    // The name has a "/", which a sheet's name may not hold, so the sheet is called "Sin bazar".
    // With Bazar hidden, Centro has three records left and at most 6 units.
    PivotTable& counted = report.xBeginTable({.name = "Sin/bazar"});
    counted.xPageField("rubro");
    counted.xItemHidden("rubro", "Bazar");
    counted.xRowField("local");
    // A field that the report lacks is passed over, and the table is made without it.
    counted.xRowField("no such field");
    counted.xDataField("rubro", Summary::Count);
    counted.xDataField("unidades", Summary::Maximum);

    toExcel(ctx, report, "Datos");
    ASSERT_EQ(host.opened.size(), 1);
    // The header starts with "=" and must still be a text. The totals stand above the heading,
    // because the report was declared that way.
    EXPECT_THAT(sheetRows(host.opened[0], "Datos"),
                ElementsAre("=Tienda", "", "Ventas", "", "|||1,235.00|3.0", "", "LOCAL|RUBRO|MES|IMPORTE|UNIDADES",
                            "Unión|Ropa|1|1,000.10|1.0", "Centro|Ropa|1|200.20|2.0", "Centro|Bazar|2|30.05|3.0",
                            "Centro|Ropa|2|4.00|6.0", "Centro|Ropa|2|0.65|3.0", "Fin"));
    // mid() leaves out the lines above the table.
    EXPECT_THAT(sheetRows(host.opened[0], "Por local").mid(2),
                ElementsAre("Ventas", "Por local", "", "||2|Enero|Total general", "LOCAL|RUBRO|Pesos|Pesos|Pesos",
                            "Centro|Bazar|30.05||30.05", "|Ropa|4.65|200.20|204.85",
                            "Total Centro||34.70|200.20|234.90", "Unión|Ropa||1000.10|1000.10",
                            "Total Unión|||1000.10|1000.10", "Total general||34.70|1200.30|1235.00"));
    EXPECT_THAT(sheetRows(host.opened[0], "Sin bazar").mid(5),
                ElementsAre("RUBRO|(Varios elementos)", "", "LOCAL|Cuenta de RUBRO|Máx. de UNIDADES", "Centro|3|6",
                            "Unión|1|1"));
}

TEST_F(Reports, AWorkbookCarriesEveryTextThatItsXmlCanAndAQuestionMarkForTheRest)
{
    report.xbegin();
    report.xnewatt("Nombre", Text, 12);
    report.xnewatt("Nota", Text, 12);
    report.xend();
    // U+FFFE and U+FFFF have no place in XML. The emoji and the flag do, and are kept as they are,
    // unlike in the formats with a code page.
    report.micursor().xappe({QString("a\uFFFEb"), QString("\uFFFF😀🇺🇾")});
    // CR with LF is a single line break in the cell. The second text starts with one half of a
    // surrogate pair, which is no character by itself and becomes a "?".
    report.micursor().xappe({QString("línea\r\nabcd"), QString(QChar(0xd83d)) + "x"});
    report.micursor().xappe({QString("a\u0001b\u000bc"), QString("tab\tcr\rlf")});
    report.micursor().xappe({QString("después"), QString("fin")});
    report.micursor().xappe({QString("a\u007fb\u0085c"), QString("\u009fd")});
    toExcel(ctx, report, "Hoja\uFFFE");
    ASSERT_EQ(host.opened.size(), 1);
    const QString file = host.opened[0];

    // Every row after such a cell is there, for Gnumeric and for openpyxl, which refuses an XML that
    // holds a code that XML has no place for. A cell keeps its line ends as line breaks; a sheet's name
    // has no place for a "?".
    EXPECT_THAT(sheetRows(file, "Hoja"), ElementsAre("NOMBRE|NOTA", "a?b|?😀🇺🇾", "línea", "abcd|?x", "a?b?c|tab\tcr",
                                                     "lf", "después|fin", "a?b?c|?d"));
    const QString script = R"(import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    print(sheet.title)
    for row in sheet.iter_rows(values_only=True):
        print("|".join("" if value is None else str(value).replace("\n", "\\n") for value in row)))";
    EXPECT_EQ(outputOf("/usr/bin/python3", {"-c", script, file}).split(u'\n', Qt::SkipEmptyParts),
              QStringList({"Hoja", "NOMBRE|NOTA", "a?b|?😀🇺🇾", "línea\\nabcd|?x", "a?b?c|tab\tcr\\nlf", "después|fin",
                           "a?b?c|?d"}));
}

TEST_F(Reports, APivotTableOrdersItsItemsAsASpanishReaderDoes)
{
    report.xbegin();
    report.xnewatt("Club", Text, 10);
    report.xnewatt("Socios", Number, 3);
    report.xend();
    int members = 0;
    // Unión comes twice and must be one item. Ordered by character codes, Ñandú and álamo would
    // come after Zapallo; a Spanish reader looks for álamo under a and for Ñ right after N.
    for (const char* club : {"Unión", "Zapallo", "Ñandú", "álamo", "Peñarol", "Nacional", "Unión"})
        report.micursor().xappe({QString(club), Decimal(++members)});
    report.xBeginTable({.name = "Clubes"}).xRowField("club");
    PivotTable& descending = report.xBeginTable({.name = "Al revés"});
    descending.xColField("club", false, SortOrder::Descending);
    descending.xDataField("socios");

    toExcel(ctx, report, "Datos");
    ASSERT_EQ(host.opened.size(), 1);
    EXPECT_THAT(sheetRows(host.opened[0], "Clubes").mid(2),
                ElementsAre("CLUB", "álamo", "Nacional", "Ñandú", "Peñarol", "Unión", "Zapallo"));
    // The names run across as columns, so the order is read in a single row, here from last to
    // first.
    EXPECT_EQ(sheetRows(host.opened[0], "Al revés").value(2), "|Zapallo|Unión|Peñarol|Ñandú|Nacional|álamo");
}

TEST_F(Reports, ValueModeShowsTheFirstValueThatIsThere)
{
    // With true, the fields after the first are shown as one column, Valor, which takes the first
    // of them that is not empty. Stock has an empty date in V1, so its 12 from V2 is shown.
    report.xbegin(true, TotalsPosition::UnderData);
    report.xnewatt("Dato", Text, 9);
    report.xnewatt("V1", Date, 8);
    report.xnewatt("V2", Number, 5, 2, Summary::Sum);
    report.xend();
    report.micursor().xappe({QString(" Alta"), telvoran::Date(2026, 3, 1), Decimal(1)});
    report.micursor().xappe({QString("Stock"), telvoran::Date(), Decimal(12)});
    // The program that shows workbooks cannot be started. The workbook is made all the same, and
    // the operator gets a message about it.
    host.canStart = false;

    toExcel(ctx, report);
    EXPECT_THAT(sheetRows(host.opened.value(0)), ElementsAre("DATO|Valor", "Alta|01/03/2026", "Stock|12"));
    EXPECT_EQ(op.messages, QStringList{"Imposible abrir aplicación Microsoft Excel"});
}

TEST_F(Reports, AWorkbookThatTheDiskCannotTakeSaysWhy)
{
    declareSales(TotalsPosition::UnderData);
    {
        // The limit ends with the block, before the results are looked at. Nothing may be opened,
        // since there is no whole workbook, and the operator gets an error and no message.
        const FullDisk full(1000);
        toExcel(ctx, report);
    }
    EXPECT_THAT(host.opened, testing::IsEmpty());
    EXPECT_THAT(op.messages, testing::IsEmpty());
    ASSERT_EQ(op.errors.size(), 1);
    EXPECT_TRUE(op.errors[0].startsWith("No se pudo escribir el archivo ")) << op.errors[0].toStdString();
    EXPECT_TRUE(op.errors[0].endsWith(": el disco no admite un archivo tan grande")) << op.errors[0].toStdString();
}

TEST_F(Reports, SingleCellsMakeAWorkbook)
{
    SingleCells cells;
    cells.xceldas(3, 1, QString("of an earlier workbook"));
    // xcreate starts a new workbook, so the cell that was given before it must not appear.
    cells.xcreate();
    cells.xceldas(1, 2, telvoran::Date(2026, 3, 1));
    // An empty date does not clear the cell: the one given just before is still there in the
    // result.
    cells.xceldas(1, 2, telvoran::Date());
    cells.xceldas(2, 1, 2.5_dec);
    cells.xshow(ctx);
    EXPECT_THAT(sheetRows(host.opened.value(0)), ElementsAre("|01/03/2026", "2.5"));
}

TEST_F(Reports, TemporaryFilesOfEarlierRunsMakeWayAndWorkbooksStay)
{
    ASSERT_TRUE(writeFile("telvoran-temp-007.txt", "old") && writeFile("telvoran-0a1b.xlsx", "open"));
    // The old temporary file is removed and its number does not matter: counting starts again at
    // 001. The call gives a name and makes no file, so the workbook, which a user may still have
    // open, is all that the listing below finds.
    EXPECT_EQ(getTempFile("rtf"), folder.path("telvoran-temp-001.rtf"));
    EXPECT_EQ(listFiles(".", "telvoran*").size(), 1U);
}

TEST_F(Reports, ATabDelimitedSheetIsReadUpToItsFirstEmptyRow)
{
    ASSERT_TRUE(writeFile(
        "in.txt", "C\xF3"
                  "digo de barras\tNombre\tAlta\r\n12.5\t\"A\t\"\"b\"\"\"\t10/03/26\r\nx\t7\t\r\n\t\t\r\n1\tno\t\r\n"));
    ASSERT_TRUE(fromexcel(report, "in.txt"));
    // The heading is made into a field name and cut to ten characters: "Código de barras" gives
    // C_DIGO_DE_. The column is a number because its first value is 12.5, and the "x" under it
    // then counts as 0.
    EXPECT_TRUE(report.micursor().assertAtt("C_DIGO_DE_", Number));
    EXPECT_EQ(columnOf(report.micursor(), 0), QStringList({"12.5", "0"}));
    // Quotes let a cell hold a tab, and doubled quotes inside them stand for one. The row of tabs
    // alone ends the reading, so the row with "no" does not come in.
    EXPECT_EQ(columnOf(report.micursor(), 1), QStringList({"A\t\"b\"", "7"}));
    EXPECT_EQ(report.micursor().xvalue("alta"), AnyValue(telvoran::Date(2026, 3, 10)));
    EXPECT_FALSE(fromexcel(report, "missing.txt"));
}

TEST_F(Reports, AnRtfBecomesAPdfWithItsText)
{
    ASSERT_TRUE(makeFolder("DOCS") && writeFile("DOCS/Carta.RTF", R"({\rtf1\ansi Se\'f1or cliente\par})"));
    // Takes a backslash between folder and file, and a blank at the end of the name. The PDF goes
    // to the temporary folder under the name in small letters.
    const QString pdf = xrtf2pdf(op, "DOCS\\Carta.RTF ");
    EXPECT_EQ(pdf, folder.path("carta.pdf"));
    EXPECT_EQ(outputOf("pdftotext", {pdf, "-"}).trimmed(), "Señor cliente");
    EXPECT_EQ(xrtf2pdf(op, "missing.rtf"), "");
}

TEST_F(PostgresTest, APassThroughWorksInItsOwnTransactionsAndOnlyReportsFailure)
{
    const auto xhandler = PassThrough::open(source.address + ";UID=" + source.user);
    ASSERT_TRUE(xhandler);
    xhandler->beginWork();
    EXPECT_TRUE(xhandler->execSQL("insert into USUARI (UsuaCod, UsuaNom, Escalon) values (5, 'Inés', 1.25)"));
    // The pass-through has a connection of its own. Until it commits, a count taken from outside
    // its transaction sees no row; after that it sees one.
    EXPECT_EQ(count("USUARI"), 0);
    xhandler->commitWork();
    EXPECT_EQ(count("USUARI"), 1);

    ASSERT_TRUE(xhandler->prepareSQL("select UsuaNom, Escalon, UsuaPwdFec from USUARI") && xhandler->execSQL());
    // A statement that fails gives false and throws nothing. The last lines show that the records
    // of the earlier query are still in micursor.
    EXPECT_FALSE(xhandler->execSQL("select from nowhere"));
    // The table's name becomes part of a statement, so a name that holds more than a name must be
    // refused before it is run. The next read still finds the row, so the delete did not take
    // place.
    EXPECT_EQ(std::get<InPlaceRefusal>(readTable(xhandler.get(), "USUARI; delete from USUARI", clock.now())),
              InPlaceRefusal::Unreadable);
    EXPECT_EQ(std::get<Cursor>(readTable(xhandler.get(), "USUARI", clock.now())).records().size(), 1U);
    // A null date comes as an empty Date.
    EXPECT_THAT(xhandler->micursor.records().at(0),
                ElementsAre(AnyValue(QString("Inés")), AnyValue(1.25_dec), AnyValue(telvoran::Date())));
}

TEST_F(PostgresTest, APassThroughSizesAFieldByItsCharacters)
{
    const auto xhandler = PassThrough::open(source.address + ";UID=" + source.user);
    ASSERT_TRUE(xhandler);
    // Three emoji are three characters for the database, but six UTF-16 units and twelve bytes.
    // The field's width must be 3, as declared, or columns laid out from it would be too wide.
    ASSERT_TRUE(xhandler->execSQL("select cast('😀😀😀' as varchar(3)) as caras, cast('ab' as varchar(2)) as letras"));
    ASSERT_EQ(xhandler->micursor.fields().size(), 2U);
    EXPECT_EQ(xhandler->micursor.fields()[0].width, 3);
    EXPECT_EQ(xhandler->micursor.fields()[1].width, 2);
    EXPECT_EQ(xhandler->micursor.records().at(0).at(0), AnyValue(QString("😀😀😀")));
}

} // namespace
} // namespace telvoran
