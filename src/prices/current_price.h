#pragma once

#include "platform/context.h"

#include <optional>

namespace telvoran {

/// Makes a product's `Precio_vig` and `VigFecha` in a list follow its dated prices, completes its row
/// from its subfamily, and commits. To be run after every write or delete of a dated price.
///
/// On a "KWY" installation, a price that has come into force under a guarantee is put off until the
/// guarantee has ended.
void pfixpriz(Context& ctx, int list, qint64 product);

/// The last day of the guarantee that blocks a change of the product's price on that date, if one does.
/// Guarantees are those of the reference list in the purchase preferences, whichever list is changed.
std::optional<Date> pprecbloq(Context& ctx, qint64 product, Date date);

} // namespace telvoran
