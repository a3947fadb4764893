#pragma once

#include <QByteArray>

#include <memory>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace telvoran::openssl {

/// Frees each kind of OpenSSL object by its own routine.
struct Release {
    void operator()(BIGNUM* object) const { BN_free(object); }
    void operator()(BIO* object) const { BIO_free(object); }
    void operator()(EVP_CIPHER_CTX* object) const { EVP_CIPHER_CTX_free(object); }
    void operator()(EVP_PKEY* object) const { EVP_PKEY_free(object); }
    void operator()(EVP_PKEY_CTX* object) const { EVP_PKEY_CTX_free(object); }
    void operator()(PKCS12* object) const { PKCS12_free(object); }
    void operator()(X509* object) const { X509_free(object); }
};

/// Owns one OpenSSL object.
template <typename Object>
using Handle = std::unique_ptr<Object, Release>;

/// The bytes as OpenSSL takes them.
inline const unsigned char* raw(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

/// The buffer as OpenSSL fills it.
inline unsigned char* writable(QByteArray& bytes)
{
    return reinterpret_cast<unsigned char*>(bytes.data());
}

/// A stream over the bytes, which must outlive it.
inline Handle<BIO> reading(const QByteArray& bytes)
{
    return Handle<BIO>(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
}

/// What `write` puts into the stream it is given; empty when it reports a failure.
template <typename Write>
QByteArray written(Write write)
{
    const Handle<BIO> stream(BIO_new(BIO_s_mem()));
    if (!stream || write(stream.get()) <= 0)
        return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(stream.get(), &data);
    return {data, size};
}

} // namespace telvoran::openssl
