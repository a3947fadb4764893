#pragma once

#include "einvoice/xml/namespaces.h"

#include <QString>

#include <optional>

// What the enveloped signature and the WS-Security one share. Neither canonicalises: every text is
// written directly in the form that a verifier computes, so each character here is part of a digest.

namespace telvoran {

class RsaKey;

/// In scope in everything that is signed.
inline constexpr QStringView schemaDeclarations =
    uR"(xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")";

/// What differs between the two kinds of `SignedInfo`.
struct SignatureForm {
    /// Namespace declarations after the default one, with a blank before each.
    QString declarations;
    QString canonicalization;
    QString referenceUri;
    QString transforms;
};

/// The two elements that sign a text.
struct SignatureParts {
    QString signedInfo;
    QString signatureValue;
};

/// Digests the text's UTF-8 form and signs the digest; nothing when either step fails.
std::optional<SignatureParts> signText(QStringView text, const SignatureForm& form, const RsaKey& key);

/// Text as character data in its canonical form.
QString canonicalText(const QString& text);

} // namespace telvoran
