#pragma once

#include "platform/db/table.h"

// The recipes of produced products. Other programs write them.

namespace telvoran {

// clang-format off

/// A version of a product's recipe.
TELVORAN_TABLE(PRPROM,
    (PrPrProd,   bigInteger(15).key()),  // produced product
    (PrPrTipo,   text(4).key()),         // type of recipe; costing reads "X"
    (PrPrInicio, date().key()))          // first day on which it applies

/// A material of a recipe.
TELVORAN_TABLE(PRMP,
    (PrPrProd,   bigInteger(15).key()),  // produced product
    (PrPrTipo,   text(4).key()),         // type of recipe
    (PrPrInicio, date().key()),          // version
    (PrPrMatP,   bigInteger(15).key()),  // material
    (PrPrMPRef,  number(12, 2)),         // quantity produced; 0 when the need is fixed
    (PrPrMPCant, number(12, 2)),         // material needed for that quantity
    (PrMPRevisi, date()),                // version of the material's own recipe
    (PrPrMPCrit, text(4)),               // costing criterion of the material
    (PrPrMPList, integer(6)),            // price list for the criterion "PREC"
    (PrPrMPDto1, number(6, 2)),          // first discount, in percent
    (PrPrMPDto2, number(6, 2)),          // second discount, in percent
    (PrPrMPReca, number(6, 2)),          // surcharge, in percent
    (MapaCod,    integer(6)))            // map of its attributes

/// A labour line of a recipe.
TELVORAN_TABLE(ZHORAS,
    (PrPrProd,   bigInteger(15)),  // produced product
    (PrPrTipo,   text(4)),         // type of recipe
    (PrPrInicio, date()),          // version
    (ActiCod,    integer(4)),      // activity
    (PrPrHabRef, number(12, 2)),   // quantity produced; 0 when the count is fixed
    (PrPrHabCan, number(12, 2)),   // times performed for that quantity
    (PrPrHabPct, number(6, 2)))    // percentage added to the hourly value

/// An activity of production.
TELVORAN_TABLE(ACTIVI,
    (ActiCod,   integer(4).key()),  // code
    (ActiHs,    integer(4)),        // hours that it takes
    (ActiMin,   integer(4)),        // and minutes
    (ActiSeg,   integer(4)),        // and seconds
    (Cod_cargo, integer(5)))        // job position that performs it

// clang-format on

} // namespace telvoran
