#pragma once

#include "platform/context.h"

namespace telvoran {

/// The SOAP request that hands the first CFE of a signed text to the outside provider's inbox. It loads
/// the provider's certificate in place of the company's.
QString xucfe(Context& ctx, const QString& signedText);

} // namespace telvoran
