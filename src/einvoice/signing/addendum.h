#pragma once

#include <QString>

namespace telvoran {

/// The envelope between firms for a signed envelope of one CFE: that CFE, untouched, and an addendum.
QString addendumCopy(const QString& envelope, const QString& observations, const QString& notes);

/// Where the copy of an envelope file goes: "…AD.xml" beside it, or above ACEPTADS when it is filed there.
QString addendumPath(const QString& envelopeFile);

/// Writes the customer's copy of a signed envelope file. False when the envelope is missing or the
/// copy cannot be written.
bool xAdenda(const QString& envelopeFile, const QString& observations, const QString& notes);

} // namespace telvoran
