#pragma once

#include "forms/panel/panel_definition.h"

namespace telvoran {

/// The four lists of the product chooser, and their arguments.
enum class ProductSearch {
    ByCode,        ///< `wselprd2`: code, alternative code, name, module, result
    ByAlternative, ///< `wselprd3`: the same
    ByAssigned,    ///< `wselprd5`: code, assigned code, supplier, name, module, result
    BySupplier,    ///< `wselprdacr`: code, supplier, name, module, result
};

/// Lists the products that are not withdrawn. The last argument takes the code of the one chosen.
PanelDefinition productList(ProductSearch search, Context& ctx, Arguments& arguments);

} // namespace telvoran
