/*
 * Times our signing of one CFE against xmlsec's, both from text to text, then verifies the last
 * signature of each side. XmlSecSigner loads the key and the certificate's texts once; each call
 * to sign parses the CFE, adds a signature template, has xmlsec fill it in, and appends the key
 * information before writing the tree out.
 */
#include "bench/benchmarks.h"
#include "bench/site.h"
#include "einvoice/issuing/filling.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/signing/openssl_handle.h"
#include "einvoice/signing/xml_signature.h"
#include "library/xml_text.h"
#include "sandbox/judge.h"
#include "sandbox/sales.h"

#include <xmlsec/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>

namespace telvoran::bench {

namespace {

template <typename Object>
using Owned = std::unique_ptr<Object, void (*)(Object*)>;

/// Signs from text to text with our algorithms, and names the certificate as we do.
class XmlSecSigner {
public:
    explicit XmlSecSigner(const xCryptoUtils& certificate)
        : m_key(load(certificate.identity.privateKey), xmlSecKeyDestroy), m_issuer(certificate.issuername.toUtf8()),
          m_serial(certificate.issuerserial.toUtf8()), m_certificate(certificate.x509certificate.toUtf8())
    {}

    [[nodiscard]] QByteArray sign(const QByteArray& xml) const
    {
        // Declared before the signer and so destroyed after it: the context works on nodes of this
        // tree.
        const Owned<xmlDoc> document(xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, nullptr, 0),
                                     xmlFreeDoc);
        xmlNode* signature = addTemplate(document.get());
        const Owned<xmlSecDSigCtx> signer(xmlSecDSigCtxCreate(nullptr), xmlSecDSigCtxDestroy);
        signer->signKey = m_key.get();
        // The outcome is kept rather than acted on at once, so that the key is taken back from the
        // context on failure too.
        const bool isSigned = xmlSecDSigCtxSign(signer.get(), signature) == 0;
        signer->signKey = nullptr; // or the context would destroy it
        if (!isSigned)
            return {};
        // Coming after the signing does not spoil it: the enveloped transform leaves the Signature
        // element out of the digest, and the signature value covers only SignedInfo.
        addKeyInfo(signature);

        xmlChar* text = nullptr;
        int size = 0;
        xmlDocDumpMemory(document.get(), &text, &size);
        QByteArray result(reinterpret_cast<const char*>(text), size);
        xmlFree(text);
        return result;
    }

private:
    static xmlSecKey* load(const QByteArray& pem)
    {
        sandbox::startXmlSec();
        return xmlSecCryptoAppKeyLoadMemory(openssl::raw(pem), static_cast<xmlSecSize>(pem.size()),
                                            xmlSecKeyDataFormatPem, nullptr, nullptr, nullptr);
    }

    static xmlNode* addTemplate(xmlDoc* document)
    {
        xmlNode* signature =
            xmlSecTmplSignatureCreate(document, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
        xmlAddChild(xmlDocGetRootElement(document), signature);
        xmlNode* reference =
            xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha1Id, nullptr, BAD_CAST "", nullptr);
        // The signature sits inside the document it signs. Without this transform the digest would
        // cover the signature too, and would no longer match once the values were written in.
        xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId);
        return signature;
    }

    /// From texts worked out once, like ours: xmlsec would encode the certificate anew each time.
    void addKeyInfo(xmlNode* signature) const
    {
        // With no namespace given, xmlNewTextChild uses the parent's, so these elements join the
        // signature's namespace. It also escapes characters such as an ampersand in the issuer's
        // name.
        const auto add = [](xmlNode* parent, const char* name, const QByteArray& text = {}) {
            return xmlNewTextChild(parent, nullptr, BAD_CAST name, text.isEmpty() ? nullptr : openssl::raw(text));
        };
        xmlNode* data = add(add(signature, "KeyInfo"), "X509Data");
        xmlNode* issuerSerial = add(data, "X509IssuerSerial");
        add(issuerSerial, "X509IssuerName", m_issuer);
        add(issuerSerial, "X509SerialNumber", m_serial);
        add(data, "X509Certificate", m_certificate);
    }

    Owned<xmlSecKey> m_key;
    QByteArray m_issuer;
    QByteArray m_serial;
    QByteArray m_certificate;
};

} // namespace

Finding measureSign(Dialect dialect)
{
    Site site(dialect);
    Context& ctx = site.enter();
    const DocumentKey key = sandbox::addManySales(ctx.db, site.company.today(), 1).front();
    const QString cfe = pcargacfe(ctx, key).cfe.toXml();
    // Converted ahead, as the signer takes bytes, so this step is not in its time.
    const QByteArray cfeBytes = cfe.toUtf8();
    ensure(cfe.count("</Item>") == 5, "the CFE has five lines");

    const XmlSecSigner xmlSec(*ctx.certificate);
    // The results outlive the timed calls, so the checks below judge what was timed without adding
    // to it.
    QString ours;
    QByteArray theirs;
    const Sides sides =
        compareCalls([&] { ours = xCryptoSign(ctx, cfe, "CFE"); }, [&] { theirs = xmlSec.sign(cfeBytes); });
    ensure(sandbox::signatureFault(ours, "CFE").isEmpty(), "our signature verifies");
    ensure(sandbox::signatureFault(QString::fromUtf8(theirs), "CFE").isEmpty(), "xmlsec's signature verifies");
    return {sides};
}

} // namespace telvoran::bench
