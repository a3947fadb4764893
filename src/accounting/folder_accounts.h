#pragma once

#include "accounting/entry.h"
#include "platform/context.h"

namespace telvoran {

/// The folder associated with a folder; none when that one is missing.
FolderKey pcarpaso(Context& ctx, const FolderKey& folder);

/// The account of a folder or, failing that, of its type; 0 when neither has one.
Decimal pcarpimpu(Context& ctx, const FolderKey& folder);

/// The account that one party has for one currency, or `fallback` when it has none.
Decimal pauxrub(Context& ctx, const QString& kind, int number, int currency, const Decimal& fallback);

/// The collector of a collection folder; 0 when the folder is missing.
int collectorOf(Context& ctx, const FolderKey& folder);

} // namespace telvoran
