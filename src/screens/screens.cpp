#include "screens/screens.h"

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
    // There is no definition to build: the box is all that it shows.
    return {name, RegisteredForm::Kind::Screen, std::move(parameters), tell, [](Context&, Arguments&) {}};
}

} // namespace

void registerScreens(FormRegistry& forms)
{
    registerAttributeScreens(forms);
    registerColourScreens(forms);
    registerMapScreens(forms);
    registerTaxScreens(forms);
    registerAccountScreens(forms);
    registerPriceScreens(forms);
    registerProductScreens(forms);
    registerFamilyScreens(forms);
    registerSupplierScreens(forms);
    registerProductPriceScreens(forms);
    registerModelScreens(forms);
    registerProductViewScreens(forms);
    registerAbbreviatedProductScreens(forms);

    const Arguments code{Decimal(0)};
    forms.add(absentScreen("tmodelo", {QString()}));
    forms.add(absentScreen("wvercbarra", code));
    forms.add(absentScreen("wverplu", code));
}

} // namespace telvoran
