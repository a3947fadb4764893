#pragma once

#include "library/reports/cursor.h"
#include "library/reports/workbook.h"

namespace telvoran {

enum class Summary { Sum, Average, Count, Maximum, Minimum };

/// Those of the columns stand in a last row, those of the rows in a last column.
enum class GrandTotals { None, OfColumns, OfRows, Both };

enum class PivotOrientation { Row = 1, Column, Page, Data };

/// The cells of a field that a format is for.
enum class PivotScope { DataAndLabel, Label, Data };

/// A summary of a report's records by some of its fields. What names a field or an item that is
/// not there is passed over.
struct PivotTable {
    static constexpr int plainFormat = 21;

    struct Field {
        QString name;
        PivotOrientation orientation = PivotOrientation::Row;
        Summary summary = Summary::Sum;
        bool withSubtotal = false;
        bool pageBreak = false;
        SortOrder order = SortOrder::Ascending;
    };

    /// How a field looks, wherever it stands. The field "data" is the whole data area.
    struct Look {
        QString caption;
        QString labelFormat;
        QString dataFormat;
        std::optional<Alignment> alignment;
        std::map<QString, QString> itemCaptions;
        QStringList hiddenItems;
        bool isHidden = false;
        bool blankLine = false;
    };

    /// Also its sheet's.
    QString name;
    /// Any other than `plainFormat` shades the headings and totals.
    int format = plainFormat;
    GrandTotals totals = GrandTotals::None;
    /// By default the headings stay in view unless there are more than three row fields.
    std::optional<bool> freeze;
    /// How many heading rows count for the columns' widths.
    int autofitRows = 2;
    /// Where the report's texts stand above the table.
    int headerColumn = 1;

    std::vector<Field> fields{};
    std::map<QString, Look> looks{};

    void xNewField(Field field) { fields.push_back(std::move(field)); }
    void xRowField(const QString& field, bool withSubtotal = false, bool pageBreak = false);
    void xColField(const QString& field, bool withSubtotal = false, SortOrder order = SortOrder::Ascending);
    void xPageField(const QString& field);
    void xDataField(const QString& field, Summary summary = Summary::Sum);

    void xNumberFormat(const QString& field, const QString& numberFormat, PivotScope scope = PivotScope::DataAndLabel);
    void xFieldText(const QString& field, const QString& caption);
    /// "D" or "R" is right, "I" or "L" left, "C" the centre.
    void xFieldAlign(const QString& field, const QString& letter);
    void xItemText(const QString& field, const QString& item, const QString& caption);
    void xItemHidden(const QString& field, const QString& item);
    /// Hides the sheet's columns that hold the field.
    void xFieldHidden(const QString& field);
    /// A blank line after each item of a row field.
    void xFieldBlankLine(const QString& field, bool blankLine = true);
};

/// One value for the values of a field; nothing where there is none to give.
std::optional<Decimal> summarise(Summary summary, const std::vector<AnyValue>& values);

/// Works a pivot table out, and writes it into a sheet from that row down.
void writePivotTable(const PivotTable& table, const Cursor& cursor, Sheet& sheet, int firstRow);

} // namespace telvoran
