#pragma once

#include "accounting/entry_line.h"

#include <QStringList>

#include <span>

namespace telvoran {

/// Writes lines into their entries, and adds them to the entries' totals and the monthly balances.
///
/// Nothing is committed, so that the caller can make all of it durable at once. Since an audit line
/// commits, the remarks are handed back, to be audited afterwards. Nothing is handed back when an entry
/// is missing or a statement failed; the caller must then roll back.
std::optional<QStringList> pgrlinew(Context& ctx, std::span<const ValuedLine> lines);

/// The next line number of an entry whose header the caller holds: above `lastHandedOut`, and above
/// every line that exists.
int psumras(Context& ctx, int entry, int lastHandedOut);

/// The date before which the books are blocked; empty when they are not.
Date pfecbloq(Context& ctx);

} // namespace telvoran
