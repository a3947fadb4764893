#pragma once

#include "platform/context.h"

namespace telvoran {

/// Stands for whoever is logged in at this workstation, as does any code outside 1 to 999.
inline constexpr int workstationUser = 0;

/// Writes one line of the audit trail, cut at 80 characters, and commits all that is pending.
void paudit(Context& ctx, int user, const QString& text);

} // namespace telvoran
