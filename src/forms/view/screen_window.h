#pragma once

#include "forms/screen/screen_definition.h"

namespace telvoran {

/// Writes a screen's definition each time that it opens. The arguments outlive the screen, so that
/// its rules may hand values back through them.
using ScreenMaker = std::function<ScreenDefinition(Arguments&)>;

/// The same, for a definition that reads the database or the installation too.
using ScreenReader = std::function<ScreenDefinition(Context&, Arguments&)>;

/// A screen, shown in its window, as the registry takes it.
RegisteredForm screenForm(QString name, Arguments parameters, ScreenMaker maker);
RegisteredForm screenForm(QString name, Arguments parameters, ScreenReader maker);
/// For a screen that reads none of its arguments.
RegisteredForm screenForm(QString name, Arguments parameters, ScreenDefinition (*definition)());

} // namespace telvoran
