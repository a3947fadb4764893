#pragma once

#include "platform/values/date.h"

#include <QString>

// How the files of the EFACTUR tree are named, and told apart by their names.

namespace telvoran {

enum class FileKind { Envelope, AddendumCopy, DailyReport, Acknowledgement, Other };

/// What a file that waits in EFACTUR is, whatever the case of its name.
FileKind kindOfWaitingFile(const QString& name);

/// Whether a file of RECIBIDS is named as a supplier's envelope.
bool isReceivedEnvelopeName(const QString& name);

/// "Sob_<tax id>_<reference>.xml". The reference, "<yyyymmdd>_<envelope number>", is `DocuSobre`.
QString envelopeFileName(const QString& taxId, const QString& reference);

/// The envelope's name with "AD" before its extension.
QString addendumFileName(const QString& envelopeName);

/// The name under which an addendum copy goes to the customer: the envelope's, in lower case.
QString mailedAddendumFileName(const QString& addendumName);

/// "Rep_<tax id>_<yyyymmdd>_<sequence>.xml"
QString reportFileName(const QString& taxId, Date day, int sequence);

/// "M_<id>_<answered file>": the authority's reply to an envelope or a report, or our `ACKSobre`.
/// The id may come from outside, so only its letters and digits are kept.
QString replyFileName(const QString& id, const QString& answeredName);
/// The mask of every such reply to that file, whatever its id.
QString replyFileMask(const QString& answeredName);

/// "ME_<id>_<answered file>": our `ACKCFE`.
QString cfeReplyFileName(const QString& id, const QString& answeredName);

/// What is left of a name that a stranger chose once it can only be that of a plain file in one
/// folder, on any system, with room for a reply's prefix.
QString attachmentFileName(const QString& claimedName);

/// "sob_a.xml" and 2 give "sob_a_2.xml"; 0 gives the name itself.
QString withCounter(const QString& name, int counter);

/// Whether a name is another, in any case, with any number of such counters.
bool isWithCounters(const QString& candidate, const QString& name);

/// The name up to its extension.
QString withoutExtension(const QString& name);

} // namespace telvoran
