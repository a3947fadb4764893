/*
 * Makes keys and X.509 certificates with OpenSSL and writes them to files, for a company that
 * signs and for a TLS server. Both ways start from blankCertificate(), add names, sign last
 * because the signature covers everything before it, and hand the result to save(). OpenSSL
 * failures become exceptions through require(). The company's key is made once per process, the
 * server's at each call.
 */
#include "sandbox/certificates.h"

#include "einvoice/signing/cryptography.h"
#include "einvoice/signing/openssl_handle.h"

#include <QFile>

#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace telvoran::sandbox {

using namespace Qt::StringLiterals;
using openssl::Handle;

namespace {

void require(bool succeeded)
{
    if (!succeeded)
        throw std::runtime_error("cannot generate a certificate: " + pkiGetLastError().toStdString());
}

enum class Readers { Everyone, OwnerAlone };

template <typename Write>
void save(const QString& path, Readers readers, Write write)
{
    // The bytes are complete in memory before the file is opened, so a failed encoding leaves an
    // earlier file as it was.
    const QByteArray bytes = openssl::written(write);
    require(!bytes.isEmpty());
    QFile file(path);
    // Permissions given to open() count only when it creates the file; setPermissions() covers one
    // that already exists.
    constexpr auto ownerAlone = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // A private key is its owner's from its first byte on, also in a file that an earlier run left
    // readable by others.
    const bool opened = readers == Readers::Everyone
                            ? file.open(QIODevice::WriteOnly)
                            : file.open(QIODevice::WriteOnly, ownerAlone) && file.setPermissions(ownerAlone);
    // The write is buffered, so a full disk may show only at flush(); without it the error would
    // be lost when the file closes.
    if (!opened || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void addEntry(X509_NAME* name, const char* field, const QString& value)
{
    // Length -1 means the text ends at its null byte. Position -1 with set 0 appends a separate
    // entry, so the order of the calls is the order within the name.
    require(X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, openssl::raw(value.toUtf8()), -1, -1, 0));
}

/// A certificate for the key, still without names and signature.
Handle<X509> blankCertificate(EVP_PKEY* key, const CertificateRequest& request)
{
    Handle<X509> certificate(X509_new());
    BIGNUM* parsed = nullptr;
    // A failed key generation arrives here as a null key, so callers need not test it themselves.
    // BN_dec2bn returns the number of digits read, 0 on failure.
    require(key && certificate && BN_dec2bn(&parsed, request.serialNumber.toLatin1().constData()));
    const Handle<BIGNUM> serial(parsed);
    require(X509_set_version(certificate.get(), X509_VERSION_3) && X509_set_pubkey(certificate.get(), key)
            && BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get()))
            && ASN1_TIME_set(X509_getm_notBefore(certificate.get()), request.notBefore.toSecsSinceEpoch())
            && ASN1_TIME_set(X509_getm_notAfter(certificate.get()), request.notAfter.toSecsSinceEpoch()));
    return certificate;
}

Handle<PKCS12> container(EVP_PKEY* key, X509* certificate, const CertificateRequest& request)
{
    constexpr int libraryDefault = 0;
    const bool old = request.encryption != PfxEncryption::Aes;
    // Rc2 changes the certificate's cipher alone: its key is under triple DES, as with TripleDes.
    // Aes uses AES-256 for both.
    const int keyCipher = old ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : NID_aes_256_cbc;
    const int certificateCipher =
        request.encryption == PfxEncryption::Rc2 ? NID_pbe_WithSHA1And40BitRC2_CBC : keyCipher;
    decpki();
    return Handle<PKCS12>(PKCS12_create(request.password.toUtf8().constData(), nullptr, key, certificate, nullptr,
                                        keyCipher, certificateCipher, libraryDefault, libraryDefault, libraryDefault));
}

} // namespace

QString writeCompanyCertificate(const QString& basePath, const CertificateRequest& request)
{
    // EVP_PKEY_Q_keygen is variadic, so the length must be passed as exactly a size_t; a plain int
    // would be misread.
    static const Handle<EVP_PKEY> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048}));
    const auto certificate = blankCertificate(key.get(), request);

    X509_NAME* subject = X509_get_subject_name(certificate.get());
    addEntry(subject, "C", u"UY"_s);
    if (!request.taxId.isEmpty())
        addEntry(subject, "serialNumber", u"RUC"_s + request.taxId);
    addEntry(subject, "CN", request.company);
    // The issuer is a name only. No issuer's certificate exists, and the company's own key signs.
    X509_NAME* issuer = X509_get_issuer_name(certificate.get());
    addEntry(issuer, "C", u"UY"_s);
    addEntry(issuer, "CN", request.issuer);
    require(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0);

    const auto pfx = container(key.get(), certificate.get(), request);
    require(pfx != nullptr);
    const QString pemFile = basePath + u".pem"_s;
    save(pemFile, Readers::Everyone, [&](BIO* out) { return PEM_write_bio_X509(out, certificate.get()); });
    save(basePath + u".pfx"_s, Readers::OwnerAlone, [&](BIO* out) { return i2d_PKCS12_bio(out, pfx.get()); });
    return pemFile;
}

ServerCertificate writeServerCertificate(const QString& basePath, const QString& onlyHost)
{
    const Handle<EVP_PKEY> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    const auto certificate = blankCertificate(key.get(), {});
    const QString name = onlyHost.isEmpty() ? u"localhost"_s : onlyHost;
    addEntry(X509_get_subject_name(certificate.get()), "CN", name);
    addEntry(X509_get_issuer_name(certificate.get()), "CN", name);
    // Clients match the host against these names. With onlyHost "pop" the certificate holds
    // DNS:pop alone, and a client that connects by loopback address or as localhost refuses it.
    const QByteArray names = onlyHost.isEmpty() ? "IP:127.0.0.1,DNS:localhost" : "DNS:" + onlyHost.toUtf8();
    const std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)> addresses(
        X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, names.constData()), X509_EXTENSION_free);
    require(addresses && X509_add_ext(certificate.get(), addresses.get(), -1)
            && X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0);

    const ServerCertificate files{basePath + u".crt"_s, basePath + u".key"_s};
    save(files.certificateFile, Readers::Everyone,
         [&](BIO* out) { return PEM_write_bio_X509(out, certificate.get()); });
    save(files.keyFile, Readers::OwnerAlone,
         [&](BIO* out) { return PEM_write_bio_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    return files;
}

} // namespace telvoran::sandbox
