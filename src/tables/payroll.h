#pragma once

#include "platform/db/table.h"

// As much of the payroll as the value of an hour of labour needs.

namespace telvoran {

// clang-format off

/// An employee.
TELVORAN_TABLE(PERSON,
    (Cod_per,    integer(6).key()),  // number
    (Cod_cargo,  integer(5)),        // job position
    (Cod_horari, integer(6)),        // work schedule
    (Fecegr_per, date()))            // day of leaving; empty while employed

/// A work schedule.
TELVORAN_TABLE(HORARI,
    (Cod_horari, integer(6).key()),  // code
    (Hxd_horari, number(5, 2)))      // hours per day

/// A line of a payroll settlement.
TELVORAN_TABLE(SUEUNI,
    (Cod_per,    integer(6)),     // employee
    (Cod_hade,   integer(4)),     // concept
    (Fech_liq,   date()),         // date of the settlement
    (Liq_tipo,   text(3)),        // kind of settlement
    (Liq_total,  number(14, 2)),  // amount, in national currency
    (Liq_cantid, number(12, 2)))  // months, days or hours that it pays for

/// A payroll concept: an earning or a deduction.
TELVORAN_TABLE(HABYDE,
    (Cod_hade,  integer(4).key()),  // code
    (Form_hade, integer(2)))        // form, which says how its lines count

// clang-format on

} // namespace telvoran
