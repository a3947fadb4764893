#pragma once

#include <QLatin1String>

namespace telvoran {

/// The namespace of the tax authority's fiscal documents, envelopes, reports and acknowledgements.
inline constexpr QLatin1String cfeNamespace{"http://cfe.dgi.gub.uy"};

/// The namespace of the tax authority's web services.
inline constexpr QLatin1String webServiceNamespace{"http://dgi.gub.uy"};

/// W3C XML Signature.
inline constexpr QLatin1String xmlSignatureNamespace{"http://www.w3.org/2000/09/xmldsig#"};

/// W3C XML Encryption.
inline constexpr QLatin1String xmlEncryptionNamespace{"http://www.w3.org/2001/04/xmlenc#"};

} // namespace telvoran
