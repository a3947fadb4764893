#pragma once

#include "forms/screen/screen_definition.h"

namespace telvoran {

/// One price list, a product in it, and that product's dated prices. Its arguments are:
///
/// - the list, which is created if it does not exist;
/// - the product, or 0 for the user to choose;
/// - the date that every new dated price takes; when it is left out, they keep the date typed;
/// - a currency, which comes back as the list's;
/// - a price, which comes back as that of one unit once a dated price has been added.
ScreenDefinition tnewpri(Arguments& arguments);

} // namespace telvoran
