#pragma once

#include "platform/values/decimal.h"

// An amount in Spanish words: "ciento quince con 50/100.". One that is above 0 and below 1, negative,
// or of more than 15 whole digits gives the empty text.

namespace telvoran {

/// In lower case.
QString xLetra(const Decimal& amount);

/// In lower case, with the "ó" of "millón" and "billón" as the ERP's text printers code it.
QString xLetter(const Decimal& amount);

/// In upper case, but for "y" and "con".
QString xUpperLetter(const Decimal& amount);

} // namespace telvoran
