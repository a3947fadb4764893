#pragma once

#include <QString>

namespace telvoran {

/// Writes the QR code of a text as a BMP file, 3 pixels to a module. False when that failed.
bool xQRBitMap(const QString& text, const QString& destination);

/// The digest of one CFE's signature in a signed text of ours; empty when that CFE is not there.
QString xGetHash(const QString& xml, int cfeType, const QString& series, int number);

} // namespace telvoran
