#pragma once

#include "forms/screen/screen_definition.h"

namespace telvoran {

/// The grid of a product's dated prices in a list, for a level on `PRODPR` that holds `Pcod_iva`.
/// `list` is the column in which the screen holds the list's code.
///
/// A negative price includes VAT, and is stored net. The price in force is fixed again, and all is
/// committed, after each row that is written or deleted, also with the level above.
LevelDefinition datedPricesGrid(const Column<int>& list);

/// What is asked before a product leaves a list with all its dated prices.
inline constexpr const char* leaveListQuestion = "Eliminar toda la información en Producto en Lista ?";

/// How a price is typed. A minus sign says that it includes VAT.

} // namespace telvoran
