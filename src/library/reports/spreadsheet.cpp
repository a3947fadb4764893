/*
 * Lays a report out as a workbook, hands workbooks to the desktop's application through a
 * temporary file, and reads tab-delimited text back into a report. On the data sheet the texts
 * come first and each later position is counted from the last row they take: totals, heading,
 * records and footer. Pivot sheets get the same texts and are put before the data sheet. Reading
 * goes the other way: text is split into rows, the first two declare the fields, `xend` makes the
 * cursor, and the remaining rows fill it.
 */
#include "library/reports/spreadsheet.h"

#include "library/basics.h"
#include "library/code_pages.h"
#include "library/files.h"
#include "library/program.h"
#include "platform/values/text.h"

#include <QUuid>

#include <algorithm>

namespace telvoran {

namespace {

using Definition = Report::Definition;

const CellStyle titleStyle{.fontSize = 11, .bold = true};
const CellStyle commentStyle{.fontSize = 9};
const CellStyle cellCommentStyle{.fontSize = 9, .bold = true};
const CellStyle barStyle{.bold = true, .fill = Fill::Black};

/// Writes the texts above a table, each followed by an empty row. Returns the last row that they take.
int writeTexts(Sheet& sheet, const Definition& definition, int column, const QString& tableName = {})
{
    // The last row taken, 0 while nothing is written. A one-line header and a one-line title stand
    // in rows 1 and 3 and leave this at 4, counting the empty row after each.
    int row = 0;
    const auto writeBlock = [&](const QString& text, const CellStyle& style) {
        if (isBlank(text))
            return;
        for (const QString& line : linesOf(text))
            sheet.cells[{++row, column}] = {trimBlanks(line), style};
        ++row;
    };
    writeBlock(definition.header, {});
    writeBlock(definition.title, titleStyle);
    // Takes back the empty row after the title, so that the table's name stands directly under it:
    // title in row 3, name in row 4.
    row -= !isBlank(definition.title) && !isBlank(tableName) ? 1 : 0;
    writeBlock(tableName, {.bold = true, .italic = true});
    writeBlock(definition.comment, commentStyle);

    CellAddress address = definition.cellCommentAt;
    for (const QString& line : linesOf(definition.cellComment)) {
        sheet.cells[address] = {line, cellCommentStyle};
        // The comment stands at its own address, perhaps lower than the other texts, and the table
        // must start below it. Two lines from row 10 make the result at least 11.
        row = std::max(row, address.row++);
    }
    return row;
}

/// In value mode the last two fields give way to one column, which takes the first that is not empty.
struct ShownTable {
    // Works on a copy of the records, so that merging leaves the report's cursor as it is.
    // Headings come from the cursor, but presentation comes from the definition.
    explicit ShownTable(const Report& report)
        : rows(report.micursor().records()), presentation(report.definition().presentation)
    {
        for (const CursorField& field : report.micursor().fields())
            headings << field.name;
        if (report.definition().valueMode && headings.size() >= 2)
            mergeValues();
        // The two lists can differ in length, as when the cursor was filled without declaring its
        // fields, or after a merge. Every shown column needs an entry, because `writeColumn`
        // indexes by place.
        presentation.resize(headings.size());
    }

    void mergeValues()
    {
        headings = headings.first(headings.size() - 2) << "Valor";
        // The merged column may mix kinds of value, so totals and number formats are dropped for
        // all columns and only the freezing is kept.
        for (FieldPresentation& field : presentation)
            field = {.freezes = field.freezes};
        for (Cursor::Record& row : rows) {
            // The last value is used only when the one before it is empty; if both are empty the
            // result is an empty text. It must be read before `pop_back` removes it.
            if (AnyValue& first = row[row.size() - 2]; isEmptyValue(first))
                first = isEmptyValue(row.back()) ? QString() : row.back();
            row.pop_back();
            for (AnyValue& value : row)
                value = xtype(value) == TypeLetter::Text ? trimBlanks(textOf(value)) : value;
        }
    }

    QStringList headings;
    std::vector<Cursor::Record> rows;
    std::vector<FieldPresentation> presentation;
};

// Goes by the value and not by the declared type, so numbers and texts in one merged column are
// each aligned in their own way.
CellStyle styleFor(const AnyValue& value, const FieldPresentation& field, CellStyle style)
{
    const bool isNumber = xtype(value) == TypeLetter::Number;
    style.alignment = isNumber ? Alignment::Right : Alignment::Left;
    style.numberFormat = isNumber ? field.numberFormat : QString();
    return style;
}

void writeColumn(Sheet& sheet, const ShownTable& table, CellAddress heading, std::optional<int> totalsRow)
{
    // Sheet columns count from 1, the vectors from 0.
    const auto place = static_cast<std::size_t>(heading.column - 1);
    const FieldPresentation& field = table.presentation[place];

    CellStyle headingStyle = barStyle;
    headingStyle.topBorder = Border::Medium;
    headingStyle.bottomBorder = Border::Thin;
    sheet.cells[heading] = {table.headings[heading.column - 1], headingStyle};
    // Without records only the heading is written. The totals below rely on this, since they take
    // their style from the first value.
    if (table.rows.empty())
        return;

    std::vector<AnyValue> values;
    CellAddress last = heading;
    for (const Cursor::Record& row : table.rows) {
        values.push_back(row[place]);
        ++last.row;
        sheet.cells[last] = {row[place], styleFor(row[place], field, {})};
    }
    // `last` has now reached the last record, whose lower border closes the table.
    sheet.cells[last].style.bottomBorder = Border::Medium;
    if (!totalsRow)
        return;

    // The cell is made even for a field without a total, so that the bar runs across all columns.
    Cell& total =
        sheet.cells[{*totalsRow, heading.column}] = {std::monostate(), styleFor(values.front(), field, barStyle)};
    if (field.total) {
        const bool averages = field.total == Summary::Average;
        total.value = summarise(averages ? Summary::Average : Summary::Sum, values).value_or(0);
        // The cell holds the computed value as well as the formula. SUBTOTAL takes 1 for an
        // average and 9 for a sum, and leaves out rows that a filter hides. With the heading in
        // row 5 and three records it covers rows 6 to 8.
        total.formula =
            QString("=SUBTOTAL(%1,%2:%3)")
                .arg(averages ? "1" : "9", CellAddress{heading.row + 1, heading.column}.text(), last.text());
    }
}

Sheet dataSheet(const Report& report, const QString& name)
{
    const Definition& definition = report.definition();
    const ShownTable table(report);
    const auto columns = static_cast<int>(table.headings.size());
    Sheet sheet{name};

    const int above = writeTexts(sheet, definition, 1);
    // Totals above the heading need their own row and an empty one. With `above` at 4 and ten
    // records, they stand in row 5, the heading in 7 and the last record in 17. Totals under the
    // data give heading 5, last record 15, totals 16 and footer 18.
    const int headingRow = above + (definition.totals == TotalsPosition::AboveHeading ? 3 : 1);
    const int lastRow = headingRow + static_cast<int>(table.rows.size());
    std::optional<int> totalsRow;
    if (definition.totals != TotalsPosition::None && !definition.valueMode)
        totalsRow = definition.totals == TotalsPosition::AboveHeading ? above + 1 : lastRow + 1;

    for (int column = 1; column <= columns; ++column)
        writeColumn(sheet, table, {headingRow, column}, totalsRow);
    if (!isBlank(definition.footer))
        sheet.cells[{lastRow + (definition.totals == TotalsPosition::UnderData ? 3 : 1), 1}] = {definition.footer};

    // Only the first field that freezes counts. If it is the second field, two columns stay in
    // view and scrolling starts at column 3; if there is none, it starts at column 1 and just the
    // rows through the heading stay.
    const auto frozen = std::ranges::find_if(table.presentation, &FieldPresentation::freezes);
    const auto frozenColumns = frozen == table.presentation.end() ? 0 : frozen - table.presentation.begin() + 1;
    sheet.firstScrollingCell = {headingRow + 1, static_cast<int>(frozenColumns) + 1};
    // The fitted rows begin below the texts, so a long title does not count.
    sheet.firstFittedRow = above + 1;
    sheet.lastFittedRow = std::max(lastRow, totalsRow.value_or(0));
    // The range covers heading and records without the totals. It stays unset when there are no
    // records, which `workbookOf` uses as its test for pivot tables.
    if (!table.rows.empty())
        sheet.table = {{headingRow, 1}, {lastRow, columns}};
    return sheet;
}

/// From the last declared to the first, each new sheet going before the others.
void createPivotTables(Workbook& workbook, const Report& report, Operator& op)
{
    op.status("Creando tablas dinámicas...");
    const auto& tables = report.pivotTables();
    int done = 0;
    for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
        op.status("Creando tabla dinámica " + strx(++done, 2) + "/" + strx(tables.size(), 2));
        Sheet sheet{table->name};
        const int above = writeTexts(sheet, report.definition(), std::max(table->headerColumn, 1), table->name);
        sheet.lastGroupedRow = above - 1;
        // The pivot table reads the report's own cursor, so the merging of value mode does not
        // reach it.
        writePivotTable(*table, report.micursor(), sheet, above + 1);
        workbook.insert(workbook.begin(), std::move(sheet));
    }
}

/// Each gets a file of its own, since the application may still have the last one open.
void showWorkbook(Context& ctx, const Workbook& workbook)
{
    const QString path =
        getTempDir() + getprogramname() + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(12) + ".xlsx";
    const auto bytes = workbookBytes(workbook);
    const auto* made = std::get_if<QByteArray>(&bytes);
    // A failure to make the bytes and a failure to write them end in the same message, and the
    // file is opened only if neither occurred.
    const auto failure = made ? writeFileOrSayWhy(path, *made, IfTaken::Fail) : std::get<WriteFailure>(bytes);
    if (failure)
        ctx.op.errorBox("No se pudo escribir el archivo " + path + reasonText(*failure));
    else if (!ctx.host.open(path))
        ctx.op.messageBox("Imposible abrir aplicación Microsoft Excel", "ZOV", BoxIcon::Information);
}

/// Rows of cells between tabs. In double quotes a cell may hold tabs, line ends and doubled quotes.
QList<QStringList> delimitedRows(const QString& text)
{
    // Starting with one row of one empty cell keeps `rows.back().back()` valid from the first
    // character, and means that the result always has a first row, even for an empty text.
    QList<QStringList> rows{{QString()}};
    bool isQuoted = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar character = text[at];
        QString& cell = rows.back().back();
        // Adds one quote and steps over its twin. This must be tested before the single quote,
        // which would end the quoting: "a""b" is read as a"b.
        if (isQuoted && QStringView(text).sliced(at).startsWith(u"\"\""))
            cell += text[at++];
        else if (character == u'"' && (isQuoted || cell.isEmpty()))
            isQuoted = !isQuoted;
        else if (!isQuoted && character == u'\t')
            rows.back() << QString();
        else if (!isQuoted && character == u'\n')
            rows.append({QString()});
        else
            cell += character;
    }
    return rows;
}

// A number is tried before a date, and what is neither stays text as it was.
AnyValue typedCell(const QString& cell)
{
    if (const auto number = Decimal::parse(cell))
        return *number;
    if (const Date date = DateTime::fromText(cell).date; !date.isEmpty())
        return date;
    return cell;
}

/// Returns the places of the columns that have a heading.
std::vector<qsizetype> declareColumns(Report& report, const QStringList& headings, const QStringList& firstRecord)
{
    constexpr qsizetype mostColumns = 256;
    // Places in the sheet, not in the record: headings A, blank, C give 0 and 2, and the blank
    // column is skipped in every row.
    std::vector<qsizetype> places;
    for (qsizetype place = 0; place < std::min(headings.size(), mostColumns); ++place) {
        if (isBlank(headings[place]))
            continue;
        places.push_back(place);
        const QString name = xvalatt(headings[place]).left(10);
        // Gives an empty text when the second row is missing or shorter than the headings.
        const QString sample = firstRecord.value(place);
        if (const TypeLetter type = xtype(typedCell(sample)); type == TypeLetter::Number)
            report.xnewatt(name, type, 14, 4);
        else
            report.xnewatt(name, type, type == TypeLetter::Date ? 8 : std::max(static_cast<int>(sample.size()), 30));
    }
    return places;
}

} // namespace

Workbook workbookOf(const Report& report, const QString& sheetName, Operator& op)
{
    Workbook workbook{dataSheet(report, sheetName)};
    if (workbook.front().table && !report.pivotTables().empty())
        createPivotTables(workbook, report, op);
    return workbook;
}

void toExcel(Context& ctx, const Report& report, const QString& sheetName)
{
    ctx.op.status("Intentando abrir Microsoft Excel...");
    ctx.op.status("Enviando información a Microsoft Excel...");
    showWorkbook(ctx, workbookOf(report, sheetName, ctx.op));
    ctx.op.status({});
}

void SingleCells::xceldas(int row, int column, const AnyValue& value)
{
    // Skipping an empty date leaves whatever the cell already held; other empty values are
    // written.
    if (xtype(value) != TypeLetter::Date || !isEmptyValue(value))
        m_sheet.cells[{row, column}] = {value};
}

void SingleCells::xshow(Context& ctx) const
{
    showWorkbook(ctx, {m_sheet});
}

bool fromexcel(Report& report, const QString& file)
{
    constexpr qsizetype mostRows = 65536;
    const auto bytes = readFile(file);
    if (!bytes)
        return false;
    // Joining with a bare line feed gives `delimitedRows` the one line end it looks for, and keeps
    // line breaks inside quoted cells.
    const auto rows = delimitedRows(linesOf(fromWindows1252(*bytes)).join(u'\n'));

    // A file that cannot be read leaves the report untouched, but from here on the old definition
    // is gone, even if no heading is found. Clearing it also makes the field order match `places`.
    report.xbegin();
    const auto places = declareColumns(report, rows.front(), rows.value(1));
    if (places.empty())
        return false;
    report.xend();

    // At least one field is declared by now, so `xend` has made a cursor and this does not throw.
    Cursor& cursor = report.micursor();
    // The limit counts the heading row, which leaves room for 65535 records.
    for (const QStringList& row : rows.mid(1, mostRows - 1)) {
        Cursor::Record record;
        for (const qsizetype place : places) {
            // The number of values gathered so far is also the index of the field that comes next.
            const TypeLetter type = cursor.fields()[record.size()].type;
            // Cells of a text field skip `typedCell`, so a code such as 007 keeps its zeros. A row
            // that is too short gives empty texts.
            record.push_back(
                xcast(type == TypeLetter::Text ? AnyValue(row.value(place)) : typedCell(row.value(place)), type));
        }
        // Only columns with a heading are looked at. The empty row that a final line end produces
        // stops here too.
        if (std::ranges::all_of(record, isEmptyValue))
            break;
        cursor.xappe(record);
    }
    cursor.xgoTop();
    return true;
}

} // namespace telvoran
