#include "einvoice/signing/xml_signature.h"

#include "einvoice/signing/certificate.h"
#include "einvoice/signing/signature_parts.h"
#include "library/xml_text.h"

#include <QStringBuilder>

#include <algorithm>
#include <array>

namespace telvoran {

namespace {

/// Whether a 7-bit character is left out of a signed text.
constexpr bool isDropped7Bit(char16_t code)
{
    return (code < u' ' && code != u'\n') || code == u'\'' || code == u'^' || code == u'`';
}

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
    return isDropped7Bit(code) ? QChar() : character;
}

/// The 7-bit characters that `plainForm` keeps as they are, but for "&": nearly every character of a document
/// is one, and is copied in a run with the others without a further look.
class KeptAsTheyAre {
public:
    constexpr KeptAsTheyAre()
    {
        for (char16_t code = 0; code < m_kept.size(); ++code)
            m_kept[code] = code != u'&' && !isDropped7Bit(code);
    }

    [[nodiscard]] constexpr bool operator()(QChar character) const
    {
        return character.unicode() < m_kept.size() && m_kept[character.unicode()];
    }

private:
    std::array<bool, 0x80> m_kept{};
};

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
    static constexpr KeptAsTheyAre keptAsTheyAre;
    QString result(xml.size(), Qt::Uninitialized);
    QChar* end = result.data();
    for (auto at = xml.begin(); at != xml.end();) {
        const auto run = std::find_if_not(at, xml.end(), [](QChar each) { return keptAsTheyAre(each); });
        end = std::copy(at, run, end);
        if (run == xml.end())
            break;
        if (*run == u'&') {
            at = run + referenceLength(QStringView(run, xml.end()));
        } else {
            at = run + 1;
            if (const QChar plain = plainForm(*run); !plain.isNull())
                *end++ = plain;
        }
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

/// Appends the element with the start tag that it has in canonical form, as the root of a document of its own.
void appendWithCanonicalStartTag(QString& result, QStringView element, const QString& tag)
{
    const qsizetype contentStart = element.indexOf(u'>') + 1;
    const bool versioned = element.first(contentStart).contains(u"version=");
    result += u'<' % tag % u" xmlns=\"" % cfeNamespace % u"\" " % schemaDeclarations
              % (versioned ? QStringView(u" version=\"1.0\"") : QStringView()) % u'>' % element.sliced(contentStart);
}

/// Appends the element in canonical form with its enveloped signature before its end tag. Appends nothing, and
/// says so, when it has no end tag or signing fails.
bool appendSigned(QString& result, const xCryptoUtils& certificate, QStringView element, const QString& tag)
{
    const qsizetype start = result.size();
    appendWithCanonicalStartTag(result, element, tag);
    const QStringView canonical = QStringView(result).sliced(start);
    const qsizetype end = canonical.lastIndexOf(QString(u"</" % tag % u'>'));
    const auto parts = end < 0 ? std::nullopt : signText(canonical, envelopedForm(), certificate.privatekey);
    if (!parts) {
        result.truncate(start);
        return false;
    }
    result.insert(start + end,
                  u"<Signature xmlns=\"" % xmlSignatureNamespace % u"\">" % parts->signedInfo % parts->signatureValue
                      % u"<KeyInfo><X509Data><X509IssuerSerial><X509IssuerName>" % canonicalText(certificate.issuername)
                      % u"</X509IssuerName><X509SerialNumber>" % certificate.issuerserial
                      % u"</X509SerialNumber></X509IssuerSerial><X509Certificate>" % certificate.x509certificate
                      % u"</X509Certificate></X509Data></KeyInfo></Signature>");
    return true;
}

} // namespace

QString xCryptoUtils::SignTag2(const QString& element, const QString& tag) const
{
    QString result;
    return appendSigned(result, *this, element, tag) ? result : QString();
}

QString xCryptoUtils::SignXML(const QString& xml, const QString& tag) const
{
    const QString text = cleaned(xml);
    const std::vector<ElementPlace> elements = firstElementPlaces(text, tag, text.size());
    if (elements.empty())
        return text;

    // What stands between two elements of the name is left out.
    QString result = text.first(elements.front().start);
    for (const ElementPlace& element : elements) {
        if (!appendSigned(result, *this, QStringView(text).sliced(element.start, element.size), tag))
            return {};
    }
    const QString endTag = u"</" % tag % u'>';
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
