#pragma once

#include <QString>

namespace telvoran {

struct Context;

/// What `xCryptoSign` is given.
enum class SignMode {
    /// A document: it is cleaned down to 7-bit characters, and each element of the name is signed.
    Document = 1,
    /// One element in canonical form, signed as it stands.
    Element = 2,
};

/// Gives the elements of that name an enveloped signature, which carries the loaded certificate.
/// Empty when none is loaded, when it has expired (the operator is told), or when signing fails.
QString xCryptoSign(Context& ctx, const QString& xml, const QString& tag, SignMode mode = SignMode::Document);

/// The first digest of a signed text; empty when there is none.
QString xGetDigest(const QString& signedXml);

} // namespace telvoran
