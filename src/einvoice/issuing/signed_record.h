#pragma once

#include "einvoice/store/cfe_record.h"

#include <functional>

// The record of what the program signed, as the circuit uses it: what a signed CFE says of itself, the record
// taken in from what the version before left, and what becomes of each CFE noted in it.

namespace telvoran {

/// What a signed `CFE` element says of itself, with its document as its additional text names it; nothing when
/// it holds no signature or no number. The envelope fields are left empty.
std::optional<SignedCfe> signingIn(const QString& cfe);

/// The tax id that a `CFE` element names as its issuer; empty when it names none.
QString issuerIn(const QString& cfe);

/// What a signed daily report's text says of itself: its date, sequence, stamp and the CFEs that it counts, in the
/// state `Signed`. Nothing when it names no date or sequence.
std::optional<SignedReport> signedReportIn(const QString& text, const QString& fileName);

/// The record, with what the version before left taken in at its first use; nothing when the record cannot be
/// read or could not yet be built, and then nothing may be decided from it, nor signed. The trail says why.
CfeRecord* knownCfeRecord(Context& ctx);

/// Takes into the record the signings that its envelopes of ours hold and that it lacks, each as a second where another
/// document holds its number or a range of spent numbers holds it, and names each on the trail by what `told` makes of
/// it. False when the record could not be written.
bool takeInFromEnvelopes(Context& ctx, CfeRecord& record, std::vector<SignedCfe> signings, int user,
                         const std::function<QString(const SignedCfe&)>& told);

/// Why the record cannot be taken at its word that a number which it lacks was never signed: an open doubt of the
/// record holds it, which a start wrote where the rows, the trail or lines that it could not read named signings that
/// it lacked, as a backup put back or a power loss leaves them. Nothing when it can.
std::optional<QString> whyNotVouchedFor(const CfeRecord& record, const CfeNumber& cfe);

/// What the record names as the envelope file of a CFE that left through the outside provider, until the loop files
/// an envelope of its own for it.
inline constexpr QLatin1String providerInbox{"proveedor"};

/// Notes that the CFE that a document's log holds has left the program through the outside provider, unless the
/// record has an envelope file for it already. False when the record could not be written.
bool noteLeftByProvider(Context& ctx, const QString& log);

/// Notes in the record what became of a signed CFE, if the record has its signing. False when the record has it and
/// could not be told, or cannot be read: then the row must not say it either, so that the next pass tells both.
bool noteStateOf(Context& ctx, const SignedCfe& signing, DgiState state, const QString& reason = {});
/// The same for the CFE that a document's log holds.
bool noteStateOfLog(Context& ctx, const QString& log, DgiState state, const QString& reason = {});

/// Whether what the authority says of a document's CFE number may be taken as the document's own: the record has
/// the signing of its log as the one that holds the number, or has no signing of the number at all, which the log
/// names or else the document's kind gives. False when the record is not known.
bool answersForItsNumber(Context& ctx, const DocumentKey& key, const QString& log);

} // namespace telvoran
