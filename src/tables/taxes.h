#pragma once

#include "tables/codes.h"

// Tax codes, with their accounts and rates.

namespace telvoran {

// clang-format off

/// A tax code.
TELVORAN_TABLE(IVAS,
    (Cod_iva,    integer(3).key()),  // code, 1 to 20
    (Des_res_iv, text(10)))          // description; "BASIC", "MINIM", "EXENT" give a role

/// Tax codes run from 1 to this one.
inline constexpr int highestTaxCode = 20;

/// An item of a tax code: the account of one of its uses.
TELVORAN_TABLE(IVAS2,
    (Cod_iva,    integer(3).key()),  // tax code
    (ItemIVA,    text(2).key()),     // "IV" sales, "IC" purchases, "CV" or "CC"
    (IvaEqDGI,   integer(2)),        // the authority's billing indicator; 0 when not defined
    (TipoGCI,    text(2)),           // kept for other programs
    (CtaGCI,     text(6)),           // kept for other programs
    (Cod_imputa, imputationCode))    // account

/// The rate of a tax code from a date on.
TELVORAN_TABLE(IVAHIS,
    (Cod_iva,   integer(3).key()),               // tax code
    (IvaFchVig, longDate.key()),                 // first day on which it applies
    (IvaPor,    number(5, 2).shownAs("99.99")),  // total rate, used for prices and documents
    (IvaPct1,   number(6, 2)),                   // a further percentage that no screen shows
    (IvaPct2,   percent))                        // rate of the VAT line of a sales entry

/// An excise tax (IMESI) code. Code 0 must exist: every price row made here names it.
TELVORAN_TABLE(IMESI,
    (Cod_imesi, integer(3).key()),  // code
    (Des_imesi, text(30)))          // description

/// A line of one of the authority's withholding forms.
TELVORAN_TABLE(DGIRLIN,
    (DGIRForm, integer(4).key()),                // form
    (DGIRLin,  integer(3).key()),                // line
    (DGIRIVA,  integer(3)),                      // tax code
    (DGiRDesc, text(70)),                        // description
    (DGIRTasa, number(5, 2).shownAs("99.99")))  // rate, in percent

// clang-format on

} // namespace telvoran
