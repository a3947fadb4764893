#pragma once

#include "accounting/entry.h"
#include "platform/context.h"

namespace telvoran {

/// All documents that agree in these collect in one entry, for as long as it stays open.
struct EntryHeader {
    Journal journal = Journal::None;
    EntryKind kind{};
    Date date{};
    int branch = 0;
    int user = 0; ///< 0 for the one logged in here or, without one, user 1
};

/// An entry to post into.
struct OpenEntry {
    int number = 0;                       ///< 0 when none could be opened
    EntryForm form = EntryForm::Detailed; ///< as the journal's preferences prescribe, if it has any
    int user = 0;
};

/// Finds the open entry with that header or, unless the caller has a `fallback` number, opens one.
/// It commits.
OpenEntry pcassis(Context& ctx, EntryHeader header, int fallback = 0);

/// Inserts the header of an empty entry, and leaves it pending for its footer.
DataStatus pgencab(Context& ctx, int number, const EntryHeader& header);

} // namespace telvoran
