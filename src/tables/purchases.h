#pragma once

#include "tables/codes.h"

// Purchase documents and budgets. Other programs write them.

namespace telvoran {

// clang-format off

/// A purchase document.
TELVORAN_TABLE(CDOCUM,
    (CDocuTip,   text(7).key()),       // type
    (CDocuNro,   integer(7).key()),    // the supplier's number for it
    (Nro_acreed, supplierCode.key()),  // supplier
    (CDocuCodIv, integer(3)))          // VAT code

/// A line of a purchase document.
TELVORAN_TABLE(CDOCUL,
    (CDocuTip,   text(7).key()),     // type of the document
    (CDocuNro,   integer(7).key()),  // number of the document
    (Nro_acreed, supplierCode.key()),  // supplier
    (CDocuNroLi, integer(3).key()),  // line number
    (Cod_prod,   productCode),       // product
    (CDocuCanti, number(14, 3)),     // quantity
    (CDocuIvaLi, integer(3)))        // VAT code

/// The purchase budget of a family for one month.
TELVORAN_TABLE(KWYP,
    (Cod_famili, integer(3).key()),  // family
    (KWYPYear,   integer(4).key()),  // year
    (KWYPMes,    integer(2).key()))  // month

// clang-format on

} // namespace telvoran
