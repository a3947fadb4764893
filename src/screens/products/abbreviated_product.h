#pragma once

#include "forms/screen/screen_definition.h"

// The abbreviated product screen, for the users of the second firm who may change only part of a product.

namespace telvoran {

/// `tprodmini`: part of the product of the code passed, and its bar codes, which are filed and deleted
/// but never typed. A user without the right to change products here sees the product view instead.
ScreenDefinition tprodmini(Arguments& arguments);

/// The abbreviated product screen.
void registerAbbreviatedProductScreens(FormRegistry& forms);

} // namespace telvoran
