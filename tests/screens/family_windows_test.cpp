/*
 * Works the family, subfamily and family commission windows with key presses and clicks, then
 * compares the committed rows and the messages shown. The fixture registers the panels and screens
 * and adds the master rows that the typed codes refer to. A test queues one handler per window
 * title before the form opens; the handlers run while openForm is working, so their checks see the
 * windows live, and the checks after openForm see the final state. A watch on the database
 * statements counts commits, which lets a test tell at which key the transaction ends.
 */
#include "installation/workstation.h"
#include "panels/panels.h"
#include "platform/values/text.h"
#include "screens/screens.h"
#include "support/forms/screen_fixture.h"
#include "support/widgets/window_driver.h"
#include "tables/accounts.h"
#include "tables/attributes.h"
#include "tables/folders.h"
#include "tables/installation.h"
#include "tables/products.h"
#include "tables/taxes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabBar>
#include <QTest>

namespace telvoran {
namespace {

/// The two family screens in their real windows, among every panel, worked by keys.
class FamilyWindows : public ScreenFixture<ErpTest> {
protected:
    FamilyWindows()
    {
        registerPanels(forms);
        registerScreens(forms);
        add({EMPRES::Cod_empres(0), EMPRES::Des_empres("TIENDAS DEL PLATA S.A.")});
        add({MEDIDA::Cod_medida(1), MEDIDA::Des_medida("UNIDAD")});
        add({EMPAQU::EmpaCod(2), EMPAQU::EmpaDes("CAJA")});
        add({IVAS::Cod_iva(1), IVAS::Des_res_iv("BASICO")});
        // The imputation carries the same Cod_rubro as the account added next; the pair gives the
        // imputation an account that exists.
        add({IMPUTA::Cod_imputa(leadingNumber(u"4111.001")), IMPUTA::Cod_rubro(410101001)});
        add({RUBROS::Cod_rubro(410101001), RUBROS::Nom_rubro("VENTAS DE TIENDA")});
        // Installed after the rows above are added, so nothing done for them is counted. The
        // comparison yields a bool, which adds 1 for a statement that is exactly "COMMIT" and 0
        // for another.
        db.watch([this](const QString& statement) {
            commits += statement == "COMMIT";
            return std::nullopt;
        });
    }

    /// Types each text and presses Enter; the empty text only presses Enter.
    static void fill(DrivenWindow& window, const QStringList& texts)
    {
        for (const QString& text : texts) {
            if (!text.isEmpty())
                window.type(text);
            window.press("Enter");
        }
    }

    /// A new subfamily typed from its code to the end of its accounts, through both pages.
    static void typeSubfamily(DrivenWindow& families, const QString& code, const QString& description)
    {
        // Code, abbreviation, description, unit and second line; then the flags but " Seriado".
        fill(families, {code, "", description, "1", ""});
        // One string is one Enter, so the length of the list is the number of stops passed. A
        // field added to or taken out of the tab order shifts the later values onto the wrong
        // fields.
        fill(families, {"", "", "", "", "", "", "", ""});
        // The tax, the refund, the elaboration, the packing and the type; supplier, product, parent,
        // promotions; and the four accounts.
        fill(families, {"1", "", "", "2", ""});
        fill(families, {"", "", ""});
        fill(families, {"", "", "", ""});
    }

    WindowDriver user;
    int commits = 0;
};

TEST_F(FamilyWindows, AFamilyWithTwoSubfamiliesIsTypedThroughBothPagesAndCommittedOnce)
{
    user.expect("Familias y SubFamilias", [this](DrivenWindow& families) {
        EXPECT_TRUE(families.shows("Insertar"));
        // The code and the name, then seven bare Enters that pass the remaining fields and lead to
        // the code of the first subfamily.
        fill(families, {"5", "calzado", "", "", "", "", "", "", ""});
        families.screenshot("tfamili");
        EXPECT_EQ(families.focus(), "Código");
        fill(families, {"10", "bota", "botas", "1", ""});
        fill(families, {"", "", "", "", "", "", "", ""});
        EXPECT_EQ(families.focus(), "Impuesto Ventas Predeterminado") << "past Seriado and Prioridad";
        families.screenshot("tfamili-comportamiento");
        fill(families, {"1", "", "", "2", ""});
        fill(families, {"", "", ""});
        EXPECT_EQ(families.focus(), "Compras/Stock");
        families.screenshot("tfamili-imputaciones");
        fill(families, {"", "", "", ""});
        EXPECT_EQ(families.focus(), "Código");
        typeSubfamily(families, "20", "sandalias");
        // The family and both subfamilies are complete here and still uncommitted: they share one
        // transaction.
        EXPECT_EQ(commits, 0);
        // The first Esc commits and leaves the window open; the second closes it, and the count
        // checked after openForm shows that closing commits nothing more.
        families.press("Esc");
        EXPECT_EQ(commits, 1);
        families.press("Esc");
    });
    openForm(ctx, "tfamili", 0);

    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(committed({FAMILI::Cod_famili, FAMILI::Des_famili}), "5|CALZADO");
    // Nobody typed the N or the OT: they are what the bare Enters left in the flag and in the
    // type.
    EXPECT_EQ(committed({SUBFAM::Cod_famili, SUBFAM::SFamCod, SUBFAM::SFamDesc, SUBFAM::VenActua, SUBFAM::SFamTipo}),
              "5|10|BOTAS|N|OT 5|20|SANDALIAS|N|OT");
}

TEST_F(FamilyWindows, TheCommissionChangedThroughTheSubfamilyPanelOutlivesTheNextConfirm)
{
    add({FAMILI::Cod_famili(5), FAMILI::Des_famili("CALZADO"), FAMILI::FamiDecima("N")});
    user.expect("Familias y SubFamilias", [this](DrivenWindow& families) {
        // The family is read with its commission before the panel opens, and written after it closes.
        fill(families, {"5"});
        // Both handlers are queued before the click that needs them. F6 in the panel leads to the
        // commission window, and the Esc that follows it closes the panel.
        user.expect("Seleccionar SubFamilia", [](DrivenWindow& panel) { panel.press("F6 Esc"); });
        user.expect("Familia Parametrizada", [](DrivenWindow& parametrised) {
            EXPECT_EQ(parametrised.text("Familia"), "5");
            EXPECT_EQ(parametrised.focus(), "Porcentaje  Comisión Centro Comercial");
            // The first digit as an input method hands it over, without a key: it is typed, and opens no panel.
            QKeyEvent withoutKey(QEvent::KeyPress, 0, Qt::NoModifier, "3");
            // sendEvent delivers before it returns, so the 3 is in the field when ".5" is typed
            // and the value becomes 3.5.
            QApplication::sendEvent(parametrised.widget()->focusWidget(), &withoutKey);
            parametrised.type(".5");
            parametrised.press("Enter");
            parametrised.screenshot("tfamipa");
            parametrised.click("Vuelve al Dialogo Anterior");
        });
        families.click("Seleccionar SubFamilia");
        // This confirm writes the family that was read before the commission changed; writing back
        // the old value would lose the 3.5 expected at the end.
        families.press("Alt+C");
        EXPECT_EQ(families.focus(), "Código");
        families.click("Vuelve al Dialogo Anterior");
    });
    openForm(ctx, "tfamili", 0);

    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(committed({FAMILI::Cod_famili, FAMILI::Des_famili, FAMILI::FamiPct}), "5|CALZADO|3.5");
}

TEST_F(FamilyWindows, ASubfamilyInUseAndADiscountSubfamilyWithoutTheRightAreNotDeleted)
{
    add({FOLDER::CarpTipo("KWY"), FOLDER::CarpNro(1)});
    add({OPCION::MenuCod(1598), OPCION::MenuOpt(6)});
    add({FAMILI::Cod_famili(6)});
    for (const int code : {10, 20})
        add({SUBFAM::Cod_famili(6), SUBFAM::SFamCod(code), SUBFAM::SFamDesc("EN USO")});
    // Only subfamily 10 is named by a product. Subfamily 20 has nothing pointing at it, so its
    // refusal has to come from the missing right.
    add({PRODUC::Cod_prod(1), PRODUC::Cod_famili(6), PRODUC::SFamCod(10)});
    op.answers = {Answer::Yes};
    user.expect("Familias y SubFamilias", [](DrivenWindow& families) {
        fill(families, {"6"});
        families.press("Alt+C");
        fill(families, {"10"});
        families.click("Elimina Información");
        families.press("Ctrl+End");
        EXPECT_EQ(families.text("Código"), "20");
        families.click("Elimina Información");
        fill(families, {"20"});
        EXPECT_EQ(families.focus(), "Código");
        families.click("Vuelve al Dialogo Anterior");
    });
    openForm(ctx, "tfamili", 0);

    const QString refused = "El usuario no tiene permiso para trabajar con SubFamilias de descuento";
    // No delete question is among the messages, although a Yes was ready: the refusals come before
    // anything is asked. The first belongs to subfamily 10, the other two to the steps on 20.
    EXPECT_EQ(boxes(), guardMessage + " Producto  / " + refused + " / " + refused);
    EXPECT_EQ(committed({SUBFAM::SFamCod}), "10 20");
}

} // namespace
} // namespace telvoran
