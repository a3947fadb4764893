#include "app/all_forms.h"
#include "sandbox/seed.h"
#include "support/widgets/form_fixture.h"

// The invented company's names are stored as the ERP's screens store them, so that the panels,
// which filter in capitals, find them when an operator types them in small letters.

namespace telvoran {
namespace {

using testing::ElementsAre;

class SandboxNames : public FormTest {
protected:
    SandboxNames()
    {
        forms = allForms();
        sandbox::loadSeed(db, clock.today());
    }

    /// The rows that a panel lists once its name filter, reached by those keys, has that text.
    QStringList found(const QString& panel, const QString& title, const QString& keys, const QString& typed,
                      Value key = Decimal(0))
    {
        QStringList rows;
        user.expect(title, [&](DrivenWindow& window) {
            window.press(keys);
            window.type(typed);
            window.press("F5");
            rows = window.rows();
            window.press("Esc");
        });
        Arguments arguments{std::move(key)};
        forms.open(ctx, panel, arguments);
        return rows;
    }
};

TEST_F(SandboxNames, ThePanelsNameFiltersFindThem)
{
    EXPECT_THAT(found("wselrubro", "Selección de un Rubro", "Shift+Tab", "caja"),
                ElementsAre("1,1,01,01,000|CAJA Y BANCOS", "1,1,01,01,001|CAJA"));
    EXPECT_THAT(found("wselacre", "Seleccionar Acreedores", "", "tex"), ElementsAre("501|TEXTIL ARAZÁ|219001110016"));
    EXPECT_THAT(found("wselmone", "Seleccionar Monedas", "Shift+Tab", "dó"), ElementsAre("2|DÓLARES"));
    EXPECT_THAT(found("wselctipo", "Selección de Tipo de Carpeta", "Shift+Tab", "órd", QString()),
                ElementsAre("ORDC|ÓRDENES DE COMPRA DE CLIENTES"));
}

TEST_F(SandboxNames, TheProductChooserFindsAProductByTheBeginningOfItsName)
{
    user.expect("Seleccionar Productos", [](DrivenWindow& chooser) {
        chooser.type("buzo");
        chooser.press("Alt+C");
    });
    user.expect("Selecc.Producto x Código", [](DrivenWindow& list) {
        EXPECT_THAT(list.rows(),
                    ElementsAre("100150 002 007|7730001001500|BUZO DE LANA GRIS M|UNIDAD|BZ-044-M|CVS T",
                                "100150 003 009|7730001001517|BUZO DE LANA VERDE L|UNIDAD|BZ-044-L|CVS T"));
        list.press("Enter");
    });
    Decimal product = 0;
    openForm(ctx, "wselprod", product, "VEN");
    EXPECT_EQ(product, 100150002007);
}

} // namespace
} // namespace telvoran
