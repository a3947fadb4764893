#pragma once

#include "panels/panels.h"
#include "support/widgets/form_fixture.h"
#include "tables/installation.h"

namespace telvoran {

/// Every panel, in its real window, and none of the screens.
template <typename Installation>
class WithPanels : public Installation {
protected:
    WithPanels() { registerPanels(this->forms); }

    void SetUp() override
    {
        Installation::SetUp();
        if (!this->IsSkipped())
            this->add({EMPRES::Cod_empres(ownCompany), EMPRES::Des_empres("TIENDAS DEL SUR S.A.")});
    }

    /// Expects a window, and only presses keys in it.
    void expectKeys(const QString& title, const QString& keys)
    {
        this->user.expect(title, [keys](DrivenWindow& window) { window.press(keys); });
    }

    /// The rows with which a panel opens.
    QStringList listed(const QString& title, const QString& name, Arguments arguments)
    {
        QStringList rows;
        this->user.expect(title, [&](DrivenWindow& window) {
            rows = window.rows();
            if (!rows.isEmpty())
                window.screenshot(name);
            window.press("Esc");
        });
        this->forms.open(this->ctx, name, arguments);
        return rows;
    }
};

using PanelsTest = WithPanels<FormTest>;
using PostgresPanelsTest = WithPanels<PostgresFormTest>;

} // namespace telvoran
