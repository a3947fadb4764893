#pragma once

#include <QStringList>

namespace telvoran {

/// Runs an independent reader to its end and gives what it printed. Its failure fails the test.
QString outputOf(const QString& program, const QStringList& arguments);

/// A sheet of any spreadsheet or table file as Gnumeric shows it: a line for each row, "|" between
/// its cells. By default the first sheet.
QStringList sheetRows(const QString& file, const QString& sheet = {});

} // namespace telvoran
