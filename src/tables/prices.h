#pragma once

#include "tables/codes.h"

// Price lists, dated prices and payment terms.

namespace telvoran {

// clang-format off

/// A price list.
TELVORAN_TABLE(LISTA,
    (Cod_lista,  integer(6).key()),  // code; list 1 is the base sale list
    (Des_lista,  text(10)),          // description
    (Cod_moneda, integer(2)),        // currency of its prices
    (ListaTipo,  text(1)),           // blank for a sale list, "C" for a purchase list
    (CodListAso, integer(6)),        // list to fall back on; 0 when none
    (DesListAso, text(10)),          // kept for other programs
    (ListaDFePr, date()),            // kept for other programs
    (ListaHFePr, date()),            // kept for other programs
    (ListaDFeBl, date()),            // kept for other programs
    (ListaHFeBl, date()))            // kept for other programs

/// A product in a price list.
TELVORAN_TABLE(PRODPR,
    (Cod_lista,  integer(6).key()),                       // list
    (Cod_prod,   productCode.key()),                      // product
    (Upre_imesi, integer(7)),                             // units of the excise tax
    (PromAble,   text(1)),                                // "S" when promotions apply
    (CodCaPro,   integer(3)),                             // kept for other programs
    (Upre_venta, number(12, 4).shownAs("9999999.9999")),  // units that one price covers
    (Precio_vig, number(13, 4)),                          // price in force when it was last worked out
    (VigFecha,   date()),                                 // date of the next scheduled price
    (VigPromo,   integer(6)),                             // kept for other programs
    (Cod_imesi,  integer(3)),                             // excise tax code
    (Pcod_iva,   integer(3)),                             // VAT code
    (Lista_impu, imputationCode),                         // sales account
    (PromoPct,   number(6, 2)),                           // kept for other programs
    (PrecioMapa, integer(6)))                             // map that scales its price

/// The price of a product in a list from a date on.
TELVORAN_TABLE(FECHAP,
    (Cod_lista,  integer(6).key()),                        // list
    (Cod_prod,   productCode.key()),                       // product
    (Fecha_prec, longDate.key()),                          // first day on which it applies
    (Precio_lis, number(13, 4).shownAs("99999999.9999")),  // price without VAT; 0 counts as none
    (VigHFMai,   date()))                                  // last day of its guarantee; empty when none

/// A payment term that a credit policy offers for a subfamily.
TELVORAN_TABLE(POLITE,
    (PoliCod,    integer(3)),    // credit policy
    (PoliMoneda, integer(2)),    // currency of the policy
    (Cod_famili, integer(3)),    // family
    (SFamCod,    integer(6)),    // subfamily
    (PlazCod,    integer(3)),    // payment term
    (PlazSug,    text(1)),       // "S" marks the suggested term
    (PlazRecF,   number(8, 3)),  // financing surcharge, in percent
    (SFamCPct,   number(6, 2)))  // further surcharge of the subfamily, in percent

/// A subfamily that a credit policy names.
TELVORAN_TABLE(POLMSF,
    (PoliCod,    integer(3).key()),  // credit policy
    (PoliMoneda, integer(2).key()),  // currency of the policy
    (Cod_famili, integer(3).key()),  // family
    (SFamCod,    integer(6).key()))  // subfamily

/// A general promotion, which a subfamily may name.
TELVORAN_TABLE(KPROMO,
    (kPrmCod, integer(3).key()))  // code

/// A payment term.
TELVORAN_TABLE(PERFIL,
    (PlazCod,  integer(3).key()),  // code
    (MPagCuot, integer(3)),        // number of instalments
    (PlazDesc, text(30)))          // description

// clang-format on

} // namespace telvoran
