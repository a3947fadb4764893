#pragma once

#include "platform/db/table.h"

// The attributes of a product, and the master products that combine them.

namespace telvoran {

// clang-format off

/// A group of products.
TELVORAN_TABLE(GRUPOS,
    (ProdGrupCo, integer(3).key()),  // code
    (ProdGrupDe, text(30)))          // description

/// An origin of products.
TELVORAN_TABLE(ORIGEN,
    (OrigNro, integer(2).key()),  // number
    (OrigCod, text(2)),           // abbreviation
    (OrigDes, text(20)))          // description

/// A size.
TELVORAN_TABLE(TALLES,
    (TalleNro, integer(3).key()),  // number
    (TalleCod, text(3)),           // abbreviation
    (TalleDes, text(20)))          // description

/// A variant.
TELVORAN_TABLE(VARIAN,
    (VariNro, integer(1).key()),  // number, 1 to 9
    (VariCod, text(3)),           // abbreviation
    (VariDes, text(20)))          // description

/// A colour.
TELVORAN_TABLE(COLOR,
    (ColrCod,   integer(4).key()),  // code
    (ColrAbrv,  text(4)),           // abbreviation
    (ColrDes,   text(30)),          // name
    (ColrRed,   integer(3)),        // red, 0 to 255
    (ColrBlue,  integer(3)),        // blue, 0 to 255
    (ColrGreen, integer(3)))        // green, 0 to 255

/// A master product, which groups the products of one family and group that differ only in their
/// attributes. Each of its flags is "N" when the master does not open into products by that attribute.
TELVORAN_TABLE(MASTER,
    (MastCod,    bigInteger(10).key()),  // code
    (MastDes,    text(15)),              // description
    (Cod_famili, integer(3)),            // family
    (ProdGrupCo, integer(3)),            // group
    (MastApElab, text(1)),               // opens by subfamily
    (MastApTall, text(1)),               // opens by size
    (MastApVari, text(1)),               // opens by variant
    (MastApColo, text(1)),               // opens by colour
    (MastApOrig, text(1)),               // opens by origin
    (MastApPart, text(1)),               // opens by batch
    (MastApFact, text(1)))               // opens by factor

/// A subfamily in which a master product comes.
TELVORAN_TABLE(MASTSF,
    (MastCod, bigInteger(10).key()),  // master product
    (SFamCod, integer(6).key()))      // subfamily

/// An origin in which a master product comes.
TELVORAN_TABLE(MASORI,
    (MastCod, bigInteger(10).key()),  // master product
    (OrigNro, integer(2).key()))      // origin

/// A size in which a master product comes.
TELVORAN_TABLE(MASTAL,
    (MastCod,  bigInteger(10).key()),  // master product
    (TalleNro, integer(3).key()))      // size

/// A variant in which a master product comes.
TELVORAN_TABLE(MASVAR,
    (MastCod, bigInteger(10).key()),  // master product
    (VariNro, integer(1).key()))      // variant

/// A colour in which a master product comes.
TELVORAN_TABLE(MASCOL,
    (MastCod, bigInteger(10).key()),  // master product
    (ColrCod, integer(4).key()))      // colour

// clang-format on

} // namespace telvoran
