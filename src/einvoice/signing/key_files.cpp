/*
 * Connects file names to the key and certificate parsers: each reader loads the whole file and
 * passes its bytes to a factory of `RsaKey` or `X509Certificate`. `xmakecert` goes the other way
 * and writes out the certificate found in a container.
 */
#include "einvoice/signing/key_files.h"

#include "platform/operator.h"
#include "platform/os/files.h"
#include "platform/values/text.h"

namespace telvoran {

namespace {

QByteArray contentsOf(const QString& file)
{
    // An unreadable file becomes empty bytes, which no parser accepts, so callers see it just like
    // a malformed one.
    return readFile(file).value_or(QByteArray());
}

} // namespace

std::optional<RsaKey> rsaReadPrivateKey(const QString& file, const QString& password)
{
    return RsaKey::privateKey(contentsOf(file), password);
}

std::optional<RsaKey> rsaReadPrivateKeyInfo(const QString& file)
{
    return rsaReadPrivateKey(file, {});
}

std::optional<RsaKey> rsaReadPublicKey(const QString& file)
{
    return RsaKey::publicKey(contentsOf(file));
}

std::optional<RsaKey> rsaGetPublicKeyFromCert(const QString& file)
{
    const auto certificate = X509Certificate::parse(contentsOf(file));
    return certificate ? certificate->publicKey() : std::nullopt;
}

QString GetRSAKeyValueFromCert(Operator& op, const QString& file)
{
    if (const auto key = rsaGetPublicKeyFromCert(file))
        return key->keyValue();
    op.messageBox(QStringLiteral("Cannot read certificate file '%1'").arg(file), {}, BoxIcon::Stop);
    return {};
}

Extraction xmakecert(const QString& file, const QString& password)
{
    const QString extension = ".pfx";
    QString base = trimBlanks(file);
    // "firma", "firma.pfx" and " firma.PFX " all lead to the base "firma", from which the three
    // file names are built.
    if (base.endsWith(extension, Qt::CaseInsensitive))
        base.chop(extension.size());
    if (!fileExists(base + extension))
        return Extraction::NoPfxFile;
    const auto certificate = X509Certificate::fromPkcs12(contentsOf(base + extension), password);
    // The steps stop at the first failure, so `Failed` can leave a new ".cer" without its ".pem".
    const bool written = certificate && writeFile(realPath(base + ".cer"), certificate->der())
                         && writeFile(realPath(base + ".pem"), certificate->pem());
    return written ? Extraction::Done : Extraction::Failed;
}

} // namespace telvoran
