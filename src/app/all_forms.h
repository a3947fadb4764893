#pragma once

#include "forms/form_registry.h"

namespace telvoran {

/// Every screen and panel that the program has.
FormRegistry allForms();

} // namespace telvoran
