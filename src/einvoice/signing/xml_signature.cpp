#include "einvoice/signing/xml_signature.h"

#include "einvoice/signing/certificate.h"
#include "einvoice/signing/signature_parts.h"
#include "library/xml_text.h"

namespace telvoran {

namespace {

/// The 7-bit character that stands for this one in a signed text, or none. The list of accents is
/// deliberately not complete: what is not on it, "Ü" for one, is dropped.
QChar plainForm(QChar character)
{
    constexpr QStringView accented = u"ÑñàáÀÁèéêÈÉìíÌÍòóÒÓùúüÙÚ";
    constexpr QStringView plain = u"NnaaAAeeeEEiiIIooOOuuuUU";
    static_assert(accented.size() == plain.size());

    const char16_t code = character.unicode();
    if (code > 0x7F) {
        const qsizetype found = accented.indexOf(character);
        return found < 0 ? QChar() : plain[found];
    }
    const bool dropped = (code < u' ' && code != u'\n') || code == u'\'' || code == u'^' || code == u'`';
    return dropped ? QChar() : character;
}

/// The length of what goes with the ampersand at the start of the text.
qsizetype referenceLength(QStringView text)
{
    for (const QStringView reference : {QStringView(u"&amp;"), QStringView(u"&lt;"), QStringView(u"&gt;")}) {
        if (text.startsWith(reference))
            return reference.size();
    }
    return 1;
}

/// Leaves a text that canonicalisation cannot change.
QString cleaned(QStringView xml)
{
    QString result(xml.size(), Qt::Uninitialized);
    QChar* end = result.data();
    for (qsizetype at = 0; at < xml.size();) {
        if (xml[at] == u'&')
            at += referenceLength(xml.sliced(at));
        else if (const QChar plain = plainForm(xml[at++]); !plain.isNull())
            *end++ = plain;
    }
    result.truncate(end - result.constData());
    return result;
}

const SignatureForm& envelopedForm()
{
    static const SignatureForm form{
        .declarations = QStringLiteral(" %1").arg(schemaDeclarations),
        .canonicalization = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315",
        .referenceUri = {},
        .transforms =
            QStringLiteral(R"(<Transforms><Transform Algorithm="%1enveloped-signature"></Transform></Transforms>)")
                .arg(xmlSignatureNamespace),
    };
    return form;
}

/// The element with the start tag that it has in canonical form, as the root of a document of its own.
QString withCanonicalStartTag(const QString& element, const QString& tag)
{
    const qsizetype contentStart = element.indexOf(u'>') + 1;
    const bool versioned = QStringView(element).first(contentStart).contains(u"version=");
    return QStringLiteral(R"(<%1 xmlns="%2" %3%4>%5)")
        .arg(tag, cfeNamespace, schemaDeclarations, versioned ? R"( version="1.0")" : QString(),
             QStringView(element).sliced(contentStart));
}

} // namespace

QString xCryptoUtils::SignTag2(const QString& element, const QString& tag) const
{
    QString text = withCanonicalStartTag(element, tag);
    const qsizetype end = text.lastIndexOf(QStringLiteral("</%1>").arg(tag));
    const auto parts = signText(text, envelopedForm(), privatekey);
    if (end < 0 || !parts)
        return {};
    return text.insert(
        end, QStringLiteral(R"(<Signature xmlns="%1">%2%3<KeyInfo><X509Data><X509IssuerSerial>)"
                            "<X509IssuerName>%4</X509IssuerName><X509SerialNumber>%5</X509SerialNumber>"
                            "</X509IssuerSerial><X509Certificate>%6</X509Certificate></X509Data></KeyInfo></Signature>")
                 .arg(xmlSignatureNamespace, parts->signedInfo, parts->signatureValue, canonicalText(issuername),
                      issuerserial, x509certificate));
}

QString xCryptoUtils::SignXML(const QString& xml, const QString& tag) const
{
    const QString text = cleaned(xml);
    QString element = gettoken(text, tag);
    if (element.isEmpty())
        return text;

    QString result = text.first(text.indexOf(element));
    for (int next = 2; !element.isEmpty(); element = gettoken(text, tag, next++)) {
        const QString signedElement = SignTag2(element, tag);
        if (signedElement.isEmpty())
            return {};
        result += signedElement;
    }
    const QString endTag = QStringLiteral("</%1>").arg(tag);
    return result.append(QStringView(text).sliced(text.lastIndexOf(endTag) + endTag.size()));
}

QString xCryptoSign(Context& ctx, const QString& xml, const QString& tag, SignMode mode)
{
    const auto certificate = usableCertificate(ctx);
    if (!certificate)
        return {};
    return mode == SignMode::Element ? certificate->SignTag2(xml, tag) : certificate->SignXML(xml, tag);
}

QString xGetDigest(const QString& signedXml)
{
    return valueOf(signedXml, "DigestValue");
}

} // namespace telvoran
