#pragma once

#include "prices/missing_price_dialog.h"

namespace telvoran {

/// Puts the price lookup's question to the operator, in `wnewpriz`.
class MissingPriceWindow final : public MissingPriceDialog {
public:
    UnitPrice ask(Context& ctx, const MissingPrice& missing) override;
};

} // namespace telvoran
