/*
 * Turns sheets held in memory into the bytes of an .xlsx file by way of libxlsxwriter.
 * workbookBytes opens a file in a temporary folder, passes the sheets in order to one
 * WorkbookWriter, closes the library's workbook and reads the file back. For each sheet the writer
 * settles a name, lays out columns, rows and page breaks, and then writes the cells. Sheet names
 * and formats are kept for the whole workbook, since its sheets share them. spreadsheetNumber and
 * dateFormatOf decide what is written as a number and what counts as a date.
 */
#include "library/reports/workbook.h"

#include "library/reports/cursor.h"
#include "platform/os/files.h"
#include "platform/values/text.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>

namespace telvoran {

namespace {

constexpr double widestColumn = 80;
// The most characters that a spreadsheet cell holds. The library refuses a longer string, and one
// refused cell makes the whole workbook fail.
constexpr int longestText = 32767;

// The library counts from 0 and CellAddress from 1, so B4 is row 3, column 1.
lxw_row_t rowOf(CellAddress address)
{
    return static_cast<lxw_row_t>(address.row - 1);
}

lxw_col_t columnOf(CellAddress address)
{
    return static_cast<lxw_col_t>(address.column - 1);
}

/// A text as the workbook's XML can carry it, the same for every reader. XML has no place for U+FFFE,
/// U+FFFF, half of a character or a control other than a tab or a line end, and readers show DEL and the
/// controls from 0x80 to 0x9F as nothing or as boxes: each is a "?", where the writer's escape of a control
/// would show as its code in most readers. A line end, of CR and LF or of either, is the cell's own line
/// break, an LF.
QString carriedByXml(const QString& text)
{
    // Pairs of CR and LF go first: were single CRs replaced before them, a pair would come out as
    // two line breaks.
    QString carried = withoutHalves(text);
    carried.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const auto isRefused = [](QChar code) {
        return (code < u' ' && code != u'\t' && code != u'\n') || (code >= u'\u007f' && code <= u'\u009f')
               || code == u'\uFFFE' || code == u'\uFFFF';
    };
    std::replace_if(carried.begin(), carried.end(), isRefused, u'?');
    return carried;
}

/// Roughly, in characters, with room for a filter's button.
double widthOf(const Cell& cell)
{
    constexpr int margin = 4;
    const auto* number = std::get_if<Decimal>(&cell.value);
    // The zeros after the format's first point are the decimals shown: "#,##0.00" gives 2, and a
    // format without a point gives 0.
    const auto decimals = static_cast<int>(cell.style.numberFormat.section(u'.', 1).count(u'0'));
    const QString text = number ? number->toString(decimals) : textOf(cell.value);
    return std::min(static_cast<double>(characterCount(text)) * 1.15 + margin, widestColumn);
}

// Writes into a library workbook that it neither opens nor closes. One writer must serve all the
// sheets, as a second would not know the names already taken. The format pointers it keeps end
// with the workbook.
class WorkbookWriter {
public:
    explicit WorkbookWriter(lxw_workbook* file) : m_file(file) {}

    bool write(const Sheet& sheet)
    {
        // Settled first, because the range below puts this name in quotes: freeSheetName takes out
        // apostrophes, which would end the quotes early.
        const QString name = freeSheetName(sheet.name);
        lxw_worksheet* page = workbook_add_worksheet(m_file, name.toUtf8().constData());
        if (!page)
            return false;
        layOut(page, sheet);
        if (const auto& table = sheet.table) {
            const auto& [first, last] = *table;
            worksheet_autofilter(page, rowOf(first), columnOf(first), rowOf(last), columnOf(last));
            // Makes the references absolute: B4:D10 becomes $B$4:$D$10.
            const QString range =
                QString(first.text() + u':' + last.text()).replace(QRegularExpression("([A-Z]+)"), "$\\1$");
            workbook_define_name(m_file, "rango_tabla", QString("='" + name + "'!" + range).toUtf8().constData());
        }
        return std::ranges::all_of(sheet.cells, [&](const auto& placed) {
            return writeCell(page, placed.first, placed.second) == LXW_NO_ERROR;
        });
    }

private:
    QString freeSheetName(QString wanted)
    {
        constexpr int longest = 31;
        wanted =
            leftCodes(carriedByXml(wanted).replace(QRegularExpression(R"([\[\]:*?/\\'!])"), " ").simplified(), longest);
        QString name = wanted;
        // A name that is neither empty nor taken passes unchanged. Otherwise a second "Ventas"
        // becomes "Ventas 2", and a first sheet without a name "Hoja1". The cut to 27 characters
        // leaves room for a space and three digits within the 31.
        for (qsizetype number = m_names.size() + 1; name.isEmpty() || m_names.contains(name, Qt::CaseInsensitive);
             ++number)
            name = (wanted.isEmpty() ? "Hoja" : leftCodes(wanted, longest - 4) + u' ') + QString::number(number);
        m_names << name;
        return name;
    }

    static void layOut(lxw_worksheet* page, const Sheet& sheet)
    {
        std::map<int, double> widths;
        for (const auto& [address, cell] : sheet.cells) {
            // Cells outside the fitted rows do not stretch a column. The first cell compares with
            // 0, which the map gives a new entry.
            if (address.row >= sheet.firstFittedRow && address.row <= sheet.lastFittedRow)
                widths[address.column] = std::max(widths[address.column], widthOf(cell));
        }
        for (const auto& [column, width] : widths) {
            lxw_row_col_options options{.hidden = sheet.hiddenColumns.contains(column)};
            worksheet_set_column_opt(page, columnOf({1, column}), columnOf({1, column}), width, nullptr, &options);
        }
        for (int row = 1; row <= sheet.lastGroupedRow; ++row) {
            lxw_row_col_options options{.level = 1};
            worksheet_set_row_opt(page, rowOf({row}), LXW_DEF_ROW_HEIGHT, nullptr, &options);
        }
        // The zero-based address equals the number of rows and columns to freeze: C5 keeps 4 rows
        // and 2 columns in view. The default, A1, has none to keep.
        if (sheet.firstScrollingCell != CellAddress{})
            worksheet_freeze_panes(page, rowOf(sheet.firstScrollingCell), columnOf(sheet.firstScrollingCell));

        // The library breaks before each zero-based row and reads the list up to a 0: pages that
        // begin at rows 21 and 41 give 20, 40, 0. Without the 0 it would read past the vector.
        std::vector<lxw_row_t> breaks;
        for (const int row : sheet.pageStarts)
            breaks.push_back(rowOf({row}));
        breaks.push_back(0);
        worksheet_set_h_pagebreaks(page, breaks.data());
    }

    // The order of the cases matters: a formula goes before its own result, and a date is a number
    // unless it is too early to count. Null and empty dates fall through to a blank, which still
    // carries the cell's borders and fill.
    lxw_error writeCell(lxw_worksheet* page, CellAddress address, const Cell& cell)
    {
        CellStyle style = cell.style;
        // Without a date format a date would show as a bare count of days. It is filled in before
        // formatOf looks the style up, so dates and plain numbers do not share a format.
        if (style.numberFormat.isEmpty())
            style.numberFormat = dateFormatOf(xtype(cell.value));
        lxw_format* format = formatOf(style);
        const auto row = rowOf(address);
        const auto column = columnOf(address);
        const auto number = spreadsheetNumber(cell.value);

        if (!cell.formula.isEmpty())
            return worksheet_write_formula_num(page, row, column, cell.formula.toUtf8().constData(), format,
                                               number.value_or(0));
        if (number)
            return worksheet_write_number(page, row, column, *number, format);
        if (const auto* text = std::get_if<QString>(&cell.value))
            return worksheet_write_string(page, row, column,
                                          carriedByXml(leftCodes(*text, longestText)).toUtf8().constData(), format);
        // A date before the first that a spreadsheet counts.
        if (!dateFormatOf(xtype(cell.value)).isEmpty() && !isEmptyValue(cell.value))
            return worksheet_write_string(page, row, column, plainText(cell.value, {}).toUtf8().constData(), format);
        if (const auto* logical = std::get_if<bool>(&cell.value))
            return worksheet_write_boolean(page, row, column, *logical, format);
        return worksheet_write_blank(page, row, column, format);
    }

    lxw_format* formatOf(const CellStyle& style)
    {
        const auto known = std::ranges::find(m_formats, style, &Formats::value_type::first);
        if (known != m_formats.end())
            return known->second;

        // Indexed by the enumerators' values, so the entries must keep the order of Alignment and
        // Border.
        constexpr uint8_t alignments[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT};
        constexpr uint8_t borders[] = {LXW_BORDER_NONE, LXW_BORDER_THIN, LXW_BORDER_MEDIUM};
        constexpr lxw_color_t lightGrey = 0xE0E0E0;
        lxw_format* format = workbook_add_format(m_file);
        format_set_font_name(format, "Arial");
        format_set_font_size(format, style.fontSize);
        if (style.bold)
            format_set_bold(format);
        if (style.italic)
            format_set_italic(format);
        if (style.fill != Fill::None)
            format_set_bg_color(format, style.fill == Fill::Black ? lxw_color_t{LXW_COLOR_BLACK} : lightGrey);
        if (style.fill == Fill::Black)
            format_set_font_color(format, LXW_COLOR_WHITE);
        if (!style.numberFormat.isEmpty())
            format_set_num_format(format, style.numberFormat.toUtf8().constData());
        format_set_align(format, alignments[static_cast<int>(style.alignment)]);
        format_set_top(format, borders[static_cast<int>(style.topBorder)]);
        format_set_bottom(format, borders[static_cast<int>(style.bottomBorder)]);
        return m_formats.emplace_back(style, format).second;
    }

    using Formats = std::vector<std::pair<CellStyle, lxw_format*>>;

    lxw_workbook* m_file;
    Formats m_formats;
    QStringList m_names;
};

} // namespace

QString CellAddress::text() const
{
    QString letters;
    // The letters are digits of a base 26 without a zero, hence the rest - 1: 28 gives B, then 1
    // gives A, so AB; 26 gives Z and ends.
    for (int rest = column; rest > 0; rest = (rest - 1) / 26)
        letters.prepend(QChar(u'A' + (rest - 1) % 26));
    return letters + QString::number(row);
}

std::variant<QByteArray, WriteFailure> workbookBytes(const Workbook& workbook)
{
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        return lastWriteFailure();
    const QString path = scratch.filePath("workbook.xlsx");
    lxw_workbook* file = workbook_new(path.toUtf8().constData());
    if (!file)
        return WriteFailure::Other;
    WorkbookWriter writer(file);
    // A refused sheet stops the writing, yet the workbook is still closed below, since closing is
    // also what frees it.
    const bool written = std::ranges::all_of(workbook, [&writer](const Sheet& sheet) { return writer.write(sheet); });
    // The library writes its parts and the file itself as it closes, and says only that it failed: the system's
    // reason, such as a full disk, is that of its last write.
    if (workbook_close(file) != LXW_NO_ERROR)
        return lastWriteFailure();
    auto bytes = written ? readFile(path) : std::nullopt;
    if (!bytes)
        return WriteFailure::Other;
    return std::move(*bytes);
}

std::optional<double> spreadsheetNumber(const AnyValue& value)
{
    if (const auto* number = std::get_if<Decimal>(&value))
        return number->toDouble();
    if (dateFormatOf(xtype(value)).isEmpty() || isEmptyValue(value))
        return std::nullopt;
    // Day 1 is 01/01/1900, and day 60 a 29/02/1900 that the spreadsheets count though it never was.
    // Before day 1 there are no dates.
    const auto instant = std::get<DateTime>(xcast(value, TypeLetter::DateTime));
    const Date firstDay(1900, 1, 1);
    if (instant.date < firstDay)
        return std::nullopt;
    // Two starting days make room for day 60: 28/02/1900 is 59 days after 31/12/1899, and
    // 01/03/1900 is 61 after 30/12/1899. The time is the fraction, so noon on 01/01/1900 is 1.5.
    const Date dayZero = instant.date < Date(1900, 3, 1) ? Date(1899, 12, 31) : Date(1899, 12, 30);
    return std::chrono::duration<double, std::chrono::days::period>(instant - DateTime{dayZero}).count();
}

// The empty answer is also how spreadsheetNumber and writeCell tell that a value is no date, so a
// type given a format here is cast to a date-time there.
QString dateFormatOf(TypeLetter type)
{
    return type == TypeLetter::Date ? "dd/mm/yyyy" : type == TypeLetter::DateTime ? "dd/mm/yyyy hh:mm:ss" : "";
}

} // namespace telvoran
