#pragma once

#include "platform/values/decimal.h"

namespace telvoran {

struct Context;

/// Hands a request to the outside provider's inbox and returns its answer code: 0 when it accepts,
/// and -1 when no code came.
Decimal xEnvioUCFE(Context& ctx, const QString& request);

} // namespace telvoran
