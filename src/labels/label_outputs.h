#pragma once

#include "labels/label.h"
#include "platform/context.h"

#include <functional>

class QPrinter;

// Each output makes one label. When its printer cannot be opened it says so in the status message,
// and draws nothing.

namespace telvoran {

/// Points a printer at the device that labels go to; false when that device does not exist.
using PrinterChoice = std::function<bool(Context&, QPrinter&)>;

/// The printer that the environment variable `ETIQUETAMARCADO` names, or else the setting of that
/// name, or else the desktop's default.
bool chooseLabelPrinter(Context& ctx, QPrinter& printer);

/// Prints the shelf label (`oetiquetagondola`): the product, its description and its cash price.
void retiquetagondola(Context& ctx, const Label& label, const PrinterChoice& choose);

/// Prints the supermarket label (`oetiquetasuper`), which has a bar code and no price.
void retiquetasuper(Context& ctx, const Label& label, const PrinterChoice& choose);

/// Prints the marked-price label (`oetiquetamarcado`), with all that the label holds.
void retiquetamarcado(Context& ctx, const Label& label, const PrinterChoice& choose);

/// Shows the price label in a print preview, and returns when that is closed.
void retiqprecscr(Context& ctx, const Label& label, const PrinterChoice& choose);

} // namespace telvoran
