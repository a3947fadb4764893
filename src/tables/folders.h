#pragma once

#include "tables/codes.h"

// The typed business files that documents and entries refer to.

namespace telvoran {

// clang-format off

/// Orders, imports, collections and the like. Two reserved rows are the installation's flags.
TELVORAN_TABLE(FOLDER,
    (CarpTipo,   text(4).key()),     // type
    (CarpNro,    integer(9).key()),  // number within the type
    (CarpFch2,   date()),            // on the "KWY" flag, the legacy system's last day
    (CarpDes2,   text(60)),          // the receiver's purchase id in a CFE
    (CarpNro4,   text(10)),          // sale clause of an export
    (CarpViaTra, integer(2)),        // transport mode of an export
    (AsoCarpTip, text(4)),           // type of the associated folder
    (AsoCarpNro, integer(9)),        // number of that folder
    (Carpimputa, imputationCode),    // its own account; 0 when none
    (CarpDepo,   integer(3)))        // the collector, on a folder of a "CO" type

/// A type of folder.
TELVORAN_TABLE(CARPTI,
    (CarpTipo,   text(4).key()),   // code
    (CarpTipoDe, text(30)),        // description
    (CTipImputa, imputationCode),  // account of the folders that have none
    (CTiCodIVA,  integer(3)))      // tax code

// clang-format on

} // namespace telvoran
