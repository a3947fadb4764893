#pragma once

#include "platform/db/table.h"

// The kinds of column that several tables share, each with the picture in which the ERP shows it. A
// column declared with one is shown so on every form; one that the ERP shows as plain digits, such as
// the product that another is a multiple of, keeps its plain declaration.

namespace telvoran {

/// A product: article, size and colour.
inline constexpr auto productCode = ColumnTypes::bigInteger(15).shownAs("999999999 999 999");
/// An account: chapter, sub-chapter, rubro, sub-rubro and account.
inline constexpr auto accountCode = ColumnTypes::integer(9).shownAs("9,9,99,99,999");
/// An imputation, through which entries post to an account.
inline constexpr auto imputationCode = ColumnTypes::number(8, 3).shownAs("9999.999");
/// A supplier, or creditor.
inline constexpr auto supplierCode = ColumnTypes::integer(6).shownAs("999,999");
/// A percentage, with room for its sign.
inline constexpr auto percent = ColumnTypes::number(6, 2).shownAs("999.99");
/// A date shown with its century.
inline constexpr auto longDate = ColumnTypes::date().shownAs("99/99/9999");

} // namespace telvoran
