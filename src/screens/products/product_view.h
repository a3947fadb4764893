#pragma once

#include "forms/screen/screen_definition.h"

// The read-only view of a product, for the user who may not change products.

namespace telvoran {

/// `wverprod`: shows the product of the code passed on six pages and writes nothing; it hands back
/// the code, which the bar-code and PLU views may have changed.
ScreenDefinition wverprod(Arguments& arguments);

/// The product view and what it opens.
void registerProductViewScreens(FormRegistry& forms);

} // namespace telvoran
