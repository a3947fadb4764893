#pragma once

#include "einvoice/xml/types.h"

// What we answer to a supplier's envelope. Its signatures are not verified.

namespace telvoran {

/// What both answers say of the envelope's arrival.
struct Arrival {
    QString ownTaxId;
    QString fileName;
    QString timeStamp;
};

/// The supplier's tax id; empty when the cover holds none that an answer could be addressed to.
QString senderOf(const EnvioCFE_entreEmpresas& envelope);

/// Accepts the envelope when it holds as many CFEs as its cover says.
dgiACKSobredefType envelopeAcknowledgement(const EnvioCFE_entreEmpresas& envelope, const Arrival& arrival, qint64 id,
                                           const QString& token);

/// Accepts each CFE that is addressed to us and whose totals add up. Only the first 250 get a line.
dgiACKCFEdefType cfeAcknowledgement(const EnvioCFE_entreEmpresas& envelope, const Arrival& arrival, qint64 id);

} // namespace telvoran
