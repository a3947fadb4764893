#pragma once

namespace telvoran {

struct Context;

/// Gives today a dollar rate unless it has one: the central bank's newest of the last five days. Commits.
void pdaemdgi9(Context& ctx);

} // namespace telvoran
