#pragma once

#include "platform/context.h"
#include "tables/documents.h"

namespace telvoran {

/// Posts one sales document into its day's sales entry and, when the preferences ask for it, into the
/// cost-of-sales entry: whole and once, or not at all. It commits.
///
/// A document that is missing, void or posted is left alone. One that cannot be posted keeps its
/// `DocuNAsie` of 0, and an audit line says why.
void pasiven2(Context& ctx, const DocumentKey& key);

} // namespace telvoran
