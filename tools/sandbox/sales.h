#pragma once

#include "platform/db/database.h"
#include "tables/currencies.h"
#include "tables/documents.h"

// What the ERP's other programs do to the invented company's tables: they sell, and they queue jobs.

namespace telvoran::sandbox {

struct SaleLine {
    qint64 product = 0;
    Decimal quantity = 1;
    Decimal discount{};
    /// In place of the price and VAT rate of the sale's list.
    std::optional<Decimal> price{};
    std::optional<Decimal> rate{};
};

struct Sale {
    DocumentKey key;
    int customer = 1;
    std::vector<SaleLine> lines{};
    /// The price list, which gives the currency too.
    int list = 1;
    int branch = 1;
    Decimal discount{};
    /// For a note without lines: its net amount, and the tax code of it.
    Decimal amount{};
    int taxCode = 1;
    int daysOfCredit = 0;
    /// What else the document's row holds.
    ColumnValues more{};
};

/// Stores a sale with its lines and totals, without committing.
void addSale(Database& db, Date issued, const Sale& sale);

/// A day's trade: a document of every class that the daemon issues.
std::vector<Sale> salesOfADay();

/// Stores that many further sales of five lines each, and commits: tickets, and every fifth an invoice
/// to a customer who is sent its copy.
std::vector<DocumentKey> addManySales(Database& db, Date issued, int count);

/// Queues the jobs that post the invoices and the debit notes of a day in the night after it, and commits.
void queuePostingJobs(Database& db, Date issued);

} // namespace telvoran::sandbox
