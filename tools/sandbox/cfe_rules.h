#pragma once

#include "sandbox/parsed_xml.h"

#include <QString>

namespace telvoran::sandbox {

// The authority's rules for one CFE, checked whether or not its schemas are at hand. Each check returns
// what is wrong, or an empty text.

/// What breaks the form that the schemas give: a sub-document holding another one's type code, a receiver
/// that its sub-document does not admit, more items than it admits.
QString cfeFormFault(const ParsedXml& cfe);

/// What breaks the published rules on amounts: a foreign currency without its rate, an item whose amount is not
/// its quantity times its price less its discount and with its surcharge, totals of a class of VAT or
/// of exports unlike what the items show, a total or an amount to pay unlike the sum of its parts, an export
/// remittance's total unlike the sum of its items, and a withholding receipt's total unlike the sum of its totals
/// by code.
QString cfeAmountsFault(const ParsedXml& cfe);

/// A receiver's tax id or identity card whose check digit is wrong.
QString cfeReceiverFault(const ParsedXml& cfe);

} // namespace telvoran::sandbox
