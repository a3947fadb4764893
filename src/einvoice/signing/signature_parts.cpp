#include "einvoice/signing/signature_parts.h"

#include "einvoice/signing/conversions.h"
#include "einvoice/signing/cryptography.h"
#include "library/xml_text.h"

namespace telvoran {

using namespace Qt::StringLiterals;

std::optional<SignatureParts> signText(const QString& text, const SignatureForm& form, const RsaKey& key)
{
    const QByteArray digest = sha1(text.toUtf8());
    const QString signedInfo = uR"(<SignedInfo xmlns="%1"%2>)"
                               uR"(<CanonicalizationMethod Algorithm="%3"></CanonicalizationMethod>)"
                               uR"(<SignatureMethod Algorithm="%1rsa-sha1"></SignatureMethod>)"
                               uR"(<Reference URI="%4">%5<DigestMethod Algorithm="%1sha1"></DigestMethod>)"
                               uR"(<DigestValue>%6</DigestValue></Reference></SignedInfo>)"_s.arg(
                                   xmlSignatureNamespace, form.declarations, form.canonicalization, form.referenceUri,
                                   form.transforms, cnvB64StrFromBytes(digest));
    const QByteArray value = key.sign(signedInfo.toUtf8());
    if (digest.isEmpty() || value.isEmpty())
        return std::nullopt;
    return SignatureParts{signedInfo, u"<SignatureValue>%1</SignatureValue>"_s.arg(cnvB64StrFromBytes(value))};
}

QString canonicalText(const QString& text)
{
    return escapeXml(text).replace(u'\r', u"&#xD;"_s);
}

} // namespace telvoran
