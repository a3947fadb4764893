#pragma once

#include "tables/codes.h"

// Accounting entries and monthly balances. Other programs post into the same rows.

namespace telvoran {

// clang-format off

/// The header of an accounting entry.
TELVORAN_TABLE(CABAST,
    (Nro_asient, integer(6).key()),  // entry number
    (Fecha_asie, date()),            // date
    (Tipo_diari, integer(1)),        // journal
    (UltPie,     integer(1)),        // number of its last footer line
    (UsuaCod,    integer(3)),        // user who opened it
    (CSucuCod,   integer(3)),        // branch
    (Asto_actua, text(1)),           // kind: "V" sales, "X" cost of sales, "M" purchases
    (NroAsAn,    integer(6)),        // above 0, it takes no further documents
    (AnNroAs,    integer(6)),        // kept for other programs
    (CajaUlti,   integer(6)),        // kept for other programs
    (Tmn_debe,   number(14, 2)),     // total debit, national currency
    (Tmn_haber,  number(14, 2)),     // total credit, national currency
    (Tda_debe,   number(14, 2)),     // total debit, dollars
    (Tda_haber,  number(14, 2)),     // total credit, dollars
    (Cult_numer, integer(5)))        // last line number handed out

/// A line of an accounting entry. Amounts are never negative.
TELVORAN_TABLE(LINAST,
    (Nro_asient, integer(6).key()),  // entry
    (Nro_renglo, integer(5).key()),  // line number, from 1
    (Cod_imputa, imputationCode),    // account
    (Imp_mn,     number(14, 2)),     // amount in national currency
    (Imp_me,     number(12, 2)),     // in the account's currency; 0 when that is national
    (Debe_haber, text(1)),           // "D" debit, "H" credit
    (Fec_cotiza, date()),            // rate date
    (Dol_ajusta, number(12, 2)),     // amount in dollars
    (Asto_compr, text(22)),          // voucher; blank when the line sums several
    (Line_conce, text(30)),          // text; blank when the line sums several
    (RengSucu,   integer(3)),        // branch
    (FechaAsien, date()),            // date of the entry
    (CarpTipo,   text(4)),           // folder type
    (CarpNro,    integer(9)),        // folder number
    (SinCotAuto, integer(1)),        // 1 on every line written here
    (Cod_sector, integer(3)),        // sector
    (Cod_seccio, integer(3)),        // section
    (AstoDeveng, text(1)),           // "A" on an accrual line
    (Imp_mh,     number(14, 2)),     // kept for other programs
    (LNroAsAn,   integer(6)))        // kept for other programs

/// A footer line of an accounting entry.
TELVORAN_TABLE(PIEAST,
    (Nro_asient, integer(6).key()),  // entry
    (Pie_asient, integer(1).key()),  // line number
    (Pie_concep, text(50)),          // text
    (PNroAsAn,   integer(6)))        // kept for other programs

/// The entry counter, shared by all journals.
TELVORAN_TABLE(NUMAST,
    (Num_asto, integer(6).key()),  // only row 0 is used
    (Ult_asto, integer(6)))        // last entry number handed out

/// The balance of an account in one month and branch.
TELVORAN_TABLE(COSAME,
    (Cod_imputa, imputationCode.key()),  // account
    (RubFecha,   date().key()),        // last day of the month
    (SucuCod,    integer(3).key()),    // branch
    (RubMnD,     number(14, 2)),       // debits, national currency
    (RubMnC,     number(14, 2)),       // credits, national currency
    (RubMeD,     number(14, 2)),       // debits, the account's currency
    (RubMeC,     number(14, 2)),       // credits, the account's currency
    (RubDaD,     number(14, 2)),       // debits, dollars
    (RubDaC,     number(14, 2)),       // credits, dollars
    (RubIPMD,    number(14, 2)),       // kept for other programs
    (RubIPMC,    number(14, 2)),       // kept for other programs
    (RubMhD,     number(14, 2)),       // kept for other programs
    (RubMhC,     number(14, 2)),       // kept for other programs
    (RubIPMH,    number(14, 2)))       // kept for other programs

// clang-format on

} // namespace telvoran
