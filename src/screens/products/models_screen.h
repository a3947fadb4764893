#pragma once

#include "forms/screen/screen_definition.h"

namespace telvoran {

/// The models that one product belongs to, each in one of its years, and the codes under which
/// factories know it. Its argument is the product, which comes back as it was; a code that has no
/// product gets a bare one.
ScreenDefinition tprdold(Arguments& arguments);

} // namespace telvoran
