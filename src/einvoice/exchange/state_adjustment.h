#pragma once

#include "tables/documents.h"

namespace telvoran {

struct Context;

/// How an adjustment ended, by the numbers that the ERP knows.
enum class Adjustment {
    NoCertificate = -1,
    Unchanged = 0,
    Accepted = 2,
    Rejected = 3,
    UnknownToAuthority = 4,
    NotItsNumber = 5, ///< what the program signed under its CFE number is another document's
    NoAnswer = 6,
};

struct AdjustmentResult {
    Adjustment outcome = Adjustment::Unchanged;
    QString message{};
};

/// Brings a document's state, whatever it is, into line with what the authority says of its CFE, and
/// audits the change. Commits.
AdjustmentResult pajudgi(Context& ctx, const DocumentKey& key);

} // namespace telvoran
