#pragma once

#include "platform/db/sql.h"
#include "platform/db/table.h"
#include "tables/codes.h"

// Products and their classification.

namespace telvoran {

class Database;

// clang-format off

/// A product.
TELVORAN_TABLE(PRODUC,
    (Cod_prod,   productCode.key()),     // article, size and colour
    (Prod_fecha, longDate),              // entered on
    (ProdFactor, number(9, 3).shownAs("99999.999")), // unit factor of its quantities
    (PridUPre,   number(12, 4).shownAs("9999999.9999")), // units per price of its new price rows
    (ProdIMEBA,  number(6, 3).shownAs("99.999")), // the value shown as "Propio"
    (Stkmax_pro, number(10, 2).shownAs("9,999,999.99")), // maximum stock
    (ProdTR,     integer(3)),            // replenishment time
    (ProdReUT,   text(1)),               // "S" when it needs specifications
    (DSTK_CONT_, text(1)),               // kept for the legacy system
    (DSTK_IVA,   integer(1)),            // kept for the legacy system
    (DSTK_CANT_, integer(2)),            // kept for the legacy system
    (DSTK_ABIER, text(1)),               // kept for the legacy system
    (DSTK_TIPET, text(1)),               // label: "N" none, "P" with price, "E" without
    (DSTK_COD_B, text(1)),               // kept for the legacy system
    (DSTK_PRECA, text(1)),               // kept for the legacy system
    (DSTK_MEDPU, text(1)),               // kept for the legacy system
    (DSTK_SIGUE, text(1)),               // kept for the legacy system
    (DSTK_DECIM, text(1)),               // "S" when its quantities have decimals
    (DSTK_PRECI, text(1)),               // kept for the legacy system
    (DSTK_COLEC, text(1)),               // collection: "G", "I", "V" or "E"
    (DSTK_DIFPR, integer(1)),            // kept for the legacy system
    (DSTK_CORTA, text(15)),              // short description
    (Des_prod,   text(40)),              // description
    (ProdCodAlt, text(15)),              // alternative code, its bar code
    (ProdMult,   bigInteger(15)),        // product that it is a multiple of
    (ProdUCOMFe, date()),                // date of the last purchase
    (ProdMastCo, bigInteger(10)),        // master product
    (ProdPeso,   number(12, 4).shownAs("9999999.9999")), // weight
    (ProdVol,    number(12, 4).shownAs("9999999.9999")), // volume
    (PartiCod,   integer(4)),            // batch
    (Stkmin_pro, number(10, 2).shownAs("9,999,999.99")), // default minimum stock of a depot
    (ProdStkMed, number(10, 2).shownAs("9999999.99")), // critical stock
    (Cosdo_prod, number(13, 4)),         // cost, dollars
    (Cosme_prod, number(13, 4)),         // cost, the other currency
    (Cosmn_prod, number(13, 4)),         // cost, national currency
    (Ucodo_prod, number(13, 4)),         // last purchase cost, dollars
    (Ucomn_prod, number(13, 4)),         // last purchase cost, national currency
    (Ucomo_prod, number(13, 4)),         // last purchase cost, the other currency
    (ProdMargen, percent),               // profit, in percent
    (ProdReinE,  number(7, 3).shownAs("999.999")), // export refund, in percent
    (ProdDetAbr, text(10)),              // abbreviation; in a withholding receipt, its code
    (DSTK_COD_P, text(16)),              // code assigned by the supplier
    (DSTK_FECUL, longDate),              // date of the last revaluation
    (DSTK_BAJA_, text(1)),               // "S" when withdrawn
    (DSTK_FEMPA, integer(2)),            // packing factor
    (DSTK_PROVE, supplierCode),          // default supplier
    (Cod_famili, integer(3)),            // family
    (SFamCod,    integer(6)),            // subfamily
    (ProdGrupCo, integer(3)),            // group
    (ColrCod,    integer(4)),            // colour
    (VariNro,    integer(1)),            // variant
    (TalleNro,   integer(3)),            // size
    (OrigNro,    integer(2)),            // origin
    (PesoMapa,   integer(6)),            // map that scales its weight
    (ProdComent, longText(1000)),        // notes
    (FabrCod,    integer(6)),            // kept for other programs
    (BSERCod,    integer(6)),            // kept for other programs
    (Stk_prod,   number(14, 3)),         // kept for other programs
    (UCOMCant,   number(14, 3)),         // quantity of the last purchase
    (UCOMMon,    integer(2)))            // kept for other programs

/// A model to which products belong, such as that of a vehicle or an appliance.
TELVORAN_TABLE(COMODE,
    (Cod_modelo, text(15).key()),  // code
    (Des_modelo, text(30)),        // description
    (MarkCod,    text(10)))        // brand

/// A year in which a model was made.
TELVORAN_TABLE(ANIOS,
    (Cod_modelo, text(15).key()),    // model
    (ModeAnio,   integer(4).key()))  // year

/// A model to which a product belongs, in one of the model's years.
TELVORAN_TABLE(PROMOD,
    (Cod_prod,   productCode.key()),     // product
    (Cod_modelo, text(15).key()),        // model
    (ModeAnio,   integer(4)))            // year

/// A code under which a factory knows a product.
TELVORAN_TABLE(CODFAB,
    (Cod_prod,   productCode.key()),     // product
    (Cod_fabric, text(20).key()),        // the factory's code, in the case typed
    (Des_fabric, text(42)),              // description
    (Fecha_fabr, longDate))              // date; empty when none

/// A family of products.
TELVORAN_TABLE(FAMILI,
    (Cod_famili, integer(3).key()),  // code
    (Des_famili, text(30)),          // name
    (FamiPct,    number(5, 2).shownAs("99.99")),  // commission, in percent
    (FamiLiFiTe, text(1)),           // "S" when it has end-of-season sales
    (FamiMastPi, bigInteger(10)),    // lowest master code
    (FamiMastTe, bigInteger(10)),    // highest master code
    (FamiPrdTes, bigInteger(15)),    // generic product for orders
    (FamiProdIn, bigInteger(15)),    // product for financial interest
    (FamiRango,  text(6)),           // preferred range
    (FamiDecima, text(1)))           // "N" when it refuses decimals

/// A subfamily, which gives its products their behaviour, unit, accounts and tax.
TELVORAN_TABLE(SUBFAM,
    (Cod_famili, integer(3).key()),  // family
    (SFamCod,    integer(6).key()),  // code within the family
    (PiezActua,  text(1)),           // "S" when it has serial numbers
    (StkActua,   text(1)),           // "S" when it is stocked
    (ComActua,   text(1)),           // "S" when it is bought
    (VenActua,   text(1)),           // "S" when it is sold
    (PdxActua,   text(1)),           // "S" when it is produced
    (ORDCActua,  text(1)),           // "S" when it takes purchase orders
    (PPRCActua,  text(1)),           // "S" when it takes price requests
    (CstActua,   text(1)),           // "S" when it is costed
    (LoteActua,  text(1)),           // "S" when it has lots
    (SFamTipo,   text(2)),           // type; "CT" and "OF" post no cost of sales
    (SFamAbrv,   text(6)),           // abbreviation
    (SFamDesc,   text(30)),          // description
    (SFamPrior,  text(1)),           // priority
    (SFamReinE,  number(7, 3).shownAs("999.999")),  // export refund, in percent
    (SFamCodPro, integer(6)),        // supplier on whose behalf it is sold
    (SFamIVACta, integer(3)),        // kept for other programs
    (SFamProdAj, bigInteger(15)),    // product for financial adjustments
    (SfamPromAb, text(1)),           // "X" switches promotions off
    (SFamPadre,  integer(6)),        // parent subfamily
    (SFamD2,     text(30)),          // second line of the description
    (Cod_medida, integer(3)),        // unit of measure
    (EmpaCod,    integer(3)),        // packing
    (ElabCod,    integer(3)),        // section that makes it
    (kPrmCod,    integer(3)),        // general promotion
    (Com_imputa, imputationCode),    // purchases and stock account
    (Ven_Imputa, imputationCode),    // sales account
    (Cst_Imputa, imputationCode),    // cost-of-sales account
    (Cmo_imputa, imputationCode),    // consumption account
    (ProdIva,    integer(3)))        // default VAT code

/// A unit of measure.
TELVORAN_TABLE(MEDIDA,
    (Cod_medida, integer(3).key()),  // code
    (Des_medida, text(10)))          // name

/// A further code of a product, which this program keeps as one of the product's bar codes.
TELVORAN_TABLE(LOTES,
    (Cod_prod,   productCode.key()),  // product
    (LoteCod,    text(15).key()),     // the code; one code may stand under several products
    (LoteMemo,   longText(2500)),     // kept for other programs
    (LoteDes,    text(30)),           // kept for other programs
    (LoteFchIni, date()),             // kept for other programs
    (LoteFchVto, date()),             // kept for other programs
    (LoteCant,   number(14, 3)),      // kept for other programs
    (LoteStkP,   number(14, 3)),      // kept for other programs
    (LoteCarT,   text(4)),            // kept for other programs
    (LoteCarN,   integer(9)),         // kept for other programs
    (LoteTipo,   integer(4)),         // kept for other programs
    (LoteBlts,   integer(9)),         // kept for other programs
    (LoteStkB,   integer(9)),         // kept for other programs
    (CrAmCod,    integer(9)))         // kept for other programs

/// A part that a supplier makes, recorded under one of a product's further codes. Other programs keep it.
TELVORAN_TABLE(PIEZAS,
    (PiezCod,  text(15).key()),  // code
    (PiezAcr,  integer(6)),      // supplier
    (Cod_prod, productCode),     // product of the further code
    (LoteCod,  text(15)))        // the further code

/// The item under which a scale knows a product.
TELVORAN_TABLE(BLZPRD,
    (Cod_prod, productCode.key()),  // product
    (BalaCod,  integer(3).key()),   // scale
    (BalaProd, integer(9)))         // the scale's item

/// A sample of a product that a supplier sent. Other programs keep it.
TELVORAN_TABLE(MUESTRA,
    (Nro_acreed, integer(6).key()),     // supplier
    (muesprod,   bigInteger(15).key()), // product
    (muesfech,   date().key()),         // day it came
    (muesoper,   integer(3).key()))     // operation

/// A kind of packing.
TELVORAN_TABLE(EMPAQU,
    (EmpaCod, integer(3).key()),  // code
    (EmpaDes, text(30)))          // name

/// An elaboration that a subfamily may name; the section of the same code gives its name.
TELVORAN_TABLE(ELABOR,
    (ElabCod, integer(3).key()))  // code

/// A section of the company, which makes what an elaboration of its code names.
TELVORAN_TABLE(SECCIO,
    (Cod_seccio, integer(3).key()),  // code
    (Des_seccio, text(20)))          // name

// clang-format on

/// Inserts a product row that holds only what a writer sets; every other column is blank, zero or the
/// empty date. All that create products go through here.
Outcome insertProduct(Database& db, qint64 code, ColumnValues values, OnLock onLock = OnLock::Report);
/// The same, for a row whose code is among its values, as a screen writes it.
Outcome insertProductRow(Database& db, const ColumnValues& values);

} // namespace telvoran
