/*
 * Builds each form that allForms() registers from the arguments stored with it, and reports a
 * std::logic_error under the form's name, so that one failure does not hide the next.
 */
#include "app/all_forms.h"

#include "support/forms/form_fixture.h"

#include <stdexcept>

namespace telvoran {
namespace {

using AllForms = RegistryTest;

TEST_F(AllForms, EachScreenAndPanelIsBuiltFromItsSampleArguments)
{
    const FormRegistry all = allForms();
    // Without these two names, an empty registry would pass the loop.
    ASSERT_TRUE(all.find("tmapa") && all.find("wselprod"));
    for (const QString& name : all.names()) {
        const RegisteredForm& form = *all.find(name);
        ASSERT_TRUE(form.build) << name.toStdString();
        Arguments arguments = form.parameters;
        try {
            form.build(ctx, arguments);
        } catch (const std::logic_error& fault) {
            ADD_FAILURE() << name.toStdString() << ": " << fault.what();
        }
    }
    EXPECT_EQ(op.errors, QStringList());
}

} // namespace
} // namespace telvoran
