#pragma once

#include "platform/context.h"
#include "tables/currencies.h"

namespace telvoran {

/// How old the dollar's rate may be.
enum class RateAge {
    Recent, ///< the newest of the 60 days up to the date: the ERP's criteria "<", "<=" and ">"
    SameDay ///< of that very date: its criterion "="
};

/// Which of the dollar's three daily values is its rate.
enum class DollarRate {
    Ordinary, ///< `Imp_cotiz`
    Buying,   ///< `Arbitraje_`: the ERP's "C"
    Selling   ///< `MoneIndice`: its "V"
};

/// Converts an amount between two currencies at a date, through the dollar, without rounding.
/// A missing rate gives 0; the same currency on both sides needs none.
Decimal pxchange(Context& ctx, const Decimal& amount, int from, int to, Date date, RateAge age = RateAge::Recent,
                 DollarRate dollarRate = DollarRate::Ordinary);

/// The index value of a currency in force at a date, such as that of the indexed unit; 0 when none is.
Decimal pgetbase(Context& ctx, int currency, Date date);

/// The currency of the account behind an imputation; the national one when either is missing.
int pgetmone(Context& ctx, const Decimal& imputation);

} // namespace telvoran
