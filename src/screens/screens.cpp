#include "screens/screens.h"

#include "forms/panel/panel_window.h"
#include "forms/screen/screen_window.h"
#include "screens/accounts/accounts_screen.h"
#include "screens/maps/maps_screen.h"
#include "screens/masters/attribute_screens.h"
#include "screens/masters/colour_screen.h"
#include "screens/prices/missing_price.h"
#include "screens/prices/price_list_screen.h"
#include "screens/products/product_prices_screen.h"
#include "screens/taxes/taxes_screen.h"

namespace telvoran {

namespace {

/// A screen that other forms open and that this system does not have: it says so, and hands its
/// arguments back as they came.
RegisteredForm absentScreen(const QString& name, Arguments parameters)
{
    const auto tell = [name](Context& ctx, Arguments&) {
        ctx.op.messageBox(QString("La pantalla %1 no está disponible en este sistema.").arg(name), name,
                          BoxIcon::Information);
    };
    return {name, RegisteredForm::Kind::Screen, std::move(parameters), tell};
}

} // namespace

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

    const Value zero = Decimal(0);
    forms.add(screenForm("tnewpri", {zero, zero, Date(), zero, zero}, tnewpri));
    forms.add(panelForm("wnewpriz", {zero, zero, Date(), zero, zero, zero}, wnewpriz));
    forms.add(panelForm("wingpriz", {zero, zero, Date(), zero, zero}, wingpriz));

    forms.add(screenForm("tprecpa", code, tprecpa));

    forms.add(absentScreen("tmodelo", {QString()}));
    forms.add(absentScreen("wvercbarra", code));
    forms.add(absentScreen("wverplu", code));
}

} // namespace telvoran
