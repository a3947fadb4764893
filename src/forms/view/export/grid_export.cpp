/*
 * Exports a grid's rows by copying them into a cursor, which a report then carries to the export.
 * The heading menu and direct callers meet in xSubfile, which settles the target first and builds
 * the cursor only if there is one. Each column's field is measured over all the rows before any
 * record is appended.
 */
#include "forms/view/export/grid_export.h"

#include "forms/view/export/export_dialog.h"
#include "library/controls/cursor_windows.h"
#include "library/controls/shortcut_menu.h"
#include "platform/values/text.h"

#include <algorithm>

namespace telvoran {

namespace {

/// A drop-down list's cell is exported as the label that it shows.
AnyValue exported(const Value& value, const Mask& mask)
{
    return mask.kind() == Mask::Kind::List ? AnyValue(mask.format(value)) : anyValue(value);
}

/// A stored value may be wider than its mask, and nothing of it is cut.
CursorField fieldOf(const GridHeading& heading, const std::vector<GridView::Cells>& rows, std::size_t column)
{
    const Mask& mask = heading.mask;
    // The first row's cell gives the field its type; a grid without rows uses the mask's blank
    // value instead.
    const Value sample = rows.empty() ? mask.blank() : rows.front()[column];
    CursorField field{xvalatt(heading.text), xtype(exported(sample, mask)), mask.width(), mask.decimals()};
    for (const GridView::Cells& row : rows) {
        // Counts what follows the first point: 12.345 gives 3 and raises a mask of 2 decimals to
        // 3, while 12 gives 0 and changes nothing.
        if (field.type == TypeLetter::Number)
            field.decimals = std::max(field.decimals, static_cast<int>(toText(row[column]).section(u'.', 1).size()));
    }
    // Needs a loop of its own after the first, since plainText is given the field and must see its
    // final decimals.
    for (const GridView::Cells& row : rows) {
        const QString text = plainText(exported(row[column], mask), field);
        field.width = std::max(field.width, static_cast<int>(characterCount(text)));
    }
    return field;
}

Cursor cursorOf(const GridView& grid)
{
    const auto& headings = grid.headings();
    const auto rows = grid.rows();

    Cursor cursor;
    for (std::size_t column = 0; column < headings.size(); ++column)
        cursor.addField(fieldOf(headings[column], rows, column));
    for (const GridView::Cells& row : rows) {
        Cursor::Record record;
        // The record's size before each push is the index of the next column: 0 for the first
        // heading, then 1. Cells thus follow the same order as the fields added above.
        for (const GridHeading& heading : headings)
            record.push_back(exported(row[record.size()], heading.mask));
        cursor.xappe(record);
    }
    return cursor;
}

} // namespace

void xSubfile(Context& ctx, const GridView& grid, const QString& format)
{
    // A given format skips the dialog and leaves the file name empty.
    const auto target = format.isEmpty() ? wexpxls(ctx) : ExportTarget{{}, format};
    if (!target)
        return;
    Report report;
    report.use(cursorOf(grid));
    xexport(ctx, report, target->file, target->format);
}

void gridmenu(Context& ctx, const GridView& grid)
{
    // The actions hold the context and the grid by reference, so both must still exist when one
    // runs. Only the second passes no format, and so opens the dialog.
    popUp({
        {"Listar por impresora", [&] { xSubfile(ctx, grid, "PRN"); }},
        {"Exportar a un archivo", [&] { xSubfile(ctx, grid); }},
        {"Abrir en Microsoft Excel", [&] { xSubfile(ctx, grid, "MSE"); }},
    });
}

} // namespace telvoran
