#pragma once

#include "forms/screen/screen_definition.h"

namespace telvoran {

/// "Proveedores", the supplier screen of the second client firm, with the supplier's withholdings. It
/// opens on a new supplier with a proposed number.
ScreenDefinition tkwyacreed(Arguments& arguments);

/// "Acreedores", the creditor screen of the other installations. It opens on the lowest number.
ScreenDefinition tacreed(Arguments& arguments);

/// `tacrepa`: what a user without the right to create suppliers is given instead of the supplier
/// screen. It hands the number back.
int tacrepa(int supplier);

} // namespace telvoran
