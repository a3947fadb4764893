#pragma once

#include "einvoice/issuing/sales_document.h"
#include "einvoice/xml/types.h"

#include <optional>

// The last look at a filled CFE before it is signed, as the authority adds it up: a CFE that it would
// refuse is not signed, whatever filled it.

namespace telvoran {

/// What a ticket's or invoice's `MntTotal` comes to, as the authority adds it: each class total and its VAT.
Decimal addedTotal(const dgi_Totales& totals);
/// What its `MntPagar` comes to: `MntTotal` with what is retained, credited as tax and not billable.
Decimal addedPayable(const dgi_Totales& totals);

/// Why the authority would refuse the CFE of a document, as the short mark that its log keeps: totals that
/// differ from its items and discount lines, or a receiver that its kind does not admit. Nothing when it
/// would take it.
std::optional<QString> refusalOf(const dgi_CFEDefType& cfe, const SalesDocument& document);

} // namespace telvoran
