#pragma once

#include "forms/screen/screen_definition.h"

namespace telvoran {

/// Maps: which size, variant and colour of an input material goes with each of a produced product.
ScreenDefinition tmapa();

/// Deletes the lines of a map that becomes Simple, without a commit. While another workstation holds
/// one of them it deletes none.
DataStatus pmapasimple(Context& ctx, int map);

} // namespace telvoran
