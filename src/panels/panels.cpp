/*
 * Passes one registry to the registration function of each group of panels, so a group must be
 * called here for its panels to be registered.
 */
#include "panels/panels.h"

namespace telvoran {

void registerPanels(FormRegistry& forms)
{
    registerAttributePanels(forms);
    registerFamilyPanels(forms);
    registerAccountPanels(forms);
    registerImputationPanels(forms);
    registerProductPanels(forms);
    registerSupplierPanels(forms);
    registerMasterPanels(forms);
    registerModelPanels(forms);
    registerPriceListPanels(forms);
    registerMissingPricePanels(forms);
}

} // namespace telvoran
