#pragma once

#include "platform/db/table.h"

// The preferences of the ERP's modules: one row each.

namespace telvoran {

// clang-format off

/// The sales preferences.
TELVORAN_TABLE(PREFVE,
    (PrefCod,    integer(3).key()),  // only row 0 is used
    (PrefAsient, text(1)),           // "R" merges equal lines of a sales entry
    (PrefSepDes, text(1)),           // "S" posts discounts on lines of their own
    (PrefCstVta, text(1)),           // "S" posts the cost of sales
    (PrefBeHave, text(1)),           // "F" when sales prices are forced
    (PrefLiPrID, integer(6)))        // sale list in which new products get no row

/// The purchase preferences.
TELVORAN_TABLE(PREFCO,
    (CPrefCod,   integer(3).key()),  // only row 0 is used
    (CPrefAsien, text(1)),           // "R" merges equal lines of a purchase entry
    (CPrefListM, integer(6)))        // list whose prices carry guarantees; 0 when none

/// The stock and costing preferences.
TELVORAN_TABLE(SPRF,
    (SPrfCod,    integer(3).key()),  // only row 0 is used
    (PrefCriter, text(4)),           // costing criterion; blank means "POND"
    (SPrfAsient, text(1)),           // "R" merges equal lines of a goods entry
    (SPrfAbrDsc, text(1)))           // "X" works costs out by the running average

/// The accounting preferences.
TELVORAN_TABLE(CONPRE,
    (Con_pre, integer(3).key()),  // only row 0 is used
    (DeFecAS, date()))            // entries dated before it lie in a blocked period

/// The preferences of the purchasing agency, which name the supplier it buys through.
TELVORAN_TABLE(PREFGE,
    (GPrfCod,    integer(3).key()),  // code
    (Nro_acreed, integer(6)))        // supplier

/// A kind of purchase of the agency, and the supplier it goes to.
TELVORAN_TABLE(GETPR,
    (GeVPTipo,   text(4).key()),     // kind
    (Nro_acreed, integer(6).key()))  // supplier

/// The key of the one row that each of these tables is read by.
inline constexpr int preferencesRow = 0;

// clang-format on

} // namespace telvoran
