#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

struct evp_pkey_st;
struct x509_st;

namespace telvoran {

/// Makes every algorithm available, the old ciphers of real ".pfx" files included. Safe to repeat.
void decpki();

/// The text of the last cryptographic error, at most 511 characters; empty when there is none.
QString pkiGetLastError();

/// The text of a cryptographic error code, at most 127 characters.
QString pkiErrorLookup(unsigned long code);

/// The SHA-1 digest of the data; empty on failure.
QByteArray sha1(const QByteArray& data);

/// Three-key triple-DES in CBC mode with PKCS#5 padding; empty on failure.
QByteArray encryptTripleDes(const QByteArray& data, const QByteArray& key, const QByteArray& iv);

/// An RSA key, parsed once. Copies share it.
class RsaKey {
public:
    /// A private key in PEM or DER form, encrypted with the password or not at all.
    static std::optional<RsaKey> privateKey(const QByteArray& encoded, const QString& password = {});
    /// A public key in PEM or DER form.
    static std::optional<RsaKey> publicKey(const QByteArray& encoded);
    /// The private key of a PKCS#12 container.
    static std::optional<RsaKey> fromPkcs12(const QByteArray& container, const QString& password);

    /// The RSASSA-PKCS1-v1_5 signature of the data's SHA-1 digest; empty on failure.
    QByteArray sign(const QByteArray& data) const;
    /// The data encrypted by RSAES-PKCS1-v1_5; empty on failure.
    QByteArray encrypt(const QByteArray& data) const;
    /// The public half as an XML-DSig `RSAKeyValue` element.
    QString keyValue() const;
    /// The private key in PEM form, for a TLS handshake. Never to be stored or shown.
    QByteArray privatePem() const;

private:
    friend class X509Certificate;

    RsaKey() = default;
    static std::optional<RsaKey> adopt(evp_pkey_st* key);

    std::shared_ptr<evp_pkey_st> m_key;
};

/// An X.509 certificate, parsed once. Copies share it.
class X509Certificate {
public:
    /// A certificate in PEM or DER form.
    static std::optional<X509Certificate> parse(const QByteArray& encoded);
    /// The certificate of a PKCS#12 container.
    static std::optional<X509Certificate> fromPkcs12(const QByteArray& container, const QString& password);

    QByteArray der() const;
    QByteArray pem() const;
    /// In decimal digits, however many.
    QString serialNumber() const;
    /// In RFC 2253 form.
    QString issuerName() const;
    /// In RFC 2253 form.
    QString subjectName() const;
    /// The value of the subject's first `serialNumber` attribute; nothing when it has none.
    std::optional<QString> subjectSerialNumber() const;
    /// yyyy-mm-ddThh:mm:ssZ
    QString notBefore() const;
    /// yyyy-mm-ddThh:mm:ssZ
    QString notAfter() const;
    std::optional<RsaKey> publicKey() const;

private:
    X509Certificate() = default;
    static std::optional<X509Certificate> adopt(x509_st* certificate);

    std::shared_ptr<x509_st> m_certificate;
};

} // namespace telvoran
