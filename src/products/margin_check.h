#pragma once

#include "platform/context.h"

namespace telvoran {

/// A list price that is about to be written, as the margin check sees it.
struct MarginCheck {
    int list = 0;
    qint64 product = 0;
    QString description;
    Decimal price{};
    Decimal margin{};
};

/// The margin check of a changed list price: it may change what it is given, and cannot stop the write.
/// The installation sets no rule for it, so everything stands as it came.
void pctrpvpc(Context& ctx, MarginCheck& check);

} // namespace telvoran
