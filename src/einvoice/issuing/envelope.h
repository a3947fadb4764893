#pragma once

#include "einvoice/issuing/issuing.h"
#include "einvoice/store/cfe_record.h"

// The signed envelope in a document's log, which both ways of issuing begin with.

namespace telvoran {

/// What the cover of one document's envelope says, but for its time stamp.
struct Cover {
    QString receiverTaxId;
    QString issuerTaxId;
    qint64 number = 0; ///< `Idemisor`; 0 until one is drawn for a series other than "A"
    QString certificate;
};

/// A cover, or why a document cannot have one.
struct PreparedCover {
    IssueError error = IssueError::None;
    Cover cover{};
};

/// Loads the company's certificate for it. The operator is told when there is none, and the trail once a day
/// when the company's tax id is one that the authority would refuse.
PreparedCover prepareCover(Context& ctx, const DocumentKey& key, int codeOfKind);

/// The next envelope number of a series other than "A" for a document signed on that day, at the same cost
/// however many the day holds; nothing when its numbers are all taken or could not all be read. The number is
/// taken by the row that stores it.
std::optional<qint64> drawEnvelopeNumber(Context& ctx, Date signedOn);

/// The envelope number that a document's log holds; 0 when it holds none.
qint64 envelopeNumberIn(const QString& log);

/// The columns of a document that its signing reads and writes.
Row readSigningColumns(Context& ctx, const DocumentKey& key);

/// Whether such a row is in state 0 with a log that leaves it to be signed.
bool awaitsSignature(const Row& document);

/// Whether such a row is signed, and its envelope file is still to be written.
bool awaitsFile(const Row& document);

/// The first `ConsultaCFE` of a document's log; empty until the authority has taken its envelope in.
QString storedQuery(const Row& document);

/// An envelope as it was committed in its document's log, with what its files need.
struct StoredEnvelope {
    IssueError error = IssueError::None;
    QString envelope{};
    QString digest{};
    Date signedOn{};
    qint64 number = 0;                  ///< the envelope's, which its cover gives
    std::optional<SignedCfe> signing{}; ///< as the record took it in, when it was signed just now
};

/// Fills and signs the CFE of a document read by `readDocumentToIssue`, and commits it in its envelope as the
/// document's log, in state 1, unless another program has changed the row meanwhile. It is on disk before it
/// goes anywhere, so that no crash can give one document two signatures. An envelope that the log cannot hold
/// is not stored, and the log says so.
StoredEnvelope signAndStore(Context& ctx, const DocumentKey& key, Cover cover, const Row& document);

/// For a document signed earlier, so read: commits a new envelope around the CFE of its log, which is signed
/// first if it never was.
StoredEnvelope rewrapAndStore(Context& ctx, const DocumentKey& key, Cover cover, const Row& document);

} // namespace telvoran
