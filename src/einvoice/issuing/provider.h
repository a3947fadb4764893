#pragma once

#include "platform/context.h"

namespace telvoran {

/// The outside provider's certificate, in the working folder, with its private key beside it.
inline constexpr QLatin1String providerCertificate{"kwynd7.pem"};
inline constexpr QLatin1String providerKeyFile{"kwynd7.pfx"};

/// The SOAP request that hands the first CFE of a signed text to the outside provider's inbox. It loads
/// the provider's certificate in place of the company's.
QString xucfe(Context& ctx, const QString& signedText);

} // namespace telvoran
