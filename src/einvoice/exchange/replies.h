#pragma once

#include "einvoice/issuing/envelope.h"
#include "platform/db/row.h"

#include <optional>
#include <vector>

// What acknowledgements say, the authority's and ours, and what a document's log keeps of them.

namespace telvoran {

struct Context;

/// `Estado` of an envelope.
inline constexpr QLatin1String envelopeAccepted{"AS"};
inline constexpr QLatin1String envelopeRejected{"BS"};

/// `Estado` of a CFE.
inline constexpr QLatin1String cfeAccepted{"AE"};
inline constexpr QLatin1String cfeRejected{"BE"};

/// The first elements of that name: as many as a cover counts, but no more than there are.
QStringList countedElements(const QString& xml, const QString& element, const QString& count);

/// The `ConsultaCFE` with which the authority is asked about an envelope that it took in.
QString envelopeQuery(const QString& replyId, const QString& token);

/// What the acknowledgement of an envelope says of one CFE in it.
struct CfeLine {
    QString state;
    QString signedAt;
    QString reasons;
};

/// Sends such a query, and gives the lines on one CFE; nothing when the authority did not answer.
std::optional<std::vector<CfeLine>> askAboutEnvelope(Context& ctx, const QString& query, int cfeType, int number);

/// Whether the first `Fechahora` of a reply or a log still lies ahead. Until then the authority does not
/// answer for the envelope, and what it says of the envelope's CFEs is not its last word.
bool beforeTheAuthorityAnswers(Context& ctx, const QString& xml);

/// The type under which a document's CFE was signed, which is not always that of its kind.
int signedCfeType(const Row& document, int codeOfKind);

/// A document's `DocuXML` with a piece appended. The log holds the signed envelope and is never cut,
/// so a piece that does not fit is dropped.
ColumnValue logWith(const Row& document, QStringView piece);

} // namespace telvoran
