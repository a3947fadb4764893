#pragma once

#include "forms/form_registry.h"

namespace telvoran {

/// Registers every maintenance screen.
void registerScreens(FormRegistry& forms);

} // namespace telvoran
