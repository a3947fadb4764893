/*
 * Drives the real window of "wverprod", the read-only view of one product, against rows stored by
 * the fixture. A test first queues a script for the window title with user.expect and then calls
 * openForm, which needs that script to work the window while it is open. The script closes the
 * window itself, and what follows openForm looks at the argument and the recorded errors. The two
 * helpers read ticks and the current page from the window. A second connection, other(), plays
 * another program that changes or deletes the product while the view stands open.
 */
#include "panels/panels.h"
#include "screens/products/button_places.h"
#include "screens/screens.h"
#include "support/widgets/form_fixture.h"
#include "tables/accounts.h"
#include "tables/attributes.h"
#include "tables/installation.h"
#include "tables/maps.h"
#include "tables/parties.h"
#include "tables/products.h"

#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

namespace telvoran {
namespace {

// Twelve digits, so it needs 64 bits. The heading shows it in groups, while "Múltiplo de" shows
// the same number plain.
constexpr qint64 shirt = 100'101'002'003;

/// The view of a product with every row that it shows, in its real window.
class ProductView : public FormTest {
protected:
    ProductView()
    {
        // Windows are opened by name, so both registrations must come before a call of openForm.
        registerPanels(forms);
        registerScreens(forms);
        add({EMPRES::Cod_empres(0), EMPRES::Des_empres("TIENDAS DEL PLATA S.A.")});
        add({FAMILI::Cod_famili(1), FAMILI::Des_famili("TIENDA")});
        // The flags mix S and N on purpose, so that the ticks of the inherited page can be told
        // apart: ComActua S gives a ticked "Compras" and PdxActua N an unticked "Producción".
        add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(10), SUBFAM::SFamDesc("VESTIMENTA"), SUBFAM::ComActua("S"),
             SUBFAM::PdxActua("N"), SUBFAM::CstActua("S"), SUBFAM::StkActua("S"), SUBFAM::VenActua("S"),
             SUBFAM::LoteActua("N"), SUBFAM::PiezActua("S"), SUBFAM::Cod_medida(1), SUBFAM::EmpaCod(2),
             SUBFAM::ElabCod(1), SUBFAM::ProdIva(1), SUBFAM::Com_imputa(1141.001_dec),
             SUBFAM::Ven_Imputa(4111.001_dec)});
        add({MEDIDA::Cod_medida(1), MEDIDA::Des_medida("UNIDAD")});
        add({EMPAQU::EmpaCod(2), EMPAQU::EmpaDes("CAJA")});
        add({SECCIO::Cod_seccio(1), SECCIO::Des_seccio("CONFECCION")});
        // Middle link of a chain of three rows: the subfamily's Com_imputa 1141.001 finds this
        // row, and its Cod_rubro 110301001 finds the name "MERCADERIA DE TIENDA". Without it the
        // inherited page could not show that name.
        add({IMPUTA::Cod_imputa(1141.001_dec), IMPUTA::Cod_rubro(110301001)});
        add({RUBROS::Cod_rubro(110301001), RUBROS::Nom_rubro("MERCADERIA DE TIENDA")});
        add({GRUPOS::ProdGrupCo(2), GRUPOS::ProdGrupDe("CAMISAS")});
        add({MASTER::MastCod(1001), MASTER::MastDes("CAMISA ALGODON")});
        add({MAPA::MapaCod(7), MAPA::MapaDes("TALLES DE CAMISA")});
        add({TALLES::TalleNro(2), TALLES::TalleCod("M"), TALLES::TalleDes("MEDIANO")});
        add({VARIAN::VariNro(1), VARIAN::VariCod("MC"), VARIAN::VariDes("Manga corta")});
        add({COLOR::ColrCod(3), COLOR::ColrDes("celeste")});
        add({ORIGEN::OrigNro(1), ORIGEN::OrigDes("NACIONAL")});
        add({ACREED::Nro_acreed(501), ACREED::Nom_acreed("TEXTIL ARAZA")});
        // Values are picked to show how they are formatted: a description in lower case, a weight
        // and a margin with more decimals than are shown, the same 1000.5 in two stock fields, and
        // blanks in ProdReUT and DSTK_COLEC.
        add({PRODUC::Cod_prod(shirt),
             PRODUC::Des_prod("camisa de algodon celeste m"),
             PRODUC::ProdCodAlt("7730001001012"),
             PRODUC::ProdDetAbr("CAMISA M"),
             PRODUC::Cod_famili(1),
             PRODUC::SFamCod(10),
             PRODUC::ProdGrupCo(2),
             PRODUC::ProdMastCo(1001),
             PRODUC::Prod_fecha(Date(2024, 3, 4)),
             PRODUC::ProdPeso(1.23456_dec),
             PRODUC::PesoMapa(7),
             PRODUC::TalleNro(2),
             PRODUC::VariNro(1),
             PRODUC::ColrCod(3),
             PRODUC::OrigNro(1),
             PRODUC::ProdReUT(""),
             PRODUC::ProdMargen(12.346_dec),
             PRODUC::ProdMult(shirt),
             PRODUC::Stkmin_pro(1000.5_dec),
             PRODUC::ProdStkMed(1000.5_dec),
             PRODUC::ProdTR(15),
             PRODUC::ProdComent("Lavar con agua fría."),
             PRODUC::DSTK_PROVE(501),
             PRODUC::DSTK_TIPET("P"),
             PRODUC::DSTK_DECIM("N"),
             PRODUC::DSTK_COLEC(""),
             PRODUC::DSTK_FEMPA(12)});
        // As another program may store it: the view shows the notes up to a NUL.
        db.execute("UPDATE PRODUC SET ProdComent = ProdComent || char(0) || 'oculto'");
        // The other connection changes and deletes this product later, so the rows must be
        // committed for it to find them.
        db.commit();
    }

    // A tick reads as "Sí" with an accent; whatever else the field reads counts as unticked. The
    // caption must match to the letter, even the leading blank of " Ubicación".
    static bool isTicked(const DrivenWindow& view, const QString& caption) { return view.text(caption) == "Sí"; }

    // Counted from zero, so the six pages are 0 to 5. The window must hold a tab bar, and the
    // first one found is taken to be that of the pages.
    static int page(const DrivenWindow& view) { return view.widget()->findChild<QTabBar*>()->currentIndex(); }
};

// One long walk through a single opening: six pages forward, back to the first, then a change and
// a deletion by another connection. The steps build on one another, so each "Sigue" assumes the
// page reached before it.
TEST_F(ProductView, EveryPageShowsTheProductWithItsRowsAndTheViewReadsItAgain)
{
    user.expect("Ver Producto", [this](DrivenWindow& view) {
        EXPECT_EQ(page(view), 0);
        EXPECT_TRUE(view.shows("TIENDAS DEL PLATA S.A."));
        // The code is cut after six and nine digits: 100101002003 becomes 100101 002 003.
        EXPECT_TRUE(view.shows("100101 002 003"));
        // Stored in lower case and shown in capitals.
        EXPECT_TRUE(view.shows("CAMISA DE ALGODON CELESTE M"));
        EXPECT_EQ(view.text("Familia"), "1");
        EXPECT_TRUE(view.shows("VESTIMENTA"));
        EXPECT_TRUE(view.shows("CAMISAS"));
        EXPECT_TRUE(view.shows("CAMISA ALGODON"));
        // Day before month: Date(2024, 3, 4) is the fourth of March.
        EXPECT_EQ(view.text("Ingresado el"), "04/03/2024");
        view.screenshot("wverprod-definicion");

        view.click("Sigue");
        EXPECT_EQ(page(view), 1);
        // Rounded to four decimals, not cut: 1.23456 gives 1.2346, where cutting would give
        // 1.2345.
        EXPECT_EQ(view.text("Peso"), "1.2346");
        EXPECT_EQ(view.text("% Utilidad"), "12.35");
        EXPECT_TRUE(view.shows("TALLES DE CAMISA"));
        EXPECT_TRUE(view.shows("Manga corta")) << "a variant keeps its case";
        EXPECT_TRUE(view.shows("CELESTE")) << "a colour shows in capitals";
        EXPECT_EQ(view.text("Requiere especificaciones?"), "No") << "a blank is no";
        view.screenshot("wverprod-atributos");

        view.click("Sigue");
        // Both fields hold 1000.5, but this one groups the thousands and "Crítico" does not, so
        // neither format can stand in for the other.
        EXPECT_EQ(view.text("Mínimo en Depósito"), "1,000.50");
        EXPECT_EQ(view.text("Crítico"), "1000.50");
        EXPECT_EQ(view.text("Múltiplo de"), "100101002003");
        EXPECT_EQ(view.text("Tiempo de Reposición"), "15");
        view.screenshot("wverprod-stock");

        view.click("Sigue");
        const auto* comment = view.widget()->findChild<QPlainTextEdit*>();
        // A failed ASSERT returns from the script alone, not from the test, and the Esc at its end
        // is then not reached.
        ASSERT_NE(comment, nullptr);
        // The stored text goes on with a NUL and "oculto"; finding just the first part proves that
        // the view stops at the NUL.
        EXPECT_EQ(comment->toPlainText().trimmed(), "Lavar con agua fría.");
        // A QPlainTextEdit is a scroll area, which gets its mouse events through its viewport, so
        // the click has to be sent there.
        QTest::mouseClick(comment->viewport(), Qt::LeftButton);
        EXPECT_EQ(view.widget()->focusWidget(), comment) << "it takes a click, to be scrolled";
        view.type("x");
        EXPECT_EQ(comment->toPlainText().trimmed(), "Lavar con agua fría.") << "and nothing typed";
        view.screenshot("wverprod-observaciones");

        view.click("Sigue");
        EXPECT_TRUE(isTicked(view, "Compras"));
        EXPECT_FALSE(isTicked(view, "Producción"));
        EXPECT_TRUE(isTicked(view, " Ubicación"));
        EXPECT_TRUE(view.shows("MERCADERIA DE TIENDA"));
        // The digits of 110301001 are split 1-1-2-2-3, which gives 1,1,03,01,001.
        EXPECT_TRUE(view.shows("1,1,03,01,001"));
        EXPECT_TRUE(view.shows("CONFECCION"));
        view.screenshot("wverprod-herencia");

        view.click("Sigue");
        EXPECT_EQ(page(view), 5);
        EXPECT_EQ(view.text("Proveedor"), "501");
        EXPECT_TRUE(view.shows("TEXTIL ARAZA"));
        // Codes are shown as list entries: P in DSTK_TIPET gives this text, N in DSTK_DECIM gives
        // "Es Entero", and a blank DSTK_COLEC is an entry of its own, "Sin Envase".
        EXPECT_EQ(view.text("Formato de Etiqueta"), "Se emite con precio contado");
        EXPECT_EQ(view.text("Con Decimales"), "Es Entero");
        EXPECT_EQ(view.text("Colección/Envases"), "Sin Envase");
        expectPictures(view, {"Inicio"});
        view.screenshot("wverprod-parametros");
        view.choose("Sigue");
        EXPECT_EQ(page(view), 5) << "there is no seventh page";
        // From the sixth page straight to the first, not one page back.
        view.click("Inicio");
        EXPECT_EQ(page(view), 0);
        EXPECT_FALSE(view.shows("WVerProd"));
        // F2 toggles the panel's name, so it is pressed twice to leave the window as it was.
        view.press("F2");
        EXPECT_TRUE(view.shows("WVerProd"));
        view.press("F2");
        EXPECT_FALSE(view.shows("WVerProd"));

        // Another program changes the product: the view shows it after F5, but the master's name and the
        // supplier's stay as they were read at opening.
        other().update({PRODUC::ProdDetAbr("CAMISA MC"), PRODUC::ProdMastCo(5), PRODUC::DSTK_PROVE(0)},
                       {PRODUC::Cod_prod(shirt)});
        other().commit();
        // The change is already committed here, so the old abbreviation below can only mean that
        // these keys did not read the row.
        view.press("F7 F8 Ctrl+Home Ctrl+End");
        EXPECT_EQ(view.text("Abreviado"), "CAMISA M") << "nothing but F5 reads it again";
        view.press("F5");
        EXPECT_EQ(view.text("Abreviado"), "CAMISA MC");
        EXPECT_EQ(view.text("Maestro"), "5");
        EXPECT_TRUE(view.shows("CAMISA ALGODON"));
        // From page 0 five steps reach page 5, which holds the supplier.
        for (int next = 0; next < 5; ++next)
            view.choose("Sigue");
        EXPECT_EQ(view.text("Proveedor"), "0");
        EXPECT_TRUE(view.shows("TEXTIL ARAZA"));
        view.choose("Inicio");

        // Deleted meanwhile: every value returns to what a missing product shows, the company's title too.
        other().remove({PRODUC::Cod_prod(shirt)});
        other().commit();
        view.click("Refrescar Pantalla");
        // The code survives the deletion because it comes from the argument, not from the row;
        // code 55 below shows itself in the same way.
        EXPECT_TRUE(view.shows("100101 002 003"));
        EXPECT_FALSE(view.shows("TIENDAS DEL PLATA S.A."));
        EXPECT_FALSE(view.shows("CAMISA ALGODON"));
        EXPECT_EQ(view.text("Abreviado"), "");
        view.press("Esc");
    });
    // A named variable rather than a temporary, so that the test can see afterwards that the view
    // left its argument unchanged.
    Decimal code(shirt);
    openForm(ctx, "wverprod", code);
    EXPECT_EQ(code, Decimal(shirt));
    EXPECT_EQ(op.errors, QStringList());
}

// Compares three orders of the same buttons: the Tab order, the places on the screen and the
// entries of the actions menu. They differ, so a change to one must not be carried over to the
// others.
TEST_F(ProductView, TabGoesRoundEveryButtonOfTheViewInItsOwnOrderAndNeverToAPageButton)
{
    user.expect("Ver Producto", [](DrivenWindow& view) {
        QStringList reached{view.focus()};
        // There are five buttons, so the fifth press must land on the one where the focus began;
        // the list therefore holds six names, the first and last alike.
        for (int press = 0; press < 5; ++press) {
            view.press("Tab");
            reached << view.focus();
        }
        EXPECT_EQ(reached, (QStringList{"Vuelve al Dialogo Anterior", "Refrescar Pantalla", "Ayuda sobre este Dialogo",
                                        "CodigoBarra", "PLU", "Vuelve al Dialogo Anterior"}));
        // The focus is on the first button again, so one step back wraps round to the last.
        view.press("Shift+Tab");
        EXPECT_EQ(view.focus(), "PLU");
        view.screenshot("wverprod-tab");
        // They stand in another order, in a column at the right.
        expectColumn(view, {"Vuelve al Dialogo Anterior", "CodigoBarra", "PLU", "Refrescar Pantalla",
                            "Ayuda sobre este Dialogo"});
        // PLU has no tip to be known by, and keeps its caption.
        expectPictures(view, {"Vuelve al Dialogo Anterior", "CodigoBarra", "Refrescar Pantalla",
                              "Ayuda sobre este Dialogo", "Sigue"});
        EXPECT_EQ(view.field("PLU")->property("text").toString(), "PLU");
        EXPECT_EQ(view.field("PLU")->toolTip(), "");
        EXPECT_EQ(actionsEntries(view), (QStringList{"Confirmar", "Cerrar", "Renovar", "Panel Id On/Off", "Sigue",
                                                     "Inicio", "CodigoBarra", "PLU"}));
        // The button's left edge lies beyond the right edge of a field, so the column does not
        // cover the page.
        EXPECT_GT(placeIn(view, "PLU").left(), placeIn(view, "Familia").right());
        expectFitsTheScreen(view);
        view.press("F5");
        EXPECT_EQ(view.focus(), "PLU") << "an event leaves the focus where it was";
        view.press("Esc");
    });
    Decimal code(shirt);
    openForm(ctx, "wverprod", code);
}

TEST_F(ProductView, EnterPressesTheButtonThatTabHasReachedAsSpaceDoes)
{
    // No window of this name can be opened here, so a press of "CodigoBarra" leaves just this
    // message, which serves to count the presses.
    const QString absent = "La pantalla wvercbarra no está disponible en este sistema.";
    user.expect("Ver Producto", [&](DrivenWindow& view) {
        view.press("Tab Tab Tab");
        ASSERT_EQ(view.focus(), "CodigoBarra");
        view.press("Space");
        EXPECT_EQ(op.messages, QStringList{absent});
        view.press("Enter");
        // Messages pile up, so the second press gives two copies: the constructor takes a count
        // and a value.
        EXPECT_EQ(op.messages, QStringList(2, absent));
        EXPECT_EQ(view.focus(), "CodigoBarra");
        view.press("Shift+Tab Shift+Tab Shift+Tab");
        ASSERT_EQ(view.focus(), "Vuelve al Dialogo Anterior");
        // The script needs no Esc at its end, since Enter on this button has closed the window.
        view.press("Enter");
        EXPECT_FALSE(view.isOpen());
    });
    Decimal code(shirt);
    openForm(ctx, "wverprod", code);
}

TEST_F(ProductView, AProductWithoutASubfamilyAndACodeWithoutAProductShowWhatTheyHave)
{
    // Subfamily 99 has no row, and X is not a label format in the list. The two gaps are checked
    // on different pages.
    add({PRODUC::Cod_prod(7), PRODUC::Des_prod("SUELTO"), PRODUC::Cod_famili(1), PRODUC::SFamCod(99),
         PRODUC::ProdReUT("S"), PRODUC::DSTK_TIPET("X")});
    user.expect("Ver Producto", [](DrivenWindow& view) {
        EXPECT_EQ(view.text("SubFamilia"), "99");
        EXPECT_FALSE(view.shows("VESTIMENTA"));
        for (int next = 0; next < 4; ++next)
            view.click("Sigue");
        for (const QString flag : {"Compras", "Producción", "Costos", "Stock", "Ventas", "Lote", " Ubicación"})
            EXPECT_FALSE(isTicked(view, flag)) << flag.toStdString();
        // The unit is inherited from the subfamily, so without one it falls to 0 instead of the 1
        // that subfamily 10 carries.
        EXPECT_EQ(view.text("Medida"), "0");
        view.screenshot("wverprod-sin-subfamilia");
        view.click("Sigue");
        EXPECT_EQ(view.text("Formato de Etiqueta"), "") << "a code outside the list shows no entry";
        view.click("Vuelve al Dialogo Anterior");
    });
    openForm(ctx, "wverprod", Decimal(7));

    // Queued after the first window has closed, for the second opening. No product has the code
    // 55.
    user.expect("Ver Producto", [](DrivenWindow& view) {
        EXPECT_TRUE(view.shows("55"));
        // The company row exists all the same; its title shows just when the product is found.
        EXPECT_FALSE(view.shows("TIENDAS DEL PLATA S.A."));
        view.click("Sigue");
        // A missing product starts from "Si", while a stored product with a blank answers "No".
        // The two cases must not be merged.
        EXPECT_EQ(view.text("Requiere especificaciones?"), "Si");
        for (int next = 0; next < 3; ++next)
            view.click("Sigue");
        EXPECT_FALSE(isTicked(view, "Compras"));
        view.click("Sigue");
        EXPECT_EQ(view.text("Formato de Etiqueta"), "No se emite etiqueta");
        EXPECT_EQ(view.text("Con Decimales"), "El Artículo es con dos Decimales");
        // The starting value again, and not what a stored blank gives, which is "Sin Envase".
        EXPECT_EQ(view.text("Colección/Envases"), "General");
        view.screenshot("wverprod-sin-producto");
        view.press("Esc");
    });
    openForm(ctx, "wverprod", Decimal(55));
    // Neither the missing subfamily nor the missing product counts as an error.
    EXPECT_EQ(op.errors, QStringList());
}

} // namespace
} // namespace telvoran
