#pragma once

#include "platform/values/date.h"
#include "platform/values/decimal.h"

namespace telvoran {

struct Context;

/// The central bank's dollar rate of one date: 0 when it has none or does not answer, and -1 when this
/// workstation cannot call web services.
Decimal xgetCot(Context& ctx, Date date, const QString& companyTaxId);

} // namespace telvoran
