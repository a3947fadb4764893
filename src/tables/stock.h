#pragma once

#include "tables/codes.h"

// Stock movements, counts and values. Other programs write them.

namespace telvoran {

// clang-format off

/// A movement of one product in one depot. No key of it is relied on.
TELVORAN_TABLE(STKMOV,
    (Cod_prod,   productCode),     // product
    (Cod_deposi, integer(3)),      // depot
    (StkMFech,   date()),          // date
    (StkmOrden,  text(20)),        // sort key: yyyymmdd, then the order within the day
    (SisCod,     text(3)),         // system that made it: "COM" purchases, "ST…" stock
    (StkMTipo,   text(7)),         // type of the document behind it
    (StkMNro,    integer(7)),      // number of that document
    (StkMCuen,   integer(6)),      // counterpart of that document
    (StkMLin,    integer(3)),      // line of that document
    (StkMLogCan, number(14, 3)),   // quantity; exits are negative
    (StkMOriCan, number(14, 3)),   // quantity of origin, which breaks ties within a day
    (StkMBltCan, integer(9)),      // packages; exits are negative
    (StkMCMNUCo, number(14, 4)),   // its own unit cost, national currency
    (StkMCMOUCo, number(14, 4)),   // its own unit cost, the account's currency
    (StkMCUSUCo, number(14, 4)),   // its own unit cost, dollars
    (StkMCMNPon, number(14, 4)),   // average cost after it, national currency
    (StkMCMOPon, number(14, 4)),   // average cost after it, the account's currency
    (StkMCUSPon, number(14, 4)))   // average cost after it, dollars

/// The count of a product in a depot. Depot 0 holds all depots together, with the costs.
TELVORAN_TABLE(INVFIS,
    (Cod_prod,   productCode.key()),     // product
    (Cod_deposi, integer(3).key()),      // depot
    (InvFFch,    date().key()),          // date of the count
    (InvFStat,   integer(2)),            // state of the count
    (InvFCant,   number(14, 3)),         // quantity
    (InvFBlts,   integer(9)),            // packages
    (InvFPondMN, number(14, 4)),         // average cost, national currency
    (InvFPondMC, number(14, 4)),         // average cost, dollars
    (InvFUComMN, number(14, 4)),         // last purchase cost, national currency
    (InvFUComMC, number(14, 4)),         // last purchase cost, dollars
    (InvFUComFc, date()))                // date of that purchase

/// An inventory closing.
TELVORAN_TABLE(INVEFI,
    (Cod_deposi, integer(3).key()),  // depot; 0 for the whole stock
    (InvFFch,    date().key()))      // date

/// A depot.
TELVORAN_TABLE(DEPOSI,
    (Cod_deposi, integer(3).key()),  // code, 1 to 999
    (Des_deposi, text(30)))          // name

/// A product in a depot: its minimum there, and what other programs keep of its stock and costs.
TELVORAN_TABLE(STKDEP,
    (Cod_prod,   productCode.key()),     // product
    (Cod_deposi, integer(3).key()),      // depot
    (StkDMinimo, number(11, 3)),         // minimum stock in this depot
    (StkDUComFe, date()),                // date of the last purchase into it
    (Stk_deposi, number(11, 3)),         // stock
    (StkDCMNPon, number(13, 4)),         // average cost, national currency
    (StkDCMOPon, number(13, 4)),         // average cost, the other currency
    (StkDCUSPon, number(13, 4)),         // average cost, dollars
    (StkDCMNUCo, number(13, 4)),         // last purchase cost, national currency
    (StkDCMOUCo, number(13, 4)),         // last purchase cost, the other currency
    (StkDCUSUCo, number(13, 4)))         // last purchase cost, dollars

/// A further code of a product in a depot. Other programs keep it.
TELVORAN_TABLE(LOTDEP,
    (Cod_prod,   productCode.key()),  // product
    (LoteCod,    text(15).key()),     // the further code
    (Cod_deposi, integer(3).key()))   // depot

/// `Cod_deposi` of the counts and closings that stand for all depots together.
inline constexpr int allDepots = 0;

/// The link of a transfer to a folder.
TELVORAN_TABLE(TRASIE,
    (RasiTip,  text(7)),     // type of the transfer
    (RasiNro,  integer(7)),  // number of the transfer
    (CarpTipo, text(4)))     // type of the folder

/// The replacement value of a product from a date on.
TELVORAN_TABLE(VREPO,
    (Cod_prod,  productCode.key()),     // product
    (VRepoFech, date().key()),          // first day on which it holds
    (VRepoMone, integer(2)),            // currency
    (VRepoImpo, number(14, 4)))         // value of one unit

// clang-format on

} // namespace telvoran
