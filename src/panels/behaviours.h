#pragma once

#include "forms/panel/panel_definition.h"

// What a subfamily lets its products do: be bought, sold, stocked, produced and costed.

namespace telvoran {

/// A place for each behaviour, "CVSPT", which holds its letter when the row's subfamily has it.
PanelColumn behavioursColumn(QString heading);

/// "Atributo": lists only the products with one behaviour. It starts at that of the ERP's module.
PanelField behaviourFilter(const QString& module);

} // namespace telvoran
