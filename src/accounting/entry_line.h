#pragma once

#include "accounting/entry.h"
#include "platform/context.h"

#include <optional>

namespace telvoran {

/// Amounts that need no conversion, as those of a cost. They count only with a national amount and an
/// other currency, and then take the place of the line's own amount.
struct GivenAmounts {
    Decimal national{};
    Decimal dollars{};
    Decimal other{};
    int otherCurrency = 0;
};

/// One amount to be posted. A negative one goes to the other side.
struct EntryLine {
    int entry = 0;
    Decimal account{};
    Side side = Side::Debit;
    Decimal amount{};
    int currency = 0;
    Date exchangeDate{};
    QString text{};
    QString voucher{};
    int branch = 0;
    /// For merging, the type is a prefix: an empty one joins any folder of that number.
    FolderKey folder{};
    int sector = 0;
    int section = 0;
    EntryForm form = EntryForm::Detailed;
    GivenAmounts given{};
    bool isAccrual = false; ///< what the ERP asks for with the other currency 90
};

/// An amount in the three currencies that the ledger keeps, to the cent.
struct LedgerAmount {
    Decimal national{};
    Decimal account{}; ///< in the account's own currency; 0 when that is the national one
    Decimal dollars{};

    LedgerAmount& operator+=(const LedgerAmount& other);
    friend bool operator==(const LedgerAmount&, const LedgerAmount&) = default;
};

/// A line as it is written: with its final side and branch, and a value that is never negative.
struct ValuedLine : EntryLine {
    LedgerAmount value{};
};

/// Converts a line at its exchange date; a missing rate gives 0. Nothing for a line without any amount.
std::optional<ValuedLine> valued(Context& ctx, EntryLine line);

/// A line of a value that is known in the ledger's currencies already. A negative one goes to the other side.
ValuedLine valuedAs(EntryLine line, LedgerAmount value);

} // namespace telvoran
