#pragma once

#include "einvoice/issuing/issuing.h"
#include "einvoice/store/cfe_record.h"
#include "platform/context.h"
#include "tables/documents.h"

// What the filling of a CFE looks up. None of these asks for a cancel: half an answer would be signed.

namespace telvoran {

/// A range of document numbers that the authority has granted: a CAE.
struct Authorisation {
    int cfeType = 0;   ///< of the document's kind; 0 when the kind is unknown
    qint64 number = 0; ///< 0 when no range covers the document
    int first = 0;
    int last = 0;
    Date due{};
};

/// The range that covers a document: the company's latest or, without one, its branch's latest.
Authorisation pgetcae(Context& ctx, const DocumentKey& key);
/// The same for a document issued on that day at that branch.
Authorisation pgetcae(Context& ctx, const DocumentKey& key, Date issued, int branch);

/// The document that a CFE number is spent on.
struct HeldNumber {
    /// By its key today where a row still holds the signing, else by its key then; none for a number whose
    /// signing the record no longer holds, of which it keeps only that it is spent.
    DocumentKey holder;
    bool foundToday = false; ///< whether a row still holds it
};

/// Whether the record has a CFE type, series and number signed for a document other than this one, whatever the
/// ERP's rows say of it now. A document's own signing that never reached its file does not hold the number. Rows
/// are read only to name the holder of a spent number.
std::optional<HeldNumber> holderOfCfeNumber(Context& ctx, const CfeRecord& record, const DocumentKey& key,
                                            const CfeNumber& cfe);

/// Whether a document may be signed with that CFE number: `NumberHeld` when the record has it for another, which
/// the trail names once a day; `NoRecord` when the record is not known, and `NotFillable` when a row that would
/// name the holder could not be read.
IssueError checkCfeNumber(Context& ctx, const DocumentKey& key, const CfeNumber& cfe);

/// Says once a day in the audit trail why a document is not signed, when nothing else would: its log is left
/// empty, so that it goes by itself once the cause is mended.
void auditWaitingDocument(Context& ctx, const DocumentKey& key, const QString& reason);

/// `FmaPago`
enum class PaymentForm { Cash = 1, Credit = 2 };

/// Credit when an instalment falls due after the issue date. A credit note goes by the invoice it affects.
/// `document` is the row as `readDocumentToIssue` reads it, with the due date of its last instalment.
PaymentForm pgetforma(Context& ctx, const DocumentKey& key, const Row& document);

/// The check digit of a national identity card, given as a number or, when that is 0, as text.
int pchdced(const QString& text, qint64 number = 0);

} // namespace telvoran
