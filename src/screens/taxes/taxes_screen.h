#pragma once

#include "forms/screen/screen_definition.h"

namespace telvoran {

/// Tax codes, each with its items and the history of its rate. An opening code other than 0 holds
/// the screen to that code.
ScreenDefinition tivas(int openingCode);

} // namespace telvoran
