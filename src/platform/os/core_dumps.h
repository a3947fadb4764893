#pragma once

namespace telvoran {

/// Keeps this program's memory out of any core file or crash dump from now until it ends, whatever
/// limits it was started with: that memory holds the company's private key and passwords in clear.
void forbidCoreDumps();

} // namespace telvoran
