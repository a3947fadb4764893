#pragma once

#include "library/reports/cursor.h"
#include "platform/context.h"

#include <QStringList>

namespace telvoran {

/// Writes a cursor as a file of one of the formats TXT, TXB, DAT, DBF, XLS, XL5, WK1 and WKS, whole
/// or not at all: under another name beside the file that it replaces, renamed over it (see `replaceWhole`),
/// through a link the file that it names, and one that another program or opening holds is refused. A failure
/// is shown to the operator, and gives false.
bool exportToFile(Context& ctx, const Cursor& cursor, const QString& file, const QString& format);

/// A line of field names, and a line for each record, in columns.
QStringList listingLines(const Cursor& cursor);

/// The name in capitals, ending in the extension.
QString xgetFullName(const QString& name, const QString& extension);

/// Makes a PDF of an RTF file in the temporary folder, and gives its path; empty when that failed.
/// Without an office suite the operator is told so.
QString xrtf2pdf(Operator& op, const QString& file);

} // namespace telvoran
