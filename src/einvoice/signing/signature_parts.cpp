/*
 * Builds the `SignedInfo` that carries a text's digest, then signs that element rather than the
 * text itself.
 */
#include "einvoice/signing/signature_parts.h"

#include "einvoice/signing/conversions.h"
#include "einvoice/signing/cryptography.h"
#include "library/xml_text.h"

namespace telvoran {

std::optional<SignatureParts> signText(QStringView text, const SignatureForm& form, const RsaKey& key)
{
    const QByteArray digest = sha1(text.toUtf8());
    // Start and end tags are written out even for empty elements, because canonical XML has no
    // "<a/>" form.
    const QString signedInfo =
        QStringLiteral(R"(<SignedInfo xmlns="%1"%2>)"
                       R"(<CanonicalizationMethod Algorithm="%3"></CanonicalizationMethod>)"
                       R"(<SignatureMethod Algorithm="%1rsa-sha1"></SignatureMethod>)"
                       R"(<Reference URI="%4">%5<DigestMethod Algorithm="%1sha1"></DigestMethod>)"
                       R"(<DigestValue>%6</DigestValue></Reference></SignedInfo>)")
            .arg(xmlSignatureNamespace, form.declarations, form.canonicalization, form.referenceUri, form.transforms,
                 cnvB64StrFromBytes(digest));
    const QByteArray value = key.sign(signedInfo.toUtf8());
    if (digest.isEmpty() || value.isEmpty())
        return std::nullopt;
    return SignatureParts{signedInfo,
                          QStringLiteral("<SignatureValue>%1</SignatureValue>").arg(cnvB64StrFromBytes(value))};
}

QString canonicalText(const QString& text)
{
    // An XML parser turns a bare carriage return into a line feed, which would change the digest.
    // The replacement comes second to keep its own ampersand out of `escapeXml`.
    return escapeXml(text).replace(u'\r', "&#xD;");
}

} // namespace telvoran
