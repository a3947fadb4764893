#pragma once

#include "einvoice/issuing/sales_document.h"
#include "einvoice/store/cfe_record.h"

#include <vector>

// What a daily report reads. Which CFEs a day holds, and each one's type, series, number and class, come from the
// program's record of what it signed: the ERP's rows may have been renumbered, recoded or given another customer
// since. The amounts come from the lines of the row that holds the signing, known by its signature's digest. The date
// and source of its exchange rate differ from those of the CFE on purpose.

namespace telvoran {

/// A signed document as the daily report sees it.
struct ReportedDocument {
    /// The key of its row today, whose lines give its amounts; that of its signing when the row is gone.
    DocumentKey key{};
    /// As it was signed.
    CfeNumber cfe{};
    DgiState state = DgiState::Accepted;
    CfeClass cfeClass = CfeClass::None;
    int cfeType = 0;
    int branchCode = 0;
    Date issued{};
    Decimal basicRate{};
    Decimal minimumRate{};
    /// National currency per unit of the document's.
    Decimal currencyFactor = 1;
    Decimal firstDiscount{};
    Decimal secondDiscount{};
    /// All of them, also those without a product, which count only towards the net amount of the threshold.
    std::vector<SalesLine> lines{};
    /// The net amount and its VAT rate, which stand in for missing lines.
    Decimal goods{};
    Decimal goodsRate{};

    /// Counted from its row, which holds no log and whose signing the record lacks.
    bool fromRow = false;

    /// Rejected or annulled: its number is used up, and its amounts count for nothing.
    [[nodiscard]] bool isAnnulled() const { return state < DgiState::Unsigned; }
};

/// Names the rows signed on a date, in a state that a report counts, whose log holds a CFE of the company's that the
/// record lacks: the record cannot say what such a day holds. Empty when there are none. A row without a log is
/// counted from the row, and one whose log is of another tax id is not the company's.
QString signedRowsTheRecordLacks(Context& ctx, Date date);

/// "FCCON A       1", or "FCCON A       1 y 3 más".
QString manyNamed(const QStringList& keys);

/// The documents signed on a date, whatever became of them, by type, branch and number.
std::vector<DocumentKey> documentsSignedOn(Context& ctx, Date date);

/// The CFEs that the program signed on a date and that the report counts, each once, in order of type, series and
/// number; nothing when the record cannot be read.
std::optional<std::vector<ReportedDocument>> readReportedDocuments(Context& ctx, Date date);

/// The same without their lines and rates: all that decides in which summary and range each is counted.
std::optional<std::vector<ReportedDocument>> readCountedDocuments(Context& ctx, Date date);

/// The CFEs that a report of these documents counts, contingency ones too, whose numbers it does not carry.
std::vector<CfeNumber> numbersOf(const std::vector<ReportedDocument>& documents);

} // namespace telvoran
