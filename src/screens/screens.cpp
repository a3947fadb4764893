#include "screens/screens.h"

#include "forms/panel/panel_window.h"
#include "forms/screen/screen_window.h"
#include "screens/accounts/accounts_screen.h"
#include "screens/maps/maps_screen.h"
#include "screens/masters/attribute_screens.h"
#include "screens/masters/colour_screen.h"
#include "screens/prices/missing_price.h"
#include "screens/prices/price_list_screen.h"
#include "screens/suppliers/suppliers_screen.h"
#include "screens/taxes/taxes_screen.h"

namespace telvoran {

void registerScreens(FormRegistry& forms)
{
    const Arguments code{Decimal(0)};
    forms.add(screenForm("tprodgr", code, tprodgr));
    forms.add(screenForm("torigen", {}, torigen));
    forms.add(screenForm("ttalles", {}, ttalles));
    forms.add(screenForm("tvarian", {}, tvarian));
    forms.add(screenForm("tcolor", {newColour, codeOf(RecordMode::Insert)}, tcolor));
    forms.add(screenForm("tmapa", {}, tmapa));
    forms.add(screenForm("tivas", code, [](Arguments& arguments) { return tivas(valueAs<int>(arguments[0])); }));
    forms.add(screenForm("tplanct", code, tplanct));
    forms.add(screenForm("tkwyacreed", code, tkwyacreed));
    forms.add(screenForm("tacreed", code, tacreed));

    const Value zero = Decimal(0);
    forms.add(screenForm("tnewpri", {zero, zero, Date(), zero, zero}, tnewpri));
    forms.add(panelForm("wnewpriz", {zero, zero, Date(), zero, zero, zero}, wnewpriz));
    forms.add(panelForm("wingpriz", {zero, zero, Date(), zero, zero}, wingpriz));
}

} // namespace telvoran
