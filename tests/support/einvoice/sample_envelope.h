#pragma once

#include "einvoice/xml/types.h"

namespace telvoran {

struct Context;

/// A valid e-invoice, 111 "A", of 10 March 2026, from the fixtures' company to the firm 211111110015.
/// Each line is 100 pesos at the basic rate.
dgi_CFEDefType sampleInvoice(int number, int lines = 1);

/// The envelope of one sample invoice, not yet signed, with the loaded certificate on its cover.
dgi_EnvioCFE sampleEnvelope(const Context& ctx, int number);

/// That envelope, signed.
QString signedSampleEnvelope(Context& ctx, int number);

} // namespace telvoran
