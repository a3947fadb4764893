#pragma once

#include "platform/context.h"

namespace telvoran {

/// Columns of a product and of its subfamily, from which it takes its accounts and its VAT code.
/// The row is missing only when the product is; those of a missing subfamily read as blank.
Row productWithSubfamily(Context& ctx, qint64 product, const Columns& columns);

} // namespace telvoran
