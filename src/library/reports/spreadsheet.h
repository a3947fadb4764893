#pragma once

#include "library/reports/report.h"
#include "platform/context.h"

namespace telvoran {

/// The report as a workbook: a sheet for each pivot table, if it has records, and then the data.
Workbook workbookOf(const Report& report, const QString& sheetName, Operator& op);

/// Writes the report's workbook to a temporary file, and opens that with the desktop's application.
void toExcel(Context& ctx, const Report& report, const QString& sheetName = {});

/// A workbook that is filled cell by cell.
class SingleCells {
public:
    /// Starts afresh, with one empty sheet.
    void xcreate() { m_sheet = {}; }
    /// An empty date is not written.
    void xceldas(int row, int column, const AnyValue& value);
    /// Opens the workbook with the desktop's application.
    void xshow(Context& ctx) const;
    /// Drops the workbook. An application that shows it is the user's to close.
    void xquit() { xcreate(); }

private:
    Sheet m_sheet;
};

/// Reads a tab-delimited sheet into the report's cursor: its first row names the fields, its second
/// gives their types, and an empty row ends it. False when there is no such file, or no heading.
bool fromexcel(Report& report, const QString& file);

} // namespace telvoran
