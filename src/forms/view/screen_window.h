#pragma once

#include "forms/screen/screen_definition.h"

namespace telvoran {

/// Writes a screen's definition each time that it opens. The arguments outlive the screen, so that
/// its rules may hand values back through them.
using ScreenMaker = std::function<ScreenDefinition(Arguments&)>;

/// A screen, shown in its window, as the registry takes it.
RegisteredForm screenForm(QString name, Arguments parameters, ScreenMaker maker);
/// For a screen that reads none of its arguments.
RegisteredForm screenForm(QString name, Arguments parameters, ScreenDefinition (*definition)());

} // namespace telvoran
