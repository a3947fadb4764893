#pragma once

#include "platform/context.h"

namespace telvoran {

struct ExportTarget {
    QString file;
    QString format;
};

/// Asks for the file and the format of an export; nothing when the dialog is left. A format that
/// is passed cannot be changed, and may also be "RTF".
std::optional<ExportTarget> wexpxls(Context& ctx, const QString& fixedFormat = {});

} // namespace telvoran
