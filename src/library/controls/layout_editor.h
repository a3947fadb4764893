#pragma once

#include "library/reports/pass_through.h"
#include "platform/context.h"

namespace telvoran {

/// The placeholder of a print layout for a row of a code table, whose first field is the code and
/// whose fourth is the width. Square brackets print always, round ones on blank paper only.
QString placeholderFor(const Cursor::Record& row, bool printsAlways);

/// Edits the print layout of that name, where F4 offers the placeholders of a code table. What was
/// changed is saved when the editor closes.
void xEditFmt(Context& ctx, PassThrough* xhandler, const QString& layoutName, const QString& codeTable);

} // namespace telvoran
