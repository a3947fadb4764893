#pragma once

#include "platform/db/table.h"

// Currencies and their daily rates.

namespace telvoran {

// clang-format off

/// A currency.
TELVORAN_TABLE(MONEDA,
    (Cod_moneda, integer(2).key()),  // code
    (Nom_moneda, text(15)),          // name
    (Simbolo_mo, text(5)),           // symbol
    (MonEquDGI,  text(3)),           // its code in a CFE ("UYU", "USD")
    (ListaPreRe, number(10, 3)))     // rounding step of list prices; 0 means 0.01

/// `Cod_moneda` of the peso, in which every rate is expressed.
inline constexpr int nationalCurrency = 1;
/// `Cod_moneda` of the US dollar, through which every conversion goes.
inline constexpr int dollarCurrency = 2;

/// The rate of a currency on a day. Two reserved codes keep other daily values here.
TELVORAN_TABLE(COTIZA,
    (Cod_moneda, integer(2).key()),  // currency, or a reserved code
    (Fecha_coti, date().key()),      // day
    (Imp_cotiz,  number(12, 4)),     // national currency per unit
    (MoneIndice, number(12, 5)),     // index value; for a daily report, its sequence
    (Arbitraje_, number(12, 4)))     // units per dollar; for a daily report, its state

/// The reserved code whose rows hold the value of the indexed unit (UI).
inline constexpr int indexedUnitCurrency = 97;
/// The reserved code whose rows hold the state of each day's report at the tax authority.
inline constexpr int dailyReportCurrency = 98;

// clang-format on

} // namespace telvoran
