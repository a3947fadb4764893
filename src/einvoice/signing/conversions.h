#pragma once

#include <QByteArray>
#include <QString>

namespace telvoran {

// Each gives an empty result for input that is not of the form it takes.

/// Latin-1 bytes as UTF-8 bytes.
QByteArray ConvertUTF8(const QByteArray& latin1);
/// UTF-8 bytes as Latin-1 bytes.
QByteArray ConvertLatin1(const QByteArray& utf8);
/// Bytes as one line of base64.
QString cnvB64StrFromBytes(const QByteArray& bytes);
/// The bytes of a base64 text.
QByteArray cnvBytesFromB64Str(const QString& base64);
/// Bytes as hexadecimal digits, in capitals.
QString cnvHexStrFromBytes(const QByteArray& bytes);
/// The bytes of a hexadecimal text.
QByteArray cnvBytesFromHexStr(const QString& hex);
/// A hexadecimal text as base64.
QString cnvB64StrFromHexStr(const QString& hex);
/// A base64 text as hexadecimal digits.
QString cnvHexStrFromB64Str(const QString& base64);

} // namespace telvoran
