#pragma once

#include "library/reports/pass_through.h"
#include "library/reports/report.h"
#include "platform/context.h"

// A cursor on its way to the user: on the screen, on paper, in a file or in the spreadsheet application.

namespace telvoran {

/// Shows a cursor, read-only, until the window is closed. Gives the place of the record that Enter
/// or a double click chose, when it `offersChoice`.
std::optional<std::size_t> browse(const Cursor& cursor, const QString& title, bool offersChoice = false);

/// Shows a table: from its file, or through the pass-through connection when there is one. One that cannot be
/// read is named to the operator, with why.
void xbrowse(Context& ctx, PassThrough* xhandler, const QString& table);

/// Writes a report's cursor, or the fields of a comma-separated list, in a format: those of
/// `exportToFile`, "PRN" (printer), "SCR" (screen) or "MSE" (`toExcel`, with `file` as the sheet's
/// name). The format is XL5 when none is given.
void xexport(Context& ctx, const Report& report, const QString& file, const QString& format,
             const QString& fieldList = {});

/// The file chooser, for types written as "description:extension;…". Empty when it is cancelled.
QString xgetFile(const QString& fileTypes = {});

} // namespace telvoran
