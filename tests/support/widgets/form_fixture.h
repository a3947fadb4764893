#pragma once

#include "support/forms/form_fixture.h"
#include "support/widgets/window_driver.h"

namespace telvoran {

/// An installation with a registry of forms, still empty, and a user to work their windows.
template <typename Installation>
class WithWindows : public WithForms<Installation> {
protected:
    WindowDriver user;
};

using FormTest = WithWindows<ErpTest>;
using PostgresFormTest = WithWindows<PostgresTest>;

} // namespace telvoran
