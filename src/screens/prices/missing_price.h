#pragma once

#include "forms/panel/panel_definition.h"
#include "prices/missing_price_dialog.h"

namespace telvoran {

/// Says which price is missing, and has it typed for this once or into its list. Its arguments are the
/// list, the product, the date, the price's currency, the price and the currency that is wanted.
PanelDefinition wnewpriz(Context& ctx, Arguments& arguments);

/// Asks for a unit price that is stored nowhere. Its arguments are the list, the product, the date,
/// the price and the currency to ask it in.
PanelDefinition wingpriz(Context& ctx, Arguments& arguments);

/// Puts the price lookup's question to the operator, in `wnewpriz`.
class MissingPriceWindow final : public MissingPriceDialog {
public:
    UnitPrice ask(Context& ctx, const MissingPrice& missing) override;
};

} // namespace telvoran
