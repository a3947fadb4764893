#pragma once

#include "einvoice/issuing/sales_document.h"

namespace telvoran {

/// What was withheld under one code.
struct WithheldTotal {
    QString code;
    Decimal amount;
};

/// A document's totals, rounded to cents, by the indicator of the items that they add up: each line's amount
/// goes to the total of its item's indicator. They come from the lines' net amounts, also where the items of
/// the CFE carry gross prices.
struct Amounts {
    Decimal basic{};
    Decimal basicVat{};
    Decimal minimum{};
    Decimal minimumVat{};
    Decimal otherRate{}; ///< at rates that are neither basic, minimum nor 0
    Decimal otherRateVat{};
    Decimal exempt{};
    Decimal nonBillable{};
    /// As a positive amount, which is subtracted. The non-billable total is rounded once, after the discount
    /// on the whole, so this is what its items must come to for that total to stand.
    Decimal nonBillableNegative{};
    Decimal exported{};
    Decimal withheld{};
    std::vector<WithheldTotal> withheldByCode{};
    /// 0 when the document's own amount stands in for its lines.
    int countedLines = 0;

    /// `MontoNF`
    [[nodiscard]] Decimal nonBillableTotal() const { return nonBillable - nonBillableNegative; }
    /// What the items of one indicator add up to, with their VAT where they carry it; nothing for an
    /// indicator that no total of the document holds.
    [[nodiscard]] std::optional<Decimal> chargedAs(BillingIndicator indicator, bool withVat) const;
};

/// Whether a line takes part in the totals.
bool isCounted(const SalesDocument& document, const SalesLine& line);

/// Whether an item's price includes its VAT: a ticket's of a taxed class, since a ticket carries gross amounts
/// and an e-Boleta's purchases bear none.
bool includesVat(const SalesDocument& document, BillingIndicator indicator);

/// A line's price after its own discounts, not rounded.
Decimal unitPriceOf(const SalesLine& line);

/// How an export remittance shows a line: its quantity to the three decimals that the schema admits, a negative
/// price turned into a negative quantity, a price of at most six decimals, and their product to the cent, which
/// is the line's own amount wherever such a price can make it.
struct RemittedItem {
    Decimal quantity;
    Decimal price;
    Decimal amount;
};
RemittedItem remittedItemOf(const SalesLine& line);

/// What an export remittance carries of a line: its quantity as the sale holds it times its price after its own
/// discounts, `unitPrice`, to the cent.
Decimal remittedAmountOf(const SalesLine& line, const Decimal& unitPrice);

/// Quantity times price times rate, not rounded.
Decimal withheldOn(const SalesLine& line);

/// `IndFact` of a line's item, which decides the total that its amount goes to. Each sub-document's schema
/// admits only some.
BillingIndicator indicatorOf(const SalesDocument& document, const SalesLine& line);
/// The same for the item that stands for a document without counted lines.
BillingIndicator indicatorOfGoods(const SalesDocument& document);

Amounts workOutAmounts(const SalesDocument& document);

} // namespace telvoran
