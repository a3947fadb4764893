#pragma once

#include "platform/db/table.h"

// The ERP's structured codes, and the other kinds of column that several tables share. Every table
// that holds one declares its column with one of these, so that each screen shows it in one picture.

namespace telvoran {

/// A product: article, size and colour.
inline constexpr auto productCode = ColumnTypes::bigInteger(15).shownAs("999999999 999 999");
/// An account: chapter, sub-chapter, rubro, sub-rubro and account.
inline constexpr auto accountCode = ColumnTypes::integer(9).shownAs("9,9,99,99,999");
/// An imputation, through which entries post to an account.
inline constexpr auto imputationCode = ColumnTypes::number(8, 3).shownAs("9999.999");
/// A supplier, or creditor.
inline constexpr auto supplierCode = ColumnTypes::integer(6).shownAs("999,999");
/// A date from which something applies, shown with its century.
inline constexpr auto longDate = ColumnTypes::date().shownAs("99/99/9999");

} // namespace telvoran
