#pragma once

#include "accounting/entry_line.h"
#include "accounting/sale_account.h"
#include "costing/unit_cost.h"
#include "rates/percentages.h"
#include "rates/vat.h"
#include "tables/documents.h"

#include <vector>

// A sales document with all its accounts, rates and costs looked up, and the arithmetic that turns it
// into entry lines.

namespace telvoran {

/// Whether a type is that of a withholding receipt or of its return. They carry no VAT.
bool isWithholding(const QString& documentType);

/// What a sold product cost, and the accounts between which that moves.
struct ItemCost {
    StockCost unit{};
    Decimal stockAccount{};
    Decimal costAccount{};
    bool fillsPrecio2 = false; ///< the document's line is to keep the national unit cost
};

/// A line of a document that is posted line by line.
struct SoldItem {
    int lineNumber = 0;
    QString description{};
    SaleAccount sale{};
    Decimal quantity{};
    Decimal price{};
    Decimal discountFactor = 1; ///< what the line's own discounts leave
    Decimal net{};              ///< after them, and before the document's
    std::optional<ItemCost> cost{};
};

/// The net of a document that is posted as one amount.
struct SingleAmount {
    Decimal account{};
    Decimal net{};
    int vatCode = 0;
    bool isReservation = false; ///< the document is to keep the account's code in `DocuDUA`
};

/// Who owes the document's total.
struct Debtor {
    int number = 0;
    QString name{};
    Decimal account{};
    FolderKey folder{};
};

/// The entries that a document goes into.
struct SaleEntries {
    int sales = 0;
    int costOfSales = 0; ///< 0 when no cost is posted
    EntryForm form = EntryForm::Detailed;
};

/// A document, ready to be posted.
struct Sale {
    DocumentKey key{};
    SaleEntries entries{};
    Debtor debtor{};
    int currency = 0;
    Date exchangeDate{};
    int branch = 0;
    FolderKey folder{};
    int sector = 0;
    int section = 0;

    Decimal total{};
    Decimal discountFactor = 1; ///< what the document's discounts leave
    std::vector<SoldItem> items{};
    std::optional<SingleAmount> singleAmount{}; ///< in place of items
    VatTable vat{};

    bool separatesDiscounts = false;
    Decimal surchargeAccount{};
    Decimal discountAccount{};
    Decimal roundingAccount{};
};

/// The lines of both entries, in the order in which they are written. Some may have no amount.
std::vector<EntryLine> entryLinesOf(const Sale& sale);

/// A line of the sale's rounding account, on the side of its revenue.
EntryLine roundingLineOf(const Sale& sale, const Decimal& amount);

} // namespace telvoran
