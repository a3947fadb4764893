#pragma once

#include "forms/form_registry.h"
#include "support/fixture.h"

namespace telvoran {

/// An installation with a registry of forms, still empty.
template <typename Installation>
class WithForms : public Installation {
protected:
    WithForms() { this->ctx.forms = &forms; }

    /// Registers a screen that has no window: it only notes the call in `calls`, as "tcolor(-1,INS)",
    /// and runs `work`.
    void standIn(const QString& name, Arguments parameters = {}, std::function<void(Arguments&)> work = {})
    {
        forms.add(
            {name, RegisteredForm::Kind::Screen, std::move(parameters), [=, this](Context&, Arguments& arguments) {
                 QStringList texts;
                 for (const Value& argument : arguments)
                     texts << toText(argument);
                 calls << name + u'(' + texts.join(u',') + u')';
                 if (work)
                     work(arguments);
             }});
    }

    FormRegistry forms;
    QStringList calls;
};

using RegistryTest = WithForms<ErpTest>;

} // namespace telvoran
