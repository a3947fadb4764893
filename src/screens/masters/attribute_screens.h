#pragma once

#include "forms/screen/screen_definition.h"

// The plain masters of a product's attributes: a number and one or two texts.

namespace telvoran {

/// Groups.
ScreenDefinition tprodgr();
/// Origins.
ScreenDefinition torigen();
/// Sizes.
ScreenDefinition ttalles();
/// Variants.
ScreenDefinition tvarian();

} // namespace telvoran
