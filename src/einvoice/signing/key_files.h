#pragma once

#include "einvoice/signing/cryptography.h"

namespace telvoran {

class Operator;

/// The private key of an encrypted key file.
std::optional<RsaKey> rsaReadPrivateKey(const QString& file, const QString& password);
/// The private key of a key file that is not encrypted.
std::optional<RsaKey> rsaReadPrivateKeyInfo(const QString& file);
/// The key of a public-key file.
std::optional<RsaKey> rsaReadPublicKey(const QString& file);
/// The public key of a certificate file.
std::optional<RsaKey> rsaGetPublicKeyFromCert(const QString& file);
/// The `RSAKeyValue` of a certificate file; empty, after a message box, when it cannot be read.
QString GetRSAKeyValueFromCert(Operator& op, const QString& file);

/// How `xmakecert` ended.
enum class Extraction { NoPfxFile = -1, Failed = 0, Done = 1 };

/// Writes the certificate of a ".pfx" file beside it, as ".cer" and as ".pem". The password is the clear one.
Extraction xmakecert(const QString& file, const QString& password);

} // namespace telvoran
