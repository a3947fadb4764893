#pragma once

#include "platform/context.h"

namespace telvoran {

/// Our company's name, padded to 40 characters; blanks when its row is missing.
QString pgetnemp(Context& ctx);

/// A branch's own tax id, padded; for branch 0 or a branch without one, the company's, trimmed.
QString pgetruc(Context& ctx, int branch = 0);

/// Whether this is an installation of the first client firm.
bool pesbrivo(Context& ctx);

/// Whether this is an installation of the second client firm.
bool peskwynd(Context& ctx);

/// Whether the second firm's cut-over date has passed, after which its legacy system gets nothing more.
bool pesapagon(Context& ctx);

} // namespace telvoran
