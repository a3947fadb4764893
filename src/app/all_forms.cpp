/*
 * Fills one registry with the panels, then the screens, and returns it.
 */
#include "app/all_forms.h"

#include "panels/panels.h"
#include "screens/screens.h"

namespace telvoran {

FormRegistry allForms()
{
    FormRegistry forms;
    registerPanels(forms);
    registerScreens(forms);
    return forms;
}

} // namespace telvoran
