#pragma once

#include "library/reports/dbase.h"
#include "library/reports/pivot_table.h"
#include "platform/context.h"

#include <deque>

namespace telvoran {

enum class TotalsPosition { None, AboveHeading, UnderData };

/// How a field of the cursor is shown in a workbook.
struct FieldPresentation {
    /// `Sum` or `Average`.
    std::optional<Summary> total;
    /// The columns up to this one stay in view.
    bool freezes = false;
    QString numberFormat;
};

/// A tabular report: its work cursor, the texts around it and its pivot tables.
class Report {
public:
    Report() = default;
    /// A table file that is still open gets its changes.
    ~Report() { replaceCursor({}); }
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    /// Starts a definition; the cursor and the pivot tables stay. In value mode the last two fields
    /// are alternatives, shown in one column.
    void xbegin(bool valueMode = false, TotalsPosition totals = TotalsPosition::None);
    void xheader(const QString& text) { m_definition.header = text; }
    void xtitle(const QString& text) { m_definition.title = text; }
    void xcomment(const QString& text) { m_definition.comment = text; }
    void xfoot(const QString& text) { m_definition.footer = text; }
    void xcommentOnCell(const QString& text, int row, int column);

    /// Declares the next field. A number without `decimals` is shown without thousands separators.
    void xnewatt(const QString& name, TypeLetter type, int width, std::optional<int> decimals = {},
                 std::optional<Summary> total = {}, bool freezes = false);
    /// Declares a field, and adds it to the open cursor.
    void xaddatt(const QString& name, TypeLetter type, int width, std::optional<int> decimals = {},
                 std::optional<Summary> total = {}, bool freezes = false);
    /// Makes the cursor, empty, of the declared fields, if there are any.
    void xend();
    /// Makes a cursor the report's, and declares its fields.
    void use(Cursor cursor);

    /// Closes the cursor, and releases the definition and the pivot tables. False when the changes of
    /// a table file could not be written, which the operator is told, with why.
    bool xuse();
    /// The same, and then opens a table file as the cursor, whose changes go into the file when it is
    /// closed in turn, dated by the clock. False also when the file could not be opened, which the operator is
    /// told, with why where it helps: "está en uso", by another program or another opening of this one.
    bool xuse(const QString& tableFile, Context& ctx);
    /// Makes the cursor a copy of a table file: of the records that meet the condition, or of none. False when
    /// the file is not there or cannot be read, when it is being changed, and when the condition does not fit.
    bool xDBFtoCursor(const QString& tableFile, DateTime now,
                      const std::function<bool(const Cursor::Fields&)>& condition = {}, bool structureOnly = false);

    /// The open cursor, or null.
    Cursor* xSelect() { return m_cursor ? &*m_cursor : nullptr; }
    /// Throws std::bad_optional_access when none is open.
    Cursor& micursor() { return m_cursor.value(); }
    [[nodiscard]] const Cursor& micursor() const { return m_cursor.value(); }

    /// Declares a pivot table, whose fields are then declared on the result.
    PivotTable& xBeginTable(PivotTable table) { return m_pivotTables.emplace_back(std::move(table)); }

    struct Definition {
        bool valueMode = false;
        TotalsPosition totals = TotalsPosition::None;
        QString header{};
        QString title{};
        QString comment{};
        QString footer{};
        QString cellComment{};
        CellAddress cellCommentAt{};
        std::vector<CursorField> fields{};
        std::vector<FieldPresentation> presentation{};
    };

    [[nodiscard]] const Definition& definition() const { return m_definition; }
    [[nodiscard]] const std::deque<PivotTable>& pivotTables() const { return m_pivotTables; }

private:
    struct OpenFile {
        QString path;
        TableInPlace table;
        Context* ctx;
    };

    bool replaceCursor(std::optional<Cursor> cursor);

    Definition m_definition;
    std::optional<Cursor> m_cursor;
    std::optional<OpenFile> m_file;
    std::deque<PivotTable> m_pivotTables;
};

} // namespace telvoran
