/*
 * Converts between bytes, base64, hexadecimal, Latin-1 and UTF-8, with bytes as the middle step
 * between the two text forms.
 */
#include "einvoice/signing/conversions.h"

namespace telvoran {

QByteArray ConvertUTF8(const QByteArray& latin1)
{
    return QString::fromLatin1(latin1).toUtf8();
}

QByteArray ConvertLatin1(const QByteArray& utf8)
{
    const QByteArray latin1 = QString::fromUtf8(utf8).toLatin1();
    // A character outside Latin-1, such as the euro sign, is replaced on the way and does not
    // survive the way back, which gives it away.
    return ConvertUTF8(latin1) == utf8 ? latin1 : QByteArray();
}

QString cnvB64StrFromBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray cnvBytesFromB64Str(const QString& base64)
{
    // Line breaks and blanks are taken out first, since the strict decoding below would refuse
    // them.
    const QByteArray unbroken = base64.toLatin1().simplified().replace(' ', "");
    const auto result = QByteArray::fromBase64Encoding(unbroken, QByteArray::AbortOnBase64DecodingErrors);
    return result ? *result : QByteArray();
}

QString cnvHexStrFromBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray cnvBytesFromHexStr(const QString& hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    // fromHex skips what is not a digit and pads an odd count: "A" comes back as "0A", differs,
    // and gives empty.
    return cnvHexStrFromBytes(bytes) == hex.toUpper() ? bytes : QByteArray();
}

QString cnvB64StrFromHexStr(const QString& hex)
{
    return cnvB64StrFromBytes(cnvBytesFromHexStr(hex));
}

QString cnvHexStrFromB64Str(const QString& base64)
{
    return cnvHexStrFromBytes(cnvBytesFromB64Str(base64));
}

} // namespace telvoran
