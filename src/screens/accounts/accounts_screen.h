#pragma once

#include "forms/screen/screen_definition.h"

namespace telvoran {

/// The chart of accounts. After each transaction on an account that is not a grouping one it offers
/// to create an imputation for it.
ScreenDefinition tplanct();

} // namespace telvoran
