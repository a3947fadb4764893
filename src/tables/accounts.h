#pragma once

#include "tables/codes.h"

// The chart of accounts, and the tables that choose an account.

namespace telvoran {

// clang-format off

/// An account of the chart of accounts.
TELVORAN_TABLE(RUBROS,
    (Cod_rubro,  accountCode.key()),  // code of five levels
    (Tipo_cta_r, text(1)),           // "S" monetary, "N" not, blank when it does not apply
    (Nom_rubro,  text(30)),          // name
    (Dif_cambio, text(1)),           // exchange-difference or fixed-asset class
    (RubrCarpAb, text(1)),           // "S" when it takes an auxiliary cost centre
    (RubCeCoEs,  text(1)),           // "S" when it takes a structural cost centre
    (OrdOAF1,    integer(4)),        // its line in the statement of funds
    (Cod_moneda, integer(2)),        // currency it is held in
    (CarpTip,    text(4)))           // default folder type of its lines

/// Chapters, sub-chapters, rubros and sub-rubros only gather the accounts under them.
constexpr bool isGroupingAccount(int code) { return code % 1000 == 0; }

/// An imputation: the code through which entries post to an account.
TELVORAN_TABLE(IMPUTA,
    (Cod_imputa, imputationCode.key()),  // code
    (Cod_rubro,  accountCode))           // account

/// The account of an automatic role (discounts, rounding and the like).
TELVORAN_TABLE(CONAUT,
    (Con_pre,    integer(3).key()),  // set of accounts; the posting reads set 0
    (ConNroPant, integer(3).key()),  // role
    (Cod_imputa, imputationCode))    // account

/// An account that replaces the default one for one party and currency.
TELVORAN_TABLE(AUXRUB,
    (AuxRTipo,   text(3).key()),     // kind of party; "DXV" is a customer
    (AuxRNro,    integer(8).key()),  // its number
    (Cod_moneda, integer(2).key()),  // currency
    (AuxRImputa, imputationCode))    // account; 0 when none

/// A restriction on an account.
TELVORAN_TABLE(RESTRI,
    (RestLin,   integer(6)),   // line
    (Cod_rubro, accountCode))  // account

/// An account's membership of a grouping.
TELVORAN_TABLE(AGRRUB,
    (AgruCod,   integer(6).key()),   // grouping
    (Cod_rubro, accountCode.key()))  // account

/// The accounts of one subfamily in one sector, in place of the subfamily's own.
TELVORAN_TABLE(SECIMP,
    (Cod_sector, integer(3).key()),  // sector
    (Cod_famili, integer(3).key()),  // family
    (SFamCod,    integer(6).key()))  // subfamily

// clang-format on

} // namespace telvoran
