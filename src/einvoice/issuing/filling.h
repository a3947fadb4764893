#pragma once

#include "einvoice/issuing/issuing.h"
#include "einvoice/issuing/sales_document.h"
#include "einvoice/xml/types.h"

namespace telvoran {

/// The `version` of every CFE and envelope that we write.
inline constexpr QLatin1String formatVersion{"1.0"};

/// The CFE of a document, with the one sub-document of its class filled.
dgi_CFEDefType cfeOf(const SalesDocument& document);

/// A CFE and the time stamp of its signature, or why there is none.
struct FilledCfe {
    // Constructors rather than an aggregate's braces, for which the compiler clears all 15 kB before it fills them.
    FilledCfe(IssueError why) : error(why) {}
    FilledCfe(dgi_CFEDefType&& filled, QString signatureStamp)
        : cfe(std::move(filled)), stamp(std::move(signatureStamp))
    {}

    IssueError error = IssueError::None;
    dgi_CFEDefType cfe{};
    QString stamp{};
};

/// Fills the CFE of a document whose log leaves it to be signed, and commits. Where the customer's data is missing,
/// the document has more lines than its CFE admits, or the CFE would not pass the authority's own check, it says so
/// in the log, which blocks the document until someone clears it. A foreign currency without any rate leaves no mark:
/// once a rate is stored, it goes. A ticket on a day without the indexed unit's value says so in its log and the
/// trail, and goes once the value is stored.
FilledCfe pcargacfe(Context& ctx, const DocumentKey& key);

/// The same from the document's row as read, all its columns, without the commit, once the company's certificate
/// has been found.
FilledCfe fillCfe(Context& ctx, const DocumentKey& key, const Row& document);
/// The same from the document as read, with all that it refers to.
FilledCfe fillCfe(Context& ctx, const SalesDocument& document);

/// Writes why a document is not signed into its log, if the log still leaves it to be signed and does not say so
/// already. Does not commit.
void writeMotive(Context& ctx, const DocumentKey& key, const QString& motive);

/// Whether a document's log leaves it to be signed: it is blank, or holds only the note of a wait that ends by
/// itself once its cause is mended, which the signed envelope then replaces.
bool leavesSigningOpen(const QString& log);

} // namespace telvoran
