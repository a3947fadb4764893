#pragma once

#include "costing/movement.h"

namespace telvoran {

/// The unit cost of a product at a date by a criterion that rests on its stock movements. It is read
/// from the newest movement that carries one or, where the preferences say so, worked out by the
/// running average.
Cost pgetcosy(Context& ctx, qint64 product, Criterion criterion, Date date, const Exclusion& excluded = {},
              Cancelling cancelling = Cancelling::Never);

} // namespace telvoran
