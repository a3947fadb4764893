#include "products/margin_check.h"

namespace telvoran {

void pctrpvpc(Context& /*ctx*/, MarginCheck& /*check*/) {}

} // namespace telvoran
