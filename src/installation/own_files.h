#pragma once

#include "platform/context.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace telvoran {

/// Reads a record that the program keeps for itself in the working folder, as `readOwnFile` does, and says
/// on the audit trail what stood at its name instead of a plain file of its own, once it is set aside, so
/// that the record can begin anew. Nothing when there is nothing to read: the file is missing, was set
/// aside, or cannot be read, which the trail says once a day.
std::optional<QByteArray> readOwnRecord(Context& ctx, int user, const QString& name, qint64 largest);

} // namespace telvoran
