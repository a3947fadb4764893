/*
 * Lays out a pivot table in a sheet from the records of a cursor. The methods of `PivotTable` only
 * gather fields and looks; the work is done when `writePivotTable` runs a `PivotWriter`. The row
 * fields and the column fields are each turned into a list of lines that hold the places of their
 * records, and a cell summarises the records that its row and its column share. Page fields are
 * written first, then headings, then rows, and each step gives the row where the next one starts.
 */
#include "library/reports/pivot_table.h"

#include "platform/values/text.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace telvoran {

namespace {

using Look = PivotTable::Look;
/// Places of records, in ascending order.
using Selection = std::vector<std::size_t>;

// Looks are stored and sought under this key, so that a field's name matches whatever its case.
QString keyOf(const QString& field)
{
    return trimBlanks(field).toUpper();
}

// A field without a look gets the default one, and the table is not changed.
Look lookOf(const PivotTable& table, const QString& field)
{
    const auto found = table.looks.find(keyOf(field));
    return found == table.looks.end() ? Look{} : found->second;
}

/// A field of the table that the cursor has.
struct PlacedField : PivotTable::Field {
    std::size_t place = 0;
    Look look;

    [[nodiscard]] QString caption() const
    {
        // Indexed by the value of `Summary`, so the order must stay that of the enumeration.
        constexpr const char* summaries[] = {"Suma de ", "Promedio de ", "Cuenta de ", "Máx. de ", "Mín. de "};
        // A caption that was set replaces the whole text, the name of the summary included.
        if (!look.caption.isEmpty())
            return look.caption;
        return (orientation == PivotOrientation::Data ? summaries[static_cast<int>(summary)] : "") + keyOf(name);
    }

    [[nodiscard]] AnyValue label(const AnyValue& item) const
    {
        const auto renamed = look.itemCaptions.find(textOf(item));
        if (renamed != look.itemCaptions.end())
            return renamed->second;
        // An empty number is shown as it is; an empty value of another type gets a text, so that
        // its line has a visible heading.
        return isEmptyValue(item) && xtype(item) != TypeLetter::Number ? AnyValue(QString("(en blanco)")) : item;
    }
};

using PlacedFields = std::vector<PlacedField>;

/// A row or a column of the table.
struct Line {
    /// By level; a level whose item goes on from the line before has none.
    std::map<std::size_t, AnyValue> labels;
    // Must stay ascending, as `writeRow` intersects a row's records with a column's. A total has
    // the records of the lines that it sums up.
    Selection records;
    bool isTotal = false;
    bool blankAfter = false;
    bool breakAfter = false;
};

class PivotWriter {
public:
    PivotWriter(const PivotTable& table, const Cursor& cursor, Sheet& sheet)
        : m_table(table), m_cursor(cursor), m_records(cursor.records()), m_sheet(sheet),
          m_rowFields(fieldsIn(PivotOrientation::Row)), m_columnFields(fieldsIn(PivotOrientation::Column)),
          m_pageFields(fieldsIn(PivotOrientation::Page)), m_dataFields(fieldsIn(PivotOrientation::Data)),
          m_firstDataColumn(std::max(static_cast<int>(m_rowFields.size()), 1) + 1)
    {}

    void write(int row)
    {
        const auto wants = [this](GrandTotals one) {
            return m_table.totals == one || m_table.totals == GrandTotals::Both;
        };
        // The totals of rows stand in a column of their own, so they belong to the column axis,
        // and those of columns to the row axis.
        const auto columns = axis(m_columnFields, wants(GrandTotals::OfRows));

        row = writePageFields(row);
        m_sheet.firstFittedRow = row;
        row = writeHeadings(row, columns);
        // Only the last `autofitRows` rows of the headings count for the fitted widths, but never
        // a row above the headings. If the headings are rows 5 to 7 and `autofitRows` is 1,
        // fitting starts at row 7.
        m_sheet.firstFittedRow = std::max(m_sheet.firstFittedRow, row - m_table.autofitRows);
        // Unless the table decides it, the headings are frozen only with up to three row fields.
        if (m_table.freeze.value_or(m_rowFields.size() <= 3))
            m_sheet.firstScrollingCell = {row, m_firstDataColumn};
        for (const Line& line : axis(m_rowFields, wants(GrandTotals::OfColumns)))
            row = writeRow(row, line, columns);
    }

private:
    // A field that the cursor lacks is left out without notice. The others keep the order in which
    // they were added, which is the order of their nesting.
    [[nodiscard]] PlacedFields fieldsIn(PivotOrientation orientation) const
    {
        PlacedFields placed;
        for (const PivotTable::Field& field : m_table.fields) {
            if (const auto place = m_cursor.placeOf(field.name); place && field.orientation == orientation)
                placed.push_back({field, *place, lookOf(m_table, field.name)});
        }
        return placed;
    }

    // Starts with the places of all the records and strikes out those with a hidden item in a row,
    // column or page field. Erasing keeps the rest in ascending order.
    [[nodiscard]] Selection visibleRecords() const
    {
        Selection visible(m_records.size());
        std::iota(visible.begin(), visible.end(), 0);
        for (const PlacedFields* fields : {&m_rowFields, &m_columnFields, &m_pageFields}) {
            for (const PlacedField& field : *fields) {
                std::erase_if(visible, [&](std::size_t record) {
                    return field.look.hiddenItems.contains(textOf(m_records[record][field.place]));
                });
            }
        }
        return visible;
    }

    // Without fields `addLines` gives a single line with all the visible records, so the table
    // still has a row or column for its data. A grand total would only repeat that line and is
    // left out.
    [[nodiscard]] std::vector<Line> axis(const PlacedFields& fields, bool withGrandTotal) const
    {
        const Selection visible = visibleRecords();
        std::vector<Line> lines;
        addLines(lines, fields, 0, visible);
        if (withGrandTotal && !fields.empty())
            lines.push_back({.labels = {{0, QString("Total general")}}, .records = visible, .isTotal = true});
        return lines;
    }

    // Splits the records by the items of one field and calls itself for the next field within each
    // item; past the last field, what is left is one line. Two regions with three months each give
    // 6 lines, and 2 more if the region has subtotals.
    void addLines(std::vector<Line>& lines, const PlacedFields& fields, std::size_t level,
                  const Selection& records) const
    {
        if (level == fields.size()) {
            lines.push_back({.records = records});
            return;
        }
        const PlacedField& field = fields[level];
        const auto comesFirst = [this, &field](const AnyValue& a, const AnyValue& b) {
            const std::weak_ordering order = itemOrder(a, b);
            return field.order == SortOrder::Ascending ? order < 0 : order > 0;
        };
        // Items that neither come before nor after each other share an entry, so this order also
        // decides what counts as the same item.
        std::map<AnyValue, Selection, decltype(comesFirst)> items(comesFirst);
        for (const std::size_t record : records)
            items[m_records[record][field.place]].push_back(record);

        for (const auto& [item, ofItem] : items) {
            // An index and not a reference, because the nested calls append to `lines` and may
            // move its elements.
            const std::size_t first = lines.size();
            addLines(lines, fields, level + 1, ofItem);
            // Only the first line of an item carries its label. The inner levels have already put
            // theirs on that same line.
            lines[first].labels[level] = field.label(item);
            // The innermost field gets no subtotal, since each of its items is just one line.
            if (field.withSubtotal && level + 1 < fields.size())
                lines.push_back({{{level, QString("Total " + textOf(field.label(item)))}}, ofItem, true});
            // The last line is the subtotal where there is one, so the gap or page break comes
            // after it. An inner level may have set the same flag, which must not be cleared.
            lines.back().blankAfter |= field.look.blankLine;
            lines.back().breakAfter |= field.pageBreak;
        }
    }

    /// Texts as a Spanish reader orders them, whatever their case and accents, with "ñ" after "n".
    /// Texts that differ only in what the collation passes over stay apart, in the order of their codes.
    [[nodiscard]] std::weak_ordering itemOrder(const AnyValue& a, const AnyValue& b) const
    {
        const auto* text = std::get_if<QString>(&a);
        if (text && std::holds_alternative<QString>(b)) {
            const int order = spanishOrder(*text, std::get<QString>(b));
            if (order != 0)
                return order <=> 0;
        }
        return compareValues(a, b);
    }

    [[nodiscard]] CellStyle boldStyle() const
    {
        return {.bold = true, .fill = m_table.format == PivotTable::plainFormat ? Fill::None : Fill::Grey};
    }

    // An empty format or a missing alignment keeps what the style had, which lets calls be chained
    // from the widest scope to the narrowest.
    static CellStyle styled(CellStyle style, const QString& numberFormat, const Look& look)
    {
        if (!numberFormat.isEmpty())
            style.numberFormat = numberFormat;
        style.alignment = look.alignment.value_or(style.alignment);
        return style;
    }

    int writePageFields(int row)
    {
        for (const PlacedField& field : m_pageFields) {
            m_sheet.cells[{row, 1}] = {field.caption(), boldStyle()};
            m_sheet.cells[{row++, 2}] = {QString(field.look.hiddenItems.isEmpty() ? "(Todas)" : "(Varios elementos)")};
        }
        // Leaves an empty row between the page fields and the headings; without page fields
        // nothing is skipped.
        return m_pageFields.empty() ? row : row + 1;
    }

    /// A row for each column field, and one for the captions of the row fields and data fields.
    int writeHeadings(int firstRow, const std::vector<Line>& columns)
    {
        // With 2 column fields and first row 5, their items go in rows 5 and 6, the captions in 7,
        // and the data starts at 8.
        const int captionRow = firstRow + static_cast<int>(m_columnFields.size());
        const auto writeCaption = [&](const PlacedField& field, int column, bool isHidden) {
            CellStyle style = styled(boldStyle(), {}, field.look);
            style.bottomBorder = Border::Thin;
            m_sheet.cells[{captionRow, column}] = {field.caption(), style};
            if (isHidden)
                m_sheet.hiddenColumns.insert(column);
        };
        // One hidden column field is enough to hide all the data columns.
        const bool hidesData =
            std::ranges::any_of(m_columnFields, [](const auto& field) { return field.look.isHidden; });

        int column = 1;
        for (const PlacedField& field : m_rowFields)
            writeCaption(field, column++, field.look.isHidden);
        column = m_firstDataColumn;
        for (const Line& line : columns) {
            // The label of an item stands only over the first data column of its line.
            for (const auto& [level, label] : line.labels) {
                const Look& look = m_columnFields[level].look;
                CellStyle style = boldStyle();
                style.alignment = Alignment::Left;
                m_sheet.cells[{firstRow + static_cast<int>(level), column}] = {label,
                                                                               styled(style, look.labelFormat, look)};
            }
            for (const PlacedField& field : m_dataFields)
                writeCaption(field, column++, hidesData || field.look.isHidden);
            // Without data fields a line still takes a column, or the labels of the next one would
            // be written over its own.
            column += m_dataFields.empty() ? 1 : 0;
        }
        return captionRow + 1;
    }

    int writeRow(int row, const Line& line, const std::vector<Line>& columns)
    {
        const CellStyle style = line.isTotal ? boldStyle() : CellStyle{};
        // Gives the whole label area of a total its style first; the loop below then overwrites
        // the cells that have a label.
        for (int column = 1; line.isTotal && column < m_firstDataColumn; ++column)
            m_sheet.cells[{row, column}] = {std::monostate(), style};
        for (const auto& [level, label] : line.labels) {
            const Look& look = m_rowFields[level].look;
            m_sheet.cells[{row, static_cast<int>(level) + 1}] = {label, styled(style, look.labelFormat, look)};
        }

        int column = m_firstDataColumn;
        for (const Line& across : columns) {
            Selection both;
            std::ranges::set_intersection(line.records, across.records, std::back_inserter(both));
            // A column of totals is bold in ordinary rows too.
            for (const PlacedField& field : m_dataFields)
                writeSummary({row, column++}, field, both, across.isTotal ? boldStyle() : style);
        }

        // A page starts where the next line will be written, past the empty row: after row 10 with
        // a gap, that is row 12.
        row += line.blankAfter ? 2 : 1;
        if (line.breakAfter)
            m_sheet.pageStarts.push_back(row);
        return row;
    }

    void writeSummary(CellAddress address, const PlacedField& field, const Selection& records, CellStyle style)
    {
        std::vector<AnyValue> values;
        for (const std::size_t record : records)
            values.push_back(m_records[record][field.place]);
        const auto summary = summarise(field.summary, values);

        // From the widest scope to the narrowest. The data of a row or column field is all of it.
        const Look area = lookOf(m_table, "data");
        style = styled(style, area.dataFormat, area);
        for (const PlacedFields* fields : {&m_rowFields, &m_columnFields}) {
            // An empty look is passed on purpose: row and column fields lend their data format to
            // the cell, but not their alignment.
            for (const PlacedField& other : *fields)
                style = styled(style, other.look.dataFormat, {});
        }
        // The data field's own look comes last and so wins. Without a result the cell stays empty
        // but keeps its style.
        m_sheet.cells[address] = {summary ? AnyValue(*summary) : std::monostate(),
                                  styled(style, field.look.dataFormat, field.look)};
    }

    // Members are initialised in this order: the field lists read the table and the cursor, and
    // the first data column needs the row fields.
    const PivotTable& m_table;
    const Cursor& m_cursor;
    std::vector<Cursor::Record> m_records;
    Sheet& m_sheet;
    PlacedFields m_rowFields;
    PlacedFields m_columnFields;
    PlacedFields m_pageFields;
    PlacedFields m_dataFields;
    // Column 1 is kept for labels even without row fields, so none or one gives 2, and three give
    // 4.
    int m_firstDataColumn;
};

} // namespace

void PivotTable::xRowField(const QString& field, bool withSubtotal, bool pageBreak)
{
    xNewField({.name = field, .withSubtotal = withSubtotal, .pageBreak = pageBreak});
}

void PivotTable::xColField(const QString& field, bool withSubtotal, SortOrder order)
{
    xNewField({.name = field, .orientation = PivotOrientation::Column, .withSubtotal = withSubtotal, .order = order});
}

void PivotTable::xPageField(const QString& field)
{
    xNewField({field, PivotOrientation::Page});
}

void PivotTable::xDataField(const QString& field, Summary summary)
{
    xNewField({field, PivotOrientation::Data, summary});
}

void PivotTable::xNumberFormat(const QString& field, const QString& numberFormat, PivotScope scope)
{
    Look& look = looks[keyOf(field)];
    if (scope != PivotScope::Data)
        look.labelFormat = numberFormat;
    // The look named "DATA" stands for the whole data area, so its data format is set even when
    // the scope is `Label`.
    if (scope != PivotScope::Label || keyOf(field) == u"DATA")
        look.dataFormat = numberFormat;
}

void PivotTable::xFieldText(const QString& field, const QString& caption)
{
    looks[keyOf(field)].caption = caption;
}

void PivotTable::xFieldAlign(const QString& field, const QString& letter)
{
    const std::map<QString, Alignment> alignments{{"D", Alignment::Right},
                                                  {"R", Alignment::Right},
                                                  {"I", Alignment::Left},
                                                  {"L", Alignment::Left},
                                                  {"C", Alignment::Centre}};
    // An unknown letter leaves the alignment as it was and creates no look.
    if (const auto found = alignments.find(keyOf(letter)); found != alignments.end())
        looks[keyOf(field)].alignment = found->second;
}

void PivotTable::xItemText(const QString& field, const QString& item, const QString& caption)
{
    // The key has no trailing blanks, and `PlacedField::label` seeks it by the text of the value.
    looks[keyOf(field)].itemCaptions[trimRight(item)] = caption;
}

void PivotTable::xItemHidden(const QString& field, const QString& item)
{
    looks[keyOf(field)].hiddenItems << trimRight(item);
}

void PivotTable::xFieldHidden(const QString& field)
{
    looks[keyOf(field)].isHidden = true;
}

void PivotTable::xFieldBlankLine(const QString& field, bool blankLine)
{
    looks[keyOf(field)].blankLine = blankLine;
}

std::optional<Decimal> summarise(Summary summary, const std::vector<AnyValue>& values)
{
    std::vector<Decimal> numbers;
    for (const AnyValue& value : values) {
        if (const auto* number = std::get_if<Decimal>(&value))
            numbers.push_back(*number);
    }
    // Counts the numbers, zeros included, if there are any, and otherwise the values that are not
    // empty: 5, 0 and "x" give 2, while "a" and an empty text give 1. Without values there is no
    // result, so the cell stays empty and does not show 0.
    if (summary == Summary::Count && !values.empty())
        return Decimal(numbers.empty() ? values.size() - std::ranges::count_if(values, isEmptyValue) : numbers.size());
    if (numbers.empty())
        return std::nullopt;
    if (summary == Summary::Maximum)
        return std::ranges::max(numbers);
    if (summary == Summary::Minimum)
        return std::ranges::min(numbers);
    const Decimal sum = std::accumulate(numbers.begin(), numbers.end(), Decimal());
    // There is at least one number by now, so the division has a divisor. What was not handled
    // above is summed.
    return summary == Summary::Average ? sum / numbers.size() : sum;
}

void writePivotTable(const PivotTable& table, const Cursor& cursor, Sheet& sheet, int firstRow)
{
    PivotWriter(table, cursor, sheet).write(firstRow);
}

} // namespace telvoran
