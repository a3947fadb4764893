#pragma once

#include "forms/screen/screen_definition.h"

namespace telvoran {

/// The prices of one product, list by list: the lists that it is in, and its dated prices in each.
/// Its argument is the product, which comes back as it was.
ScreenDefinition tprecpa(Arguments& arguments);

} // namespace telvoran
