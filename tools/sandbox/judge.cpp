/*
 * Judges XML by two means: libxml2 validates it against schema files, and xmlsec verifies its
 * signatures. Each check gives an empty text for success or the first fault that stops it, so
 * callers chain checks by testing for emptiness. Text is parsed once, and the parsed form passes
 * down to verify(), where the enveloped and the SOAP signatures meet. Compiled schemas and
 * certificate keys are kept for the whole run in locked caches, which all threads share. xmlsec
 * has to be started before a key is loaded or a signature touched.
 */
#include "sandbox/judge.h"

#include <QDir>
#include <QFile>

#include <array>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <map>
#include <mutex>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <stdexcept>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

namespace telvoran::sandbox {

using namespace Qt::StringLiterals;

namespace {

// Turns a C library's free function into a deleter type, so that an Owned pointer needs no
// function pointer beside it. unique_ptr does not call it for null, so a failed creation needs no
// special case.
template <auto release>
struct Release {
    void operator()(auto* object) const { release(object); }
};

template <typename Object, auto release>
using Owned = std::unique_ptr<Object, Release<release>>;

struct MessageKind {
    Schema schema;
    const char* schemaFile;
    const char* root;
    // When this equals `root`, the file carries one signature, for the whole of it; otherwise each
    // such element inside is signed by itself.
    const char* signedElement;
};

// Every Schema value needs a row here, because compiled() uses the row it finds without testing
// that there is one.
constexpr std::array messageKinds{
    MessageKind{Schema::Envelope, "EnvioCFE.xsd", "EnvioCFE", "CFE"},
    MessageKind{Schema::InterCompanyEnvelope, "EnvioCFE_entreEmpresas.xsd", "EnvioCFE_entreEmpresas", "CFE"},
    MessageKind{Schema::Cfe, "CFEDGI.xsd", "CFE", "CFE"},
    MessageKind{Schema::DailyReport, "ReporteDiarioCFE.xsd", "Reporte", "Reporte"},
    MessageKind{Schema::EnvelopeAck, "ACKSobre.xsd", "ACKSobre", "ACKSobre"},
    MessageKind{Schema::CfeAck, "ACKCFE_Partes.xsd", "ACKCFE", "ACKCFE"},
};

const QString illFormed = u"not well-formed XML"_s;

/// Values that are slow to make, each made once and shared between threads.
template <typename Key, typename Value>
class Cache {
public:
    auto* get(const Key& key, auto make)
    {
        // The lock is held while a value is made, so two threads never make the same one, though
        // other keys wait meanwhile.
        const std::scoped_lock lock(m_mutex);
        auto& value = m_values[key];
        // A failed make leaves null in the map, so the next call for that key tries again.
        if (!value)
            value.reset(make());
        // The pointer outlives the lock: map nodes do not move, and nothing is ever erased.
        return value.get();
    }

private:
    std::mutex m_mutex;
    std::map<Key, Value> m_values;
};

QString schemaFolder()
{
    // Read afresh at each call, but a schema that is already compiled stays as it is if the
    // variable changes later.
    return qEnvironmentVariable("DGI_SCHEMA_DIR");
}

xmlSchema* compiled(Schema schema)
{
    static Cache<Schema, Owned<xmlSchema, xmlSchemaFree>> schemas;
    return schemas.get(schema, [&] {
        const auto kind = std::ranges::find(messageKinds, schema, &MessageKind::schema);
        const QByteArray path = QFile::encodeName(QDir(schemaFolder()).filePath(QString::fromLatin1(kind->schemaFile)));
        const Owned<xmlSchemaParserCtxt, xmlSchemaFreeParserCtxt> parser(xmlSchemaNewParserCtxt(path.constData()));
        return xmlSchemaParse(parser.get());
    });
}

xmlSecKey* keyOf(const QString& certificate)
{
    static Cache<QString, Owned<xmlSecKey, xmlSecKeyDestroy>> keys;
    return keys.get(certificate, [&] {
        const QByteArray der = QByteArray::fromBase64(certificate.toLatin1());
        // Null for a missing or undecodable certificate, which verify() reports as its own fault.
        return der.isEmpty() ? nullptr
                             : xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(der.constData()),
                                                            static_cast<xmlSecSize>(der.size()),
                                                            xmlSecKeyDataFormatCertDer, nullptr, nullptr, nullptr);
    });
}

/// Verifies a signature that must have one reference, to `uri`.
QString verify(const ParsedXml& signature, const QString& certificate, const char* uri)
{
    if (!signature)
        return u"no signature"_s;
    startXmlSec();
    xmlSecKey* key = keyOf(certificate);
    if (!key)
        return u"no readable certificate with the signature"_s;

    const Owned<xmlSecDSigCtx, xmlSecDSigCtxDestroy> verifier(xmlSecDSigCtxCreate(nullptr));
    // The context destroys its key along with itself, so it gets a copy and the cached key
    // survives.
    verifier->signKey = xmlSecKeyDuplicate(key);
    // Only references into the message itself are allowed: "" for the whole document and "#id" for
    // a part of it. Nothing is fetched from elsewhere.
    verifier->enabledReferenceUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
    // A negative result means that the signature could not be worked through. A mismatch is no
    // such failure; it shows only in the statuses read below.
    if (xmlSecDSigCtxVerify(verifier.get(), signature.node()) < 0)
        return u"the signature cannot be processed"_s;
    const auto* reference =
        static_cast<xmlSecDSigReferenceCtx*>(xmlSecPtrListGetItem(&verifier->signedInfoReferences, 0));
    if (!reference || !xmlStrEqual(reference->uri, BAD_CAST uri))
        return u"the signature covers something else"_s;
    // Tested before the overall status, so that changed content is told apart from a wrong
    // signature value.
    if (reference->status != xmlSecDSigStatusSucceeded)
        return u"the digest does not match"_s;
    return verifier->status == xmlSecDSigStatusSucceeded ? QString() : u"the signature value does not match"_s;
}

QString signaturesFault(const ParsedXml& root, const char* elementName)
{
    if (!root)
        return illFormed;
    const auto elements = root.name() == QLatin1StringView(elementName) ? std::vector{root} : root.all(elementName);
    if (elements.empty())
        return u"no element "_s + QLatin1StringView(elementName);
    for (const auto& element : elements) {
        if (const QString fault = signatureFault(element); !fault.isEmpty())
            return fault;
    }
    return {};
}

} // namespace

void startXmlSec()
{
    // Runs once even when threads race to it, and a failure is kept: every later call throws too.
    // The parser comes first, then xmlsec, then its crypto layer.
    static const bool started = [] {
        xmlInitParser();
        const bool ready = xmlSecInit() == 0 && xmlSecCryptoAppInit(nullptr) == 0 && xmlSecCryptoInit() == 0;
        xmlSecErrorsDefaultCallbackEnableOutput(0);
        return ready;
    }();
    if (!started)
        throw std::runtime_error("cannot start xmlsec");
}

bool schemasAvailable()
{
    // Tells only that a folder is named. If its files cannot be read, schemaFault() reports that.
    return !schemaFolder().isEmpty();
}

QString schemaFault(const ParsedXml& document, Schema schema)
{
    if (!document)
        return illFormed;
    if (!schemasAvailable())
        return {};
    xmlSchema* rules = compiled(schema);
    if (!rules)
        return u"cannot read the schemas in "_s + schemaFolder();

    // Declared before the validator, which holds its address for the callback.
    QString faults;
    const Owned<xmlSchemaValidCtxt, xmlSchemaFreeValidCtxt> validator(xmlSchemaNewValidCtxt(rules));
    xmlSchemaSetValidStructuredErrors(
        validator.get(),
        [](void* target, auto* error) { *static_cast<QString*>(target) += QString::fromUtf8(error->message); },
        &faults);
    // Zero alone means valid; positive codes and the -1 of an internal error both become a fault,
    // even when no message was collected.
    const bool valid = xmlSchemaValidateDoc(validator.get(), document.node()->doc) == 0;
    return valid ? QString() : u"not valid: "_s + faults.trimmed();
}

QString schemaFault(const QString& xml, Schema schema)
{
    return schemaFault(ParsedXml::parse(xml), schema);
}

QString signatureFault(const ParsedXml& element)
{
    // The URI "" means the whole document around the signature. Cutting the element out makes that
    // the element alone, so each CFE of an envelope is checked over its own content.
    const ParsedXml signature = element.cutOut().find("Signature");
    return verify(signature, signature.text("X509Certificate"), "");
}

QString signatureFault(const QString& xml, const char* elementName)
{
    return signaturesFault(ParsedXml::parse(xml), elementName);
}

QString signerTaxId(const ParsedXml& message)
{
    const QByteArray token =
        QByteArray::fromBase64(message.find("Header").find("Security").text("BinarySecurityToken").toLatin1());
    // d2i_X509 moves the pointer that it is given, so it gets this one and not the array's own.
    const auto* bytes = reinterpret_cast<const unsigned char*>(token.constData());
    const Owned<X509, X509_free> certificate(d2i_X509(nullptr, &bytes, token.size()));
    if (!certificate)
        return {};
    constexpr int longest = 64;
    std::array<char, longest + 1> serial{};
    if (X509_NAME_get_text_by_NID(X509_get_subject_name(certificate.get()), NID_serialNumber, serial.data(),
                                  longest + 1)
        <= 0)
        return {};
    const QString text = QString::fromLatin1(serial.data());
    // "RUC215554440017" gives "215554440017"; a serial number without the prefix gives an empty
    // text.
    return text.startsWith(u"RUC"_s) ? text.mid(3) : QString();
}

QString soapSignatureFault(const ParsedXml& message)
{
    const ParsedXml body = message.find("Body");
    if (!body)
        return u"not a SOAP message"_s;
    startXmlSec();
    std::array<const xmlChar*, 2> idAttributes{BAD_CAST "Id", nullptr};
    // Without a DTD, libxml2 does not know that `Id` is an identifier, and "#TheBody" would lead
    // nowhere. This registers it in the message's own document, before the signature is processed.
    xmlSecAddIDs(body.node()->doc, body.node(), idAttributes.data());
    const ParsedXml security = message.find("Header").find("Security");
    return verify(security.find("Signature"), security.text("BinarySecurityToken"), "#TheBody");
}

QString signedDocumentFault(const QString& xml)
{
    const ParsedXml root = ParsedXml::parse(xml);
    if (!root)
        return illFormed;
    for (const auto& kind : messageKinds) {
        if (root.name() != QLatin1StringView(kind.root))
            continue;
        // The schema goes first, and signatures are looked at only in a valid file. An EnvioCFE is
        // validated whole and then each CFE in it verified; a Reporte is itself the signed
        // element.
        const QString fault = schemaFault(root, kind.schema);
        return fault.isEmpty() ? signaturesFault(root, kind.signedElement) : fault;
    }
    return u"unknown root element "_s + root.name();
}

} // namespace telvoran::sandbox
