#pragma once

#include "forms/panel/panel_definition.h"

namespace telvoran {

/// Writes a panel's definition each time that it opens. What it reads of the database and of the
/// arguments holds while the panel is open, and its events may keep both references.
using PanelMaker = std::function<PanelDefinition(Context&, Arguments&)>;

/// A panel, shown in its window, as the registry takes it.
RegisteredForm panelForm(QString name, Arguments parameters, PanelMaker maker);
/// For a panel that is the same at every opening.
RegisteredForm panelForm(QString name, Arguments parameters, PanelDefinition (*definition)());

} // namespace telvoran
