/*
 * Wraps OpenSSL for the signing code: keys and certificates come in as bytes, and signatures,
 * cipher text, encodings and readable fields go out as Qt values. The static factories decode
 * their input to a raw pointer and pass it to `adopt`, which takes ownership and gives back an
 * object only when the pointer is usable. Failures show as an empty value or `nullopt`; the
 * reason, where OpenSSL recorded one, is read separately through `pkiGetLastError`. Handles free
 * temporary OpenSSL objects on early returns too.
 */
#include "einvoice/signing/cryptography.h"

#include "einvoice/signing/openssl_handle.h"

#include <array>
#include <ctime>
#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>

namespace telvoran {

using openssl::Handle;
using openssl::raw;
using openssl::writable;

namespace {

// Both handles are null when the container cannot be opened. What a caller does not release is
// freed with the struct.
struct Pkcs12Contents {
    Handle<EVP_PKEY> key;
    Handle<X509> certificate;
};

Pkcs12Contents openPkcs12(const QByteArray& container, const QString& password)
{
    // Has to precede parsing: many ".pfx" files use old ciphers, such as 40-bit RC2, that OpenSSL
    // offers only through its legacy provider.
    decpki();
    const Handle<PKCS12> parsed(d2i_PKCS12_bio(openssl::reading(container).get(), nullptr));
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    if (!parsed || !PKCS12_parse(parsed.get(), password.toUtf8().constData(), &key, &certificate, nullptr))
        return {};
    return {Handle<EVP_PKEY>(key), Handle<X509>(certificate)};
}

// Returns a key that the caller must own, or null. No input format is named, so the decoder
// recognises PEM and DER by itself; `selection` says whether a key pair or only a public key is
// wanted.
EVP_PKEY* decodeKey(const QByteArray& encoded, int selection, const QString& password)
{
    decpki();
    EVP_PKEY* key = nullptr;
    const std::unique_ptr<OSSL_DECODER_CTX, decltype(&OSSL_DECODER_CTX_free)> decoder(
        OSSL_DECODER_CTX_new_for_pkey(&key, nullptr, nullptr, "RSA", selection, nullptr, nullptr),
        OSSL_DECODER_CTX_free);
    if (!decoder)
        return nullptr;
    const QByteArray secret = password.toUtf8();
    OSSL_DECODER_CTX_set_passphrase(decoder.get(), raw(secret), static_cast<size_t>(secret.size()));
    // The outcome is read from `key`, which stays null unless a key was decoded.
    OSSL_DECODER_from_bio(decoder.get(), openssl::reading(encoded).get());
    return key;
}

/// Runs a prepared RSA operation, whose result is as long as the modulus.
template <typename Operation>
QByteArray transform(EVP_PKEY_CTX* prepared, Operation operation, const QByteArray& input)
{
    // An RSA result fills the whole modulus: a 2048-bit key gives 256 bytes, whether it signs or
    // encrypts. The context must already be initialised for its operation, because the padding can
    // only be set after that.
    QByteArray output(EVP_PKEY_get_size(EVP_PKEY_CTX_get0_pkey(prepared)), '\0');
    auto size = static_cast<size_t>(output.size());
    if (EVP_PKEY_CTX_set_rsa_padding(prepared, RSA_PKCS1_PADDING) <= 0
        || operation(prepared, writable(output), &size, raw(input), static_cast<size_t>(input.size())) <= 0)
        return {};
    return output;
}

// Gives the number as big-endian bytes without a leading zero, the form XML-DSig asks for: the
// exponent 65537 is 01 00 01 and becomes "AQAB".
QString base64Parameter(const EVP_PKEY* key, const char* name)
{
    BIGNUM* found = nullptr;
    if (!EVP_PKEY_get_bn_param(key, name, &found))
        return {};
    // OpenSSL allocated the number because `found` went in as null, so it has to be freed here.
    const Handle<BIGNUM> number(found);
    QByteArray bytes(BN_num_bytes(found), '\0');
    BN_bn2bin(found, writable(bytes));
    return QString::fromLatin1(bytes.toBase64());
}

QString nameText(const X509_NAME* name)
{
    // The RFC 2253 flags would escape each byte above 127, turning "ñ" into "\C3\B1". With that
    // one flag cleared the output is plain UTF-8, which `fromUtf8` can read.
    constexpr unsigned long withAccentsAsTheyAre = XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB;
    return QString::fromUtf8(
        openssl::written([&](BIO* out) { return X509_NAME_print_ex(out, name, 0, withAccentsAsTheyAre); }));
}

QString timeText(const ASN1_TIME* time)
{
    std::tm parts{};
    if (!ASN1_TIME_to_tm(time, &parts))
        return {};
    std::array<char, 32> text{};
    // `ASN1_TIME_to_tm` yields UTC, so the "Z" is a literal. The text takes 20 characters, well
    // within the buffer.
    std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &parts);
    return QString::fromLatin1(text.data());
}

} // namespace

void decpki()
{
    // Loading a provider explicitly would otherwise stop OpenSSL from falling back on its default
    // one, and the ordinary algorithms would vanish.
    constexpr int keepDefaultProvider = 1;
    // The static makes the load happen once, however often and from whatever thread this is
    // called. A provider that cannot be loaded leaves null, and the program goes on without the
    // old ciphers.
    [[maybe_unused]] static const OSSL_PROVIDER* const legacy =
        OSSL_PROVIDER_try_load(nullptr, "legacy", keepDefaultProvider);
}

QString pkiGetLastError()
{
    // Peeking leaves the error in the queue, so a second call gives the same text. The queue
    // belongs to the calling thread.
    const unsigned long code = ERR_peek_last_error();
    if (code == 0)
        return {};
    std::array<char, 512> text{};
    ERR_error_string_n(code, text.data(), text.size());
    return QString::fromLatin1(text.data());
}

QString pkiErrorLookup(unsigned long code)
{
    // OpenSSL returns null for a code it has no reason text for, which becomes an empty string.
    return QString::fromLatin1(ERR_reason_error_string(code)).left(127);
}

QByteArray sha1(const QByteArray& data)
{
    QByteArray digest(SHA_DIGEST_LENGTH, '\0');
    if (!EVP_Digest(data.constData(), static_cast<size_t>(data.size()), writable(digest), nullptr, EVP_sha1(), nullptr))
        return {};
    return digest;
}

QByteArray encryptTripleDes(const QByteArray& data, const QByteArray& key, const QByteArray& iv)
{
    const EVP_CIPHER* cipher = EVP_des_ede3_cbc();
    // OpenSSL gets bare pointers and reads 24 key bytes and 8 IV bytes whatever the arrays hold,
    // so shorter ones would be read past their end.
    if (key.size() != EVP_CIPHER_get_key_length(cipher) || iv.size() != EVP_CIPHER_get_iv_length(cipher))
        return {};
    const Handle<EVP_CIPHER_CTX> state(EVP_CIPHER_CTX_new());
    // Padding adds 1 to 8 bytes, hence room for one more block: 13 bytes become 16, and 16 become
    // 24.
    QByteArray output(data.size() + EVP_CIPHER_get_block_size(cipher), '\0');
    int body = 0;
    int padding = 0;
    if (!state || !EVP_EncryptInit_ex(state.get(), cipher, nullptr, raw(key), raw(iv))
        || !EVP_EncryptUpdate(state.get(), writable(output), &body, raw(data), static_cast<int>(data.size()))
        || !EVP_EncryptFinal_ex(state.get(), writable(output) + body, &padding))
        return {};
    return output.left(body + padding);
}

std::optional<RsaKey> RsaKey::adopt(EVP_PKEY* key)
{
    RsaKey adopted;
    // Ownership is taken before the checks, so that a key of another kind is freed when it is
    // turned down.
    adopted.m_key = Handle<EVP_PKEY>(key);
    if (!key || !EVP_PKEY_is_a(key, "RSA"))
        return std::nullopt;
    return adopted;
}

std::optional<RsaKey> RsaKey::privateKey(const QByteArray& encoded, const QString& password)
{
    return adopt(decodeKey(encoded, EVP_PKEY_KEYPAIR, password));
}

std::optional<RsaKey> RsaKey::publicKey(const QByteArray& encoded)
{
    return adopt(decodeKey(encoded, EVP_PKEY_PUBLIC_KEY, {}));
}

std::optional<RsaKey> RsaKey::fromPkcs12(const QByteArray& container, const QString& password)
{
    // `release` hands the key to `adopt`; the certificate from the same container is freed with
    // the temporary.
    return adopt(openPkcs12(container, password).key.release());
}

QByteArray RsaKey::sign(const QByteArray& data) const
{
    const Handle<EVP_PKEY_CTX> state(EVP_PKEY_CTX_new(m_key.get(), nullptr));
    // Naming the digest makes OpenSSL wrap the 20 bytes in the DigestInfo that PKCS#1 v1.5
    // signatures contain, and refuse input of any other length. An empty digest from a failed
    // `sha1` therefore ends as an empty signature.
    if (!state || EVP_PKEY_sign_init(state.get()) <= 0 || EVP_PKEY_CTX_set_signature_md(state.get(), EVP_sha1()) <= 0)
        return {};
    return transform(state.get(), EVP_PKEY_sign, sha1(data));
}

QByteArray RsaKey::encrypt(const QByteArray& data) const
{
    const Handle<EVP_PKEY_CTX> state(EVP_PKEY_CTX_new(m_key.get(), nullptr));
    if (!state || EVP_PKEY_encrypt_init(state.get()) <= 0)
        return {};
    // The padding takes at least 11 bytes, so a 2048-bit key accepts up to 245 bytes of data;
    // longer input gives an empty result.
    return transform(state.get(), EVP_PKEY_encrypt, data);
}

QString RsaKey::keyValue() const
{
    return QStringLiteral("<RSAKeyValue><Modulus>%1</Modulus><Exponent>%2</Exponent></RSAKeyValue>")
        .arg(base64Parameter(m_key.get(), OSSL_PKEY_PARAM_RSA_N), base64Parameter(m_key.get(), OSSL_PKEY_PARAM_RSA_E));
}

QByteArray RsaKey::privatePem() const
{
    // No cipher is passed, so the PEM text is not encrypted, even if the key was read from an
    // encrypted file.
    return openssl::written(
        [&](BIO* out) { return PEM_write_bio_PrivateKey(out, m_key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
}

std::optional<X509Certificate> X509Certificate::adopt(X509* certificate)
{
    if (!certificate)
        return std::nullopt;
    X509Certificate adopted;
    adopted.m_certificate = Handle<X509>(certificate);
    return adopted;
}

std::optional<X509Certificate> X509Certificate::parse(const QByteArray& encoded)
{
    const auto input = openssl::reading(encoded);
    // The marker may stand anywhere, since the PEM reader skips text before it. Input without it
    // is taken as DER.
    return adopt(encoded.contains("-----BEGIN") ? PEM_read_bio_X509(input.get(), nullptr, nullptr, nullptr)
                                                : d2i_X509_bio(input.get(), nullptr));
}

std::optional<X509Certificate> X509Certificate::fromPkcs12(const QByteArray& container, const QString& password)
{
    return adopt(openPkcs12(container, password).certificate.release());
}

QByteArray X509Certificate::der() const
{
    return openssl::written([&](BIO* out) { return i2d_X509_bio(out, m_certificate.get()); });
}

QByteArray X509Certificate::pem() const
{
    return openssl::written([&](BIO* out) { return PEM_write_bio_X509(out, m_certificate.get()); });
}

QString X509Certificate::serialNumber() const
{
    // Serial numbers can be up to 20 bytes long, too large for a built-in integer, so the
    // conversion goes through a BIGNUM.
    const Handle<BIGNUM> serial(ASN1_INTEGER_to_BN(X509_get0_serialNumber(m_certificate.get()), nullptr));
    if (!serial)
        return {};
    char* digits = BN_bn2dec(serial.get());
    const QString text = QString::fromLatin1(digits);
    // `BN_bn2dec` allocates the digits with OpenSSL's allocator, which must also free them.
    OPENSSL_free(digits);
    return text;
}

QString X509Certificate::issuerName() const
{
    return nameText(X509_get_issuer_name(m_certificate.get()));
}

QString X509Certificate::subjectName() const
{
    return nameText(X509_get_subject_name(m_certificate.get()));
}

std::optional<QString> X509Certificate::subjectSerialNumber() const
{
    const X509_NAME* subject = X509_get_subject_name(m_certificate.get());
    // This is the name attribute in the subject, not the certificate's own serial number. Starting
    // from -1 includes entry 0 in the search.
    const int index = X509_NAME_get_index_by_NID(subject, NID_serialNumber, -1);
    if (index < 0)
        return std::nullopt;
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
    // An attribute that cannot be converted gives an empty string, so `nullopt` is kept for a
    // subject without one.
    const QString value = length < 0 ? QString() : QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
    OPENSSL_free(utf8);
    return value;
}

QString X509Certificate::notBefore() const
{
    return timeText(X509_get0_notBefore(m_certificate.get()));
}

QString X509Certificate::notAfter() const
{
    return timeText(X509_get0_notAfter(m_certificate.get()));
}

std::optional<RsaKey> X509Certificate::publicKey() const
{
    // `X509_get_pubkey` returns a reference of its own, which `adopt` may free; the key can thus
    // outlive the certificate. A key that is not RSA gives `nullopt`.
    return RsaKey::adopt(X509_get_pubkey(m_certificate.get()));
}

} // namespace telvoran
