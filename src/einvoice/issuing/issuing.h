#pragma once

#include "platform/context.h"
#include "tables/documents.h"

// From a sales document to its signed CFE, and on to the EFACTUR folder or the outside provider.

namespace telvoran {

/// Why a document was not issued, by the numbers that the audit trail shows.
enum class IssueError {
    None = 0,
    NoEnvelope = 1,     ///< there was nothing to do, or the envelope could not be stored
    FileNotWritten = 2, ///< signed and stored; a later call files it
    NoAuthorisation = 7,
    NoCertificate = 8,
    NotFillable = 9, ///< the document could not be read, or its log already holds something
    NoPrincipal = 10,
    MissingCustomerData = 11,
    TooManyLines = 12,
    NoExchangeRate = 13,  ///< of a foreign currency; a rate stored later lets the document through
    Refused = 14,         ///< the authority would refuse its CFE, by its totals or its receiver
    WrongIssuer = 15,     ///< the company's tax id is blank, invalid, or not the certificate's
    BeforeIssueDate = 16, ///< the clock is behind its issue date
    NumberHeld = 17,      ///< another document holds its CFE type, series and number
    NoRecord = 18,        ///< the record of what was signed could not be read or written
    NoIndexValue = 19,    ///< of the indexed unit, for a ticket; a value stored later lets the ticket through
};

/// Signs and files a document if it is valid, of a kind that the daemon issues, and has no envelope yet.
void pdaemdgi(Context& ctx, const DocumentKey& key);

/// Signs a document and files its envelope, or files that of a document signed earlier. Commits.
IssueError penviacfe(Context& ctx, const DocumentKey& key);

/// Whether the CFE in a document's log is one that this program signed.
bool wasSignedHere(Context& ctx, const DocumentKey& key);

/// Signs a document unless it is signed, and hands its CFE to the outside provider. Commits.
/// Gives 0 when the document may be posted, else an `IssueError` or the provider's code.
Decimal pzovenviacfe2(Context& ctx, const DocumentKey& key);

} // namespace telvoran
