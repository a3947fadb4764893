/*
 * Replaces one element of a document by its encrypted form: triple-DES encrypts the element under
 * a key and IV from the settings, and the authority's RSA key encrypts those two. Both results go
 * into an `EncryptedData` element at the same place.
 */
#include "einvoice/signing/xml_encryption.h"

#include "einvoice/signing/conversions.h"
#include "einvoice/signing/key_files.h"
#include "einvoice/signing/signature_parts.h"
#include "library/xml_text.h"
#include "platform/os/settings.h"

namespace telvoran {

namespace {

constexpr int blockBytes = 8;
constexpr int keyBytes = 24;

QByteArray hexSetting(const Settings& settings, const QString& name, int bytes)
{
    const QByteArray value = cnvBytesFromHexStr(settings.text(name));
    // A value of the wrong length throws instead of returning; the message counts digits, 48 for
    // the key and 16 for the IV.
    if (value.size() != bytes)
        throw Settings::malformed(name, QStringLiteral("%1 dígitos hexadecimales").arg(2 * bytes));
    return value;
}

QByteArray paddedWithBlanks(const QByteArray& bytes)
{
    // Rounds up to whole blocks: 13 bytes become 16, and 16 stay 16. `encryptTripleDes` still adds
    // its own padding block afterwards.
    return bytes.leftJustified((bytes.size() + blockBytes - 1) / blockBytes * blockBytes, ' ');
}

QString encryptedData(const QByteArray& encryptedKey, const QByteArray& cipherText)
{
    return QStringLiteral(R"(<EncryptedData xmlns:xenc="%1" Type="%1Element">
<EncryptionMethod Algorithm="%1tripledes-cbc"/>
<KeyInfo xmlns:dsig="%2">
<EncryptedKey Recipient="name:CERT_DGI_EFACTURA">
<EncryptionMethod Algorithm="%1rsa-1_5"/>
<KeyInfo><KeyName>CERT_DGI_EFACTURA</KeyName></KeyInfo>
<CipherData><CipherValue>%3</CipherValue></CipherData></EncryptedKey></KeyInfo>
<CipherData><CipherValue>%4</CipherValue></CipherData></EncryptedData>)")
        .arg(xmlEncryptionNamespace, xmlSignatureNamespace, cnvB64StrFromBytes(encryptedKey),
             cnvB64StrFromBytes(cipherText));
}

} // namespace

QString xtriple(const Settings& settings, const QString& xml)
{
    const QString element = gettoken(xml, "Compl_Fiscal_Data");
    if (element.isEmpty())
        return xml;
    // The settings are read only once there is something to encrypt, so other documents pass even
    // when these are malformed.
    const QByteArray key = hexSetting(settings, "DgiEncKey", keyBytes);
    const QByteArray iv = hexSetting(settings, "DgiEncIv", blockBytes);
    const QByteArray cipherText = encryptTripleDes(paddedWithBlanks(element.toUtf8()), key, iv);
    const auto authorityKey = rsaGetPublicKeyFromCert("dgiprueba.pem");
    // The IV travels in front of the key, 8 + 24 = 32 bytes in one RSA block; the cipher text does
    // not contain it.
    const QByteArray encryptedKey = authorityKey ? authorityKey->encrypt(iv + key) : QByteArray();
    if (cipherText.isEmpty() || encryptedKey.isEmpty())
        return xml;
    // Replacing by position and length changes the first occurrence only, even if the same text
    // comes again.
    return QString(xml).replace(xml.indexOf(element), element.size(), encryptedData(encryptedKey, cipherText));
}

} // namespace telvoran
