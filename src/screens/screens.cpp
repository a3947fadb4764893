#include "screens/screens.h"

namespace telvoran {

void registerScreens(FormRegistry& forms)
{
    registerAttributeScreens(forms);
    registerColourScreens(forms);
    registerMapScreens(forms);
    registerTaxScreens(forms);
    registerAccountScreens(forms);
    registerPriceScreens(forms);
}

} // namespace telvoran
