#pragma once

#include "tables/documents.h"

namespace telvoran {

struct Context;

/// Asks what became of a recently signed document, by the token in its log or else by its number,
/// and stores the state if the authority has decided. Commits.
void pdaemdgi3(Context& ctx, const DocumentKey& key);

} // namespace telvoran
