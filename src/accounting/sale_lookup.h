#pragma once

#include "accounting/sale.h"

namespace telvoran {

/// The columns of a document that posting needs.
Row readDocumentToPost(Context& ctx, const DocumentKey& key);

/// Opens the entries of a document, and looks up all that its lines need; nothing when an entry cannot
/// be opened. It commits, and may wait for the operator, so the caller must hold no row.
std::optional<Sale> lookUpSale(Context& ctx, const Row& document);

} // namespace telvoran
