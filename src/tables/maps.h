#pragma once

#include "tables/codes.h"

// Maps of sizes, variants and colours.

namespace telvoran {

// clang-format off

/// A map: how the attributes of a produced product correspond to those of an input material.
TELVORAN_TABLE(MAPA,
    (MapaCod,  integer(6).key()),  // code
    (MapaDes,  text(30)),          // description
    (MapaTipo, text(1)))           // "S" simple, "E" scale, "P" custom

/// A size line of a map.
TELVORAN_TABLE(MAPTAL,
    (MapaCod,   integer(6).key()),                 // map
    (TallePct,  number(7, 2).shownAs("9999.99")),  // quantity of input against the size that has 100
    (TalleNro1, integer(3).key()),                 // size of the produced product
    (TalleNro2, integer(3)),                       // size of the input; 0 for none
    (TalleSeq,  integer(6)))                       // kept for other programs

/// A variant line of a map.
TELVORAN_TABLE(MAPVAR,
    (MapaCod,  integer(6).key()),                 // map
    (VariPct,  number(7, 2).shownAs("9999.99")),  // quantity of input against the variant that has 100
    (VariNro1, integer(1).key()),                 // variant of the produced product
    (VariNro2, integer(1)),                       // variant of the input; 0 for none
    (VariSeq,  integer(6)))                       // kept for other programs

/// A colour line of a map.
TELVORAN_TABLE(MAPCOL,
    (MapaCod,  integer(6).key()),  // map
    (ColrCod1, integer(4).key()),  // colour of the produced product
    (ColrCod2, integer(4)),        // colour of the input
    (ColrPct,  number(7, 2)),      // percentage; 0 on the lines made here
    (ColrSeq,  integer(6)))        // kept for other programs

/// A class of folders, which may name a map.
TELVORAN_TABLE(CLASES,
    (CarpClase, integer(3).key()),  // code
    (MapaCod,   integer(6)))        // map

// clang-format on

} // namespace telvoran
