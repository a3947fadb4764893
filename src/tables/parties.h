#pragma once

#include "tables/codes.h"

// Customers and suppliers.

namespace telvoran {

// clang-format off

/// A customer.
TELVORAN_TABLE(DEUDOR,
    (Nro_deudor, integer(6).key()),  // customer number
    (Nom_deudor, text(30)),          // name
    (DeuRazSoc,  text(50)),          // business name
    (Ruc_deudor, text(20)),          // tax id, identity card or foreign document
    (CateTip,    integer(2)),        // class, which says what that id is
    (Dir_deudor, text(40)),          // address
    (Cod_pais,   integer(3)),        // country
    (Cod_dep,    integer(3)),        // department
    (Cod_loc,    integer(5)),        // locality
    (Cod_lista,  integer(6)),        // price list
    (Cod_imputa, imputationCode),    // account
    (CodCobrad,  integer(3)),        // collector
    (DeudFAElec, date()),            // electronic issuer since
    (ClieMail2,  text(50)))          // mail address that the authority holds for it

/// A limit on what a supplier is owed or withheld.
inline constexpr auto supplierLimit = ColumnTypes::number(12, 2).shownAs("999999999.99");

/// A supplier or creditor.
TELVORAN_TABLE(ACREED,
    (Nro_acreed, supplierCode.key()),  // supplier number
    (Acr_fecha_, longDate),          // entered on
    (ProvLst1,   integer(6)),        // price list in national currency
    (ProvLst2,   integer(6)),        // price list in dollars
    (ProvApLst,  text(1)),           // whether it opens price lists
    (ProvTrRent, percent),           // income tax, in percent
    (PrTrIVA,    integer(1)),        // VAT treatment
    (ProvRetTOT, number(6, 2)),      // withholding regime
    (Nom_acreed, text(30)),          // name
    (Ruc_acreed, text(14)),          // tax id
    (Dir_acreed, text(40)),          // address
    (AcreRzSoc,  text(50)),          // business name
    (Acr_cod_po, text(12)),          // postal code
    (Tel_fax_ac, text(30)),          // telephone
    (Acr_tope_c, supplierLimit),     // credit limit
    (Acr_bonifi, percent),           // bonus, in percent
    (ProFax,     text(15)),          // fax
    (ProeMail,   text(50)),          // mail address
    (ProvStat,   integer(1)),        // status of the account
    (ProvRef1,   text(80)),          // first reference
    (ProvRef2,   text(80)),          // second reference
    (ProvRetRg,  percent),           // kept by the supplier screens
    (ProvTopeRg, supplierLimit),     // net limit for withholding receipts
    (ProvTRMon,  integer(2)),        // currency of that limit
    (ProvRetIVA, percent),           // kept by the supplier screens
    (ProvFAElec, longDate),          // electronic issuer since
    (DPRO_DESC,  percent),           // discount, in percent
    (DPRO_RF,    percent),           // surcharge, in percent
    (DPRO_TIPDO, integer(3)),        // kept by the supplier screens
    (PlazValor1, integer(2)),        // first term value
    (PlazValor2, integer(2)),        // second term value
    (PlazValor3, integer(2)),        // third term value
    (Actualiza,  integer(1)),        // kept by the supplier screens
    (ProvEMail2, text(40)),          // mail address for the receipt of goods
    (Cod_pais,   integer(3)),        // country
    (Cod_dep,    integer(3)),        // department
    (Cod_loc,    integer(5)),        // locality
    (ZonaCod,    text(4)),           // zone
    (Cod_ramo,   integer(3)),        // line of business
    (Cod_imputa, imputationCode),    // account
    (PlazCod,    integer(3)),        // payment term
    (PoliCod,    integer(3)),        // commercial policy
    (Acr_ult_li, integer(6)))        // kept for other programs

/// One of the authority's withholdings that a supplier is subject to: one line of each form.
TELVORAN_TABLE(ACRRET,
    (Nro_acreed, integer(6).key()),  // supplier
    (DGIRForm,   integer(4).key()),  // withholding form
    (DGIRLin,    integer(3)))        // line of that form

/// The status of a supplier's account from a moment on.
TELVORAN_TABLE(ACRSTT,
    (Nro_acreed, integer(6).key()),    // supplier
    (ProvFeStat, dateTime().key()),    // from when it applies
    (CueSCod,    integer(3)))          // status

/// A status that a supplier's account can have.
TELVORAN_TABLE(CUESTT,
    (CueSCod, integer(3).key()),  // code
    (CueSDet, text(25)))          // description

/// A line of business of suppliers.
TELVORAN_TABLE(RAMOS,
    (Cod_ramo, integer(3).key()),  // code
    (Des_ramo, text(30)))          // description

/// A commercial policy towards a supplier.
TELVORAN_TABLE(POLITI,
    (PoliCod, integer(3).key()),  // code
    (PoliDes, text(40)))          // description

/// A line of a supplier's account with another program of the ERP.
TELVORAN_TABLE(ACRLIN,
    (Nro_acreed, integer(6).key()),  // supplier
    (Acr_linea,  integer(3).key()))  // line

/// A supplier of a product group.
TELVORAN_TABLE(FAMPRO,
    (ProdGrupCo, integer(3).key()),    // group
    (Nro_acreed, supplierCode.key()))  // supplier

/// A segment of a supplier's offer, for one subfamily.
TELVORAN_TABLE(SEGMENTO,
    (SegmId,     integer(3).key()),  // segment
    (Nro_acreed, integer(6).key()),  // supplier
    (Cod_famili, integer(3).key()),  // family
    (SFamCod,    integer(6).key()))  // subfamily

// clang-format on

} // namespace telvoran
