#pragma once

#include "platform/context.h"

namespace telvoran {

/// Opens the ERP's help file, at a topic where the desktop's viewer can. Without that file it only
/// says so in the status message.
void showHelp(Context& ctx, int topic = 0);

} // namespace telvoran
