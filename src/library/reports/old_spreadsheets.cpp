/*
 * Turns a cursor into the bytes of an Excel 2, Excel 5, WKS or WK1 file, built in memory as a run
 * of binary records. The entry points at the end first check that the cursor fits the format, and
 * give nothing if it does not. The cells come from one shared walk, `forEachCell`, which hands
 * labels and numbers to two callbacks that the format supplies. Excel 5 needs more: the workbook's
 * globals and its one sheet are joined into a stream, which is then wrapped in a container of
 * sectors. Field names take row 0, so records start at row 1, and row limits and dimensions count
 * that extra row.
 */
#include "library/reports/old_spreadsheets.h"

#include "library/code_pages.h"
#include "library/little_endian.h"
#include "library/reports/workbook.h"
#include "platform/values/text.h"

#include <algorithm>

namespace telvoran {

namespace {

using Body = LittleEndian;

// Also keeps a column's number, 0 to 255, within the single byte that the width record of Excel 2
// gives it.
constexpr int mostColumns = 256;

// The strict comparison of records leaves a row for the field names: with a limit of 2048, 2047
// records fit and 2048 do not.
bool fitsIn(const Cursor& cursor, int mostRows)
{
    return std::ssize(cursor.storedRecords()) < mostRows && std::ssize(cursor.fields()) <= mostColumns;
}

// In characters: the wider of the data and the field's name, plus 2, and at most 72. A field 10
// wide named "AB" gives 12, and one 100 wide gives 72. The cap keeps the width within the one byte
// of a Lotus record and, times 256, within the two bytes of an Excel one.
int columnWidth(const CursorField& field)
{
    return std::min(std::max(plainWidth(field), static_cast<int>(characterCount(field.name))) + 2, 72);
}

/// Hands over the cells that are not empty. Rows and columns count from 0. A text is cut to the
/// longest label of its format once it is in the format's code page, where each character is a byte.
template <typename WriteLabel, typename WriteNumber>
void forEachCell(const Cursor& cursor, WriteLabel writeLabel, WriteNumber writeNumber)
{
    const auto& fields = cursor.fields();
    for (int column = 0; column < std::ssize(fields); ++column)
        writeLabel(0, column, fields[column].name);
    int row = 0;
    for (const Cursor::Record& record : cursor.records()) {
        // Counted up before its use, so the first record lands on row 1, below the names.
        ++row;
        for (int column = 0; column < std::ssize(fields); ++column) {
            // The number is tried first, so a value becomes a label only when it has none. A value
            // with neither writes nothing, and its cell stays empty.
            if (const auto number = spreadsheetNumber(record[column]))
                writeNumber(row, column, *number);
            else if (const QString text = plainText(record[column], fields[column]); !text.isEmpty())
                writeLabel(row, column, text);
        }
    }
}

namespace lotus {

enum Record { Begin = 0x00, End = 0x01, Range = 0x06, ColumnWidth = 0x08, Number = 0x0E, Label = 0x0F };

/// A label holds 240 characters, its alignment prefix among them.
constexpr int longestLabel = 239;
constexpr int defaultFormat = 0xFF;
constexpr int dayMonthYearFormat = 0xF2;
// Two decimals give 0x82. The caller caps the decimals at 15, so the sum never goes past 0x8F.
constexpr int fixedFormat = 0x80; // plus the decimals

// Both releases share this layout, and differ only in the revision and the row limit that the
// caller passes.
std::optional<QByteArray> worksheet(const Cursor& cursor, int revision, int mostRows)
{
    if (!fitsIn(cursor, mostRows))
        return std::nullopt;
    const auto& fields = cursor.fields();

    Body file;
    file.record(Begin, Body().u16(revision));
    // The corner is the last column and row themselves, not one past them as in the Excel records:
    // 3 fields and 10 records give 2 and 10, since the names hold row 0.
    file.record(Range, Body().u16(0).u16(0).u16(std::ssize(fields) - 1).u16(std::ssize(cursor.storedRecords())));
    for (int column = 0; column < std::ssize(fields); ++column)
        file.record(ColumnWidth, Body().u16(column).u8(columnWidth(fields[column])));
    forEachCell(
        cursor,
        [&](int row, int column, const QString& text) {
            // The apostrophe is the alignment prefix. The cut applies to the converted text alone,
            // so prefix and text together reach 240 bytes at most, before the closing zero. Lotus
            // puts the column before the row, Excel the row before the column.
            file.record(
                Label,
                Body().u8(defaultFormat).u16(column).u16(row).raw('\'' + toDos850(text).left(longestLabel)).u8(0));
        },
        [&](int row, int column, double number) {
            const CursorField& field = fields[column];
            // A number from a field of another type is a date to be shown as one, so only number
            // fields take their decimals from the cursor.
            const int format =
                field.type == TypeLetter::Number ? fixedFormat + std::min(field.decimals, 15) : dayMonthYearFormat;
            file.record(Number, Body().u8(format).u16(column).u16(row).f64(number));
        });
    return file.record(End).bytes();
}

} // namespace lotus

namespace excel {

// A name that ends in 2 or 5 belongs to that version alone. `End`, `Font` and `CodePage` serve
// both, and the other names without a digit are written only for Excel 5.
enum Record {
    Dimensions2 = 0x00,
    Number2 = 0x03,
    Label2 = 0x04,
    Begin2 = 0x09,
    End = 0x0A,
    Format2 = 0x1E,
    ColumnWidth2 = 0x24,
    Font = 0x31,
    Window = 0x3D,
    CodePage = 0x42,
    CellFormat2 = 0x43,
    ColumnWidth5 = 0x7D,
    SheetEntry = 0x85,
    CellFormat5 = 0xE0,
    Dimensions5 = 0x200,
    Number5 = 0x203,
    Label5 = 0x204,
    SheetWindow = 0x23E,
    Style = 0x293,
    Format5 = 0x41E,
    Begin5 = 0x809,
};

constexpr int mostRows = 16384;
/// What a cell holds in both versions, though a label of Excel 5 counts its length in two bytes.
constexpr int longestLabel = 255;
// Has to agree with `label`, which converts the texts to this code page.
constexpr int windowsCodePage = 1252;
// In twentieths of a point.
constexpr int tenPoints = 200;
constexpr int worksheetKind = 0x10;

/// The number formats that a cursor needs, "General" first, and the one of each column.
struct Formats {
    explicit Formats(const Cursor& cursor)
    {
        for (const CursorField& field : cursor.fields()) {
            // A zero written with the field's decimals doubles as its number format, so that 2
            // decimals give "0.00".
            const QString text =
                field.type == TypeLetter::Number ? Decimal().toString(field.decimals) : dateFormatOf(field.type);
            if (!text.isEmpty() && !texts.contains(text))
                texts << text;
            // A field without a format of its own is not in the list, where `indexOf` gives -1;
            // that becomes 0, the place of "General".
            ofColumn.push_back(static_cast<int>(std::max<qsizetype>(texts.indexOf(text), 0)));
        }
    }

    QStringList texts{"General"};
    std::vector<int> ofColumn;
};

// Cut after the conversion, so that the limit counts bytes.
QByteArray label(const QString& text)
{
    return toWindows1252(text).left(longestLabel);
}

// The length goes into one byte, which holds it because `label` stops at 255.
QByteArray counted(const QString& text)
{
    const QByteArray bytes = label(text);
    return static_cast<char>(bytes.size()) + bytes;
}

/// The styles come first, and then a cell format for each number format.
constexpr int styleCount = 15;

// Cells name their format by its position among those that `globals5` writes, so both functions
// must be given the same `Formats`.
QByteArray sheet5(const Cursor& cursor, const Formats& formats)
{
    const auto& fields = cursor.fields();
    Body sheet;
    sheet.record(Begin5, Body().u16(0x0500).u16(worksheetKind).u16(0x096C).u16(1993));
    // Widths are in 256ths of a character: 12 characters give 3072. The column's format is the
    // first one after the styles, "General".
    for (int column = 0; column < std::ssize(fields); ++column)
        sheet.record(ColumnWidth5,
                     Body().u16(column).u16(column).u16(256LL * columnWidth(fields[column])).u16(styleCount).zeros(4));
    // These bounds are one past the last row and column: 10 records give 11, the row of names
    // included.
    sheet.record(Dimensions5,
                 Body().u16(0).u16(std::ssize(cursor.storedRecords()) + 1).u16(0).u16(std::ssize(fields)).u16(0));
    forEachCell(
        cursor,
        [&](int row, int column, const QString& text) {
            const QByteArray bytes = label(text);
            sheet.record(Label5, Body().u16(row).u16(column).u16(styleCount).u16(bytes.size()).raw(bytes));
        },
        [&](int row, int column, double number) {
            // The styles take the first 15 positions, so a column whose number format is at place
            // 2 of the list uses cell format 17.
            sheet.record(Number5, Body().u16(row).u16(column).u16(styleCount + formats.ofColumn[column]).f64(number));
        });
    constexpr int usualView = 0x06B6;
    return sheet.record(SheetWindow, Body().u16(usualView).zeros(8)).record(End).bytes();
}

QByteArray globals5(const Formats& formats)
{
    constexpr int workbookKind = 0x05;
    constexpr int firstOwnFormat = 164;
    constexpr int automaticColour = 0x7FFF;
    constexpr int normalWeight = 400;
    const auto cellFormat = [](int numberFormat, bool isStyle) {
        return Body()
            .u16(0)
            .u16(numberFormat)
            .u16(isStyle ? 0xFFF5 : 0x0001)
            .u8(0x20)
            .u8(isStyle ? 0 : 0x04)
            .u32(0x20C0)
            .u32(0);
    };

    Body book;
    book.record(Begin5, Body().u16(0x0500).u16(workbookKind).u16(0x096C).u16(1993));
    book.record(CodePage, Body().u16(windowsCodePage));
    book.record(Window, Body().u16(0).u16(0).u16(16000).u16(9000).u16(0x38).u16(0).u16(0).u16(1).u16(600));
    for (int font = 0; font < 5; ++font)
        book.record(Font,
                    Body().u16(tenPoints).u16(0).u16(automaticColour).u16(normalWeight).zeros(6).raw(counted("Arial")));
    // "General" at place 0 is number 0 and needs no record. The first of the others gets 165, and
    // the cell formats below must refer to it by that same number.
    for (int format = 1; format < formats.texts.size(); ++format)
        book.record(Format5, Body().u16(firstOwnFormat + format).raw(counted(formats.texts[format])));
    for (int style = 0; style < styleCount; ++style)
        book.record(CellFormat5, cellFormat(0, true));
    // One for each text and in the same order, which is what lets a cell find its format as
    // `styleCount` plus the place in the list.
    for (int format = 0; format < formats.texts.size(); ++format)
        book.record(CellFormat5, cellFormat(format == 0 ? 0 : firstOwnFormat + format, false));
    book.record(Style, Body().u16(0x8000).u8(0).u8(0xFF));

    // The entry tells where the sheet starts in the stream, and that is after the entry itself.
    const auto ending = [](qsizetype sheetStart) {
        return Body().record(SheetEntry, Body().u32(sheetStart).u16(0).raw(counted("Hoja1"))).record(End).bytes();
    };
    // The offset has a fixed width, so an ending built with 0 has the final length and serves to
    // measure it. A book of 1000 bytes with an ending of 30 puts the sheet at 1030.
    return book.bytes() + ending(book.size() + ending(0).size());
}

} // namespace excel

/// The container of an Excel 5 workbook: a header, the one stream "Book", a directory, the table that
/// chains their sectors, and, for a table longer than the header lists, the sectors that list the rest.
namespace compound {

constexpr qsizetype sectorSize = 512;
// A link takes four bytes, so a sector holds 128 of them.
constexpr qsizetype linksPerSector = sectorSize / 4;
constexpr qsizetype tableSectorsInHeader = 109;
/// Each further list of table sectors ends with the place of the next one.
constexpr qsizetype tableSectorsPerList = linksPerSector - 1;
/// A smaller stream would have to lie in short sectors.
constexpr qsizetype smallestStream = 4096;
// These marks stand where the place of a sector would. Being negative, they cannot be mistaken for
// one.
constexpr int none = -1;
constexpr int endOfChain = -2;
constexpr int tableSector = -3;
constexpr int listSector = -4;

// An entry takes 128 bytes, of which the name has 64, so four of them fill a sector. The padding
// does not shorten a name, so it must stay below 32 letters.
QByteArray directoryEntry(const QString& name, int type, int child, int firstSector, qsizetype size)
{
    Body entry;
    for (const QChar letter : name.leftJustified(32, u'\0'))
        entry.u16(letter.unicode());
    // The name's length is in bytes and counts its closing zero: "Book" gives 10, an unused entry
    // 0.
    entry.u16(name.isEmpty() ? 0 : 2 * (name.size() + 1)).u8(type).u8(1).u32(none).u32(none).u32(child);
    return entry.zeros(36).u32(firstSector).u32(size).u32(0).bytes();
}

/// The stream's sectors, then the directory's one, the table's and the lists'.
struct Layout {
    explicit Layout(qsizetype streamSectors) : stream(streamSectors)
    {
        // The table needs a link for its own sectors too, so its size depends on itself and grows
        // until it suffices. A stream of 127 sectors with its directory fills one table sector
        // exactly, but the table's own link makes 129, so it takes two.
        while (tableSectors * linksPerSector < stream + 1 + tableSectors + listSectors) {
            ++tableSectors;
            const qsizetype beyondHeader = std::max<qsizetype>(tableSectors - tableSectorsInHeader, 0);
            // Rounded up: 110 table sectors need one list, and 237 need two.
            listSectors = (beyondHeader + tableSectorsPerList - 1) / tableSectorsPerList;
        }
    }

    // Places count from the sector after the header, so place n starts at byte 512 × (n + 1) of
    // the file.
    qsizetype directory() const { return stream; }
    qsizetype firstTable() const { return stream + 1; }
    qsizetype firstList() const { return firstTable() + tableSectors; }
    qsizetype all() const { return firstList() + listSectors; }

    qsizetype stream;
    qsizetype tableSectors = 0;
    qsizetype listSectors = 0;
};

/// Sector places are signed 32-bit numbers, which is what limits the container.
constexpr qsizetype mostSectors = 0x7FFF'FFF0;

std::optional<QByteArray> file(const QByteArray& content)
{
    // Rounded up to whole sectors, and at least eight: 100 bytes take 8 sectors, 5000 take 10.
    const Layout layout((std::max(content.size(), smallestStream) + sectorSize - 1) / sectorSize);
    if (layout.all() > mostSectors)
        return std::nullopt;
    // Slots past the end of the table are marked as unused, so the header and the lists keep their
    // full length.
    const auto tableSectorAt = [&](qsizetype place) {
        return place < layout.tableSectors ? static_cast<int>(layout.firstTable() + place) : none;
    };

    Body out;
    // The header must come to exactly one sector, or the sectors after it would be out of place:
    // 76 bytes up to the list of table sectors, then 109 places of four bytes.
    out.raw(QByteArray::fromHex("D0CF11E0A1B11AE1")).zeros(16).u16(0x3E).u16(3).u16(0xFFFE).u16(9).u16(6).zeros(10);
    out.u32(layout.tableSectors).u32(layout.directory()).u32(0).u32(smallestStream).u32(endOfChain).u32(0);
    out.u32(layout.listSectors > 0 ? layout.firstList() : endOfChain).u32(layout.listSectors);
    for (qsizetype place = 0; place < tableSectorsInHeader; ++place)
        out.u32(tableSectorAt(place));

    // The directory gives this padded length as the stream's size, so the zeros after the last
    // record belong to the stream.
    out.raw(content.leftJustified(layout.stream * sectorSize, '\0'));
    // The root's child is 1, the place of "Book" in the directory. The root has no sectors of its
    // own, because no stream here is short.
    out.raw(directoryEntry("Root Entry", 5, 1, endOfChain, 0))
        .raw(directoryEntry("Book", 2, none, 0, layout.stream * sectorSize));
    // Two unused entries fill up the directory's sector.
    out.raw(directoryEntry({}, 0, none, 0, 0).repeated(2));

    // Runs to the end of the last table sector, past the last sector in use. For a stream of 8
    // sectors the links are 1 to 7 and an end, an end for the directory at 8, the table's mark at
    // 9, and unused ones from 10 to 127.
    for (qsizetype sector = 0; sector < layout.tableSectors * linksPerSector; ++sector) {
        if (sector < layout.stream)
            out.u32(sector + 1 < layout.stream ? sector + 1 : endOfChain);
        else if (sector == layout.directory())
            out.u32(endOfChain);
        else if (sector < layout.firstList())
            out.u32(tableSector);
        else
            out.u32(sector < layout.all() ? listSector : none);
    }
    for (qsizetype list = 0; list < layout.listSectors; ++list) {
        // The lists go on where the header stops: the first starts at table sector 109, the second
        // at 236.
        const qsizetype first = tableSectorsInHeader + list * tableSectorsPerList;
        for (qsizetype place = first; place < first + tableSectorsPerList; ++place)
            out.u32(tableSectorAt(place));
        out.u32(list + 1 < layout.listSectors ? layout.firstList() + list + 1 : endOfChain);
    }
    return out.bytes();
}

} // namespace compound

} // namespace

std::optional<QByteArray> excel2Bytes(const Cursor& cursor)
{
    using namespace excel;
    if (!fitsIn(cursor, mostRows))
        return std::nullopt;
    const auto& fields = cursor.fields();
    const Formats formats(cursor);

    Body file;
    file.record(Begin2, Body().u16(2).u16(worksheetKind)).record(CodePage, Body().u16(windowsCodePage));
    file.record(Font, Body().u16(tenPoints).u16(0).raw(counted("Arial")));
    // "General" is written out here too, so that a format's position in the file is its place in
    // the list.
    for (const QString& text : formats.texts)
        file.record(Format2, Body().raw(counted(text)));
    for (int format = 0; format < formats.texts.size(); ++format)
        file.record(CellFormat2, Body().u16(0).u8(format).u8(0));
    for (int column = 0; column < std::ssize(fields); ++column)
        file.record(ColumnWidth2, Body().u8(column).u8(column).u16(256LL * columnWidth(fields[column])));
    file.record(Dimensions2, Body().u16(0).u16(std::ssize(cursor.storedRecords()) + 1).u16(0).u16(std::ssize(fields)));
    forEachCell(
        cursor,
        [&](int row, int column, const QString& text) {
            // The three zero bytes stand where a number has its format, so a label takes format 0,
            // "General".
            file.record(Label2, Body().u16(row).u16(column).zeros(3).raw(counted(text)));
        },
        [&](int row, int column, double number) {
            const int format = formats.ofColumn[column];
            // One number serves for both the cell format and the number format, because the two
            // lists above run in step.
            file.record(Number2, Body().u16(row).u16(column).u8(format).u8(format).u8(0).f64(number));
        });
    return file.record(End).bytes();
}

std::optional<QByteArray> excel5Bytes(const Cursor& cursor)
{
    if (!fitsIn(cursor, excel::mostRows))
        return std::nullopt;
    const excel::Formats formats(cursor);
    // Nothing may come between the two parts: `globals5` has already written its own length as the
    // start of the sheet.
    return compound::file(excel::globals5(formats) + excel::sheet5(cursor, formats));
}

std::optional<QByteArray> lotus1Bytes(const Cursor& cursor)
{
    return lotus::worksheet(cursor, 0x0404, 2048);
}

std::optional<QByteArray> lotus2Bytes(const Cursor& cursor)
{
    return lotus::worksheet(cursor, 0x0406, 8192);
}

} // namespace telvoran
