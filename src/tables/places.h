#pragma once

#include "platform/db/table.h"

// The places that addresses name.

namespace telvoran {

// clang-format off

/// A country.
TELVORAN_TABLE(PAISES,
    (Cod_pais,   integer(3).key()),  // code
    (Des_pais,   text(30)),          // name; "URUGUAY" marks a domestic party
    (PaisSufijo, text(2)))           // two-letter code

/// A department of the country.
TELVORAN_TABLE(DEPART,
    (Cod_dep, integer(3).key()),  // code
    (Des_dep, text(30)))          // name

/// A town.
TELVORAN_TABLE(LOCALI,
    (Cod_loc, integer(5).key()),  // code
    (Des_loc, text(30)))          // name

/// A zone that suppliers are grouped by.
TELVORAN_TABLE(ZONAS,
    (ZonaCod,  text(4).key()),  // code
    (ZonaDesc, text(20)))       // description

// clang-format on

} // namespace telvoran
