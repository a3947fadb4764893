#pragma once

#include "forms/view/grid_view.h"
#include "platform/context.h"

namespace telvoran {

/// Exports the rows that a grid has loaded, under field names made of its headings. Without a
/// format, the export dialog asks for one and for a file.
void xSubfile(Context& ctx, const GridView& grid, const QString& format = {});

/// The menu of a right click on a grid's heading: print, export, or open as a workbook.
void gridmenu(Context& ctx, const GridView& grid);

} // namespace telvoran
