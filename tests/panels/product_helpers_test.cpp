/*
 * Drives the panels that pick a master's product, filter products, and choose a model, a variant
 * year or a price list, checking what they list and hand back. A test fills the tables, registers
 * a script for a window title with user.expect, then calls forms.open, during which the script
 * presses keys and reads the window. The script therefore has to be registered before the open.
 * Panels answer by rewriting the Arguments they were given, so the comparison after forms.open
 * checks what a caller would receive.
 */
#include "panels_fixture.h"

#include "platform/values/text.h"
#include "tables/attributes.h"
#include "tables/currencies.h"
#include "tables/prices.h"
#include "tables/products.h"

namespace telvoran {
namespace {

using testing::ElementsAre;

// Product codes here are this number followed by two groups of three digits: 100'500'002'001 is
// master 100500, then 002 and 001, which the grid prints as "100500 002 001".
constexpr qint64 master = 100'500;

class ProductHelperPanels : public PanelsTest {
protected:
    // The product is tied to the master through ProdMastCo, so a product added without this
    // helper, such as ACEITE in the first test, has to stay out of the panel.
    void shirt(qint64 code, const char* name, const char* withdrawn = "", const char* comment = "")
    {
        add({PRODUC::Cod_prod(code), PRODUC::Des_prod(name), PRODUC::ProdMastCo(master), PRODUC::DSTK_BAJA_(withdrawn),
             PRODUC::ProdComent(comment)});
    }
};

TEST_F(ProductHelperPanels, AMastersProductsShowTheirLatestPriceAndComment)
{
    add({MASTER::MastCod(master), MASTER::MastDes("CAMISA OXFORD")});
    add({MONEDA::Cod_moneda(1), MONEDA::Simbolo_mo("$")});
    add({LISTA::Cod_lista(1), LISTA::Cod_moneda(1)});
    // The price is dated 30 days ahead and is still the one expected, so "latest" does not stop at
    // today. List 1 points to currency 1, whose symbol precedes the amount, and 1385.2459 is shown
    // rounded as 1385.25.
    add({FECHAP::Cod_lista(1), FECHAP::Cod_prod(100'500'002'001), FECHAP::Fecha_prec(clock.today() + 30),
         FECHAP::Precio_lis(1385.2459_dec)});
    // The withdrawn flag is covered three ways: blank and "N" are listed, "S" is not. The first
    // name is given in mixed case but expected in capitals.
    shirt(100'500'001'001, "Camisa oxford blanca S", "", "CUELLO ABOTONADO");
    shirt(100'500'002'001, "CAMISA OXFORD BLANCA M", "N", "ALGODÓN PEINADO");
    shirt(100'500'002'006, "CAMISA OXFORD AZUL M");
    shirt(100'500'004'001, "CAMISA OXFORD BLANCA XL", "S");
    add({PRODUC::Cod_prod(200'110'000'000), PRODUC::Des_prod("ACEITE")});

    user.expect("Seleccionar producto de maestro", [](DrivenWindow& panel) {
        EXPECT_EQ(panel.text("Productos del Maestro"), "100 500");
        EXPECT_TRUE(panel.shows("CAMISA OXFORD"));
        // A product without a price is listed at 0.00 rather than left out.
        EXPECT_THAT(panel.rows(), ElementsAre("100500 001 001|CAMISA OXFORD BLANCA S|$            0.00",
                                              "100500 002 001|CAMISA OXFORD BLANCA M|$         1385.25",
                                              "100500 002 006|CAMISA OXFORD AZUL M|$            0.00"));
        EXPECT_EQ(panel.text("Observaciones del producto seleccionado"), "CUELLO ABOTONADO");
        panel.press("Down");
        EXPECT_EQ(panel.text("Observaciones del producto seleccionado"), "ALGODÓN PEINADO");
        panel.screenshot("wselprdmast");

        // Enter moves along the row, and confirms only from the price.
        panel.press("Enter");
        // The cursor starts in the code cell: the first Enter takes it to the description, the
        // second to the price, and the third confirms and closes the panel.
        EXPECT_TRUE(panel.isOpen());
        panel.press("Enter");
        EXPECT_TRUE(panel.isOpen());
        panel.press("Enter");
    });
    Arguments arguments{Decimal(master), Decimal(1)};
    forms.open(ctx, "wselprdmast", arguments);
    // The chosen product replaces the master in the first argument, while the price list in the
    // second comes back unchanged.
    EXPECT_THAT(arguments, ElementsAre(Decimal(100'500'002'001), Decimal(1)));
}

TEST_F(ProductHelperPanels, F8ListsTheDescriptionsThatBeginWithTheSelectedTextAndWithNothingSelectedAllAgain)
{
    shirt(100'500'001'001, "CAMISA OXFORD BLANCA S");
    shirt(100'500'001'002, "PANTALON CAMPO");
    shirt(100'500'002'001, "CAMPERA AZUL M");
    // With no price list or currency in the tables, the amount is still 0.00 but has no symbol
    // before it.
    const QStringList everyOne{"100500 001 001|CAMISA OXFORD BLANCA S|             0.00",
                               "100500 001 002|PANTALON CAMPO|             0.00",
                               "100500 002 001|CAMPERA AZUL M|             0.00"};
    const auto names = [](DrivenWindow& panel) {
        QStringList shown;
        for (const QString& row : panel.rows())
            shown << row.section(u'|', 1, 1);
        return shown;
    };
    user.expect("Seleccionar producto de maestro", [&](DrivenWindow& panel) {
        EXPECT_EQ(panel.rows(), everyOne);
        // Right enters the description, four Shift+Right mark CAMI and Shift+Left gives one letter
        // back. CAM fits both CAMISA and CAMPERA, whereas CAMI would leave out CAMPERA.
        panel.press("Right Shift+Right Shift+Right Shift+Right Shift+Right Shift+Left");
        panel.screenshot("wselprdmast-selection");
        panel.press("Tab F8");
        EXPECT_THAT(names(panel), ElementsAre("CAMISA OXFORD BLANCA S", "CAMPERA AZUL M"))
            << "from the button after it";
        panel.press("Shift+Tab");
        panel.press("F5");
        EXPECT_THAT(names(panel), ElementsAre("CAMISA OXFORD BLANCA S", "CAMPERA AZUL M")) << "F5 keeps the prefix";

        panel.press("F8");
        EXPECT_EQ(panel.rows(), everyOne) << "F8 with nothing selected lists them all again";

        // From the end back to the blank: the blanks that end the selection do not count.
        panel.press("Down Down Shift+End Shift+Left Shift+Left Shift+Left Shift+Left Shift+Left Shift+Left F8");
        // Two Down reach CAMPERA AZUL M, 14 characters long. Shift+End marks them all and six
        // Shift+Left leave 8, "CAMPERA " with its blank, which searches as CAMPERA.
        EXPECT_THAT(names(panel), ElementsAre("CAMPERA AZUL M"));

        // A selection made in a cell is left there: the next cell starts with none.
        panel.press("Shift+End Right Left F8");
        // Had the marked text survived the trip to the price cell and back, the list would have
        // stayed at the one CAMPERA row.
        EXPECT_EQ(panel.rows(), everyOne);

        // Out of the description, F8 does nothing, whatever is selected.
        panel.press("Right Shift+Home F8 Left Left Shift+End F8");
        // The first F8 is pressed in the price cell and the second in the code cell, both with
        // text marked.
        EXPECT_EQ(panel.rows(), everyOne);
        // CAMISA OXFORD BLANCA S has 22 characters; these seven Shift+Left and the one on the next
        // line leave 14, "CAMISA OXFORD " with a final blank that is dropped.
        panel.press("Right Shift+End Shift+Left Shift+Left Shift+Left Shift+Left Shift+Left Shift+Left Shift+Left");
        panel.press("Shift+Left F8");
        EXPECT_THAT(names(panel), ElementsAre("CAMISA OXFORD BLANCA S"));
        panel.press("Right Enter");
    });
    Arguments arguments{Decimal(master), Decimal(1)};
    forms.open(ctx, "wselprdmast", arguments);
    EXPECT_THAT(arguments, ElementsAre(Decimal(100'500'001'001), Decimal(1)));
}

TEST_F(ProductHelperPanels, EnterOnAButtonReachedFromTheGridConfirmsFromAnyCell)
{
    shirt(100'500'001'001, "CAMISA OXFORD BLANCA S");
    shirt(100'500'001'002, "PANTALON CAMPO");
    shirt(100'500'002'001, "CAMPERA AZUL M");
    user.expect("Seleccionar producto de maestro", [](DrivenWindow& panel) {
        // CAM is marked and applied from the button, then Down moves to the second remaining row,
        // CAMPERA AZUL M. The cursor is still in the description, where Enter in the grid would
        // only move on.
        panel.press("Right Shift+Right Shift+Right Shift+Right Tab F8 Shift+Tab Down");
        ASSERT_EQ(panel.rows().size(), 2);
        panel.press("Tab Tab");
        ASSERT_EQ(panel.focus(), "Vuelve al Diálogo Anterior");
        panel.press("Enter");
    });
    Arguments arguments{Decimal(master), Decimal(1)};
    forms.open(ctx, "wselprdmast", arguments);
    EXPECT_THAT(arguments, ElementsAre(Decimal(100'500'002'001), Decimal(1)));
}

TEST_F(ProductHelperPanels, LeftWithoutAChoiceTheMasterComesBackAndAWithdrawnProductIsNeverListed)
{
    shirt(100'500'004'001, "CAMISA OXFORD BLANCA XL", "S");
    user.expect("Seleccionar producto de maestro", [](DrivenWindow& panel) {
        EXPECT_THAT(panel.rows(), ElementsAre());
        EXPECT_TRUE(panel.shows("No hay registros que cumplan la condición"));
        panel.press("F6 Esc");
    });
    Arguments arguments{Decimal(master), Decimal(1)};
    forms.open(ctx, "wselprdmast", arguments);
    // Neither F6 nor Esc touches the arguments, so a caller can tell that no product was chosen by
    // getting its own master back.
    EXPECT_THAT(arguments, ElementsAre(Decimal(master), Decimal(1)));
}

/// "S" or "N" of each box, and whether it could be ticked.
QString boxes(DrivenWindow& dialog)
{
    // A box that cannot be ticked adds a "-" after its letter: "SN-" is a ticked SubFamilia
    // followed by an unticked, disabled Talle.
    QString shown;
    for (const char* box : {"SubFamilia", "Talle", "Variante", "Color", "Origen", "Partida", "Múltiplo"})
        shown += QString(dialog.text(box) == "Sí" ? "S" : "N") + (dialog.field(box)->isEnabled() ? "" : "-");
    return shown;
}

TEST_F(ProductHelperPanels, TheFilterOffersWhatTheMasterOpensByAndOnlyItsLastBoxConfirms)
{
    // "N" disables a box, while a blank, as in MastApVari, leaves it available just as "S" does.
    add({MASTER::MastCod(master), MASTER::MastApElab("S"), MASTER::MastApTall("N"), MASTER::MastApVari(""),
         MASTER::MastApColo("S"), MASTER::MastApOrig("S"), MASTER::MastApPart("S"), MASTER::MastApFact("N")});
    // Opens the filter afresh, checks the boxes before any key, and returns the seven letters and
    // the closing flag. Keys that confirm have already closed the dialog, so Esc is pressed only
    // if it is still open.
    const auto filter = [&](const QString& keys, const QString& shown) {
        user.expect("Filtrar productos :", [&](DrivenWindow& dialog) {
            EXPECT_EQ(boxes(dialog), shown);
            dialog.screenshot("wfiltro");
            dialog.press(keys);
            if (dialog.isOpen())
                dialog.press("Esc");
        });
        // The seven "S" passed in are not what the dialog opens with: its starting boxes follow
        // the master. The flag goes in as "N" and comes back as "S" when the dialog is left
        // unconfirmed.
        Arguments arguments{Decimal(master), QString("SSSSSSS"), QString("N")};
        forms.open(ctx, "wfiltro", arguments);
        return toText(arguments[1]) + ' ' + toText(arguments[2]);
    };
    // Left unconfirmed, the answer is what the boxes started with, which the caller does not take.
    EXPECT_EQ(filter("Tab Tab Space Tab Tab Tab", "SN-NNNNN-"), "SNNNNNN S") << "Tab off Partida does not confirm";
    EXPECT_EQ(filter("Tab Tab Space Tab Tab Enter", "SN-NNNNN-"), "SNNNNNN S");
    // Focus skips the disabled Talle, so two Tabs go from SubFamilia through Variante to Color.
    // Space ticks it, and once confirmed it is the fourth letter of the answer.
    EXPECT_EQ(filter("Tab Tab Space Alt+C", "SN-NNNNN-"), "SNNSNNN N");
    // Space clears SubFamilia and then ticks Color, but F5 undoes both before Alt+C confirms.
    EXPECT_EQ(filter("Space Tab Tab Space F5 Alt+C", "SN-NNNNN-"), "SNNNNNN N") << "F5 shows the answer again";

    db.remove({MASTER::MastCod(master)});
    // Without a master row nothing starts ticked and nothing is disabled, so six Tabs reach
    // Múltiplo. It is the last box, and the Tab that leaves it confirms.
    EXPECT_EQ(filter("Space Tab Tab Tab Tab Tab Tab Space Tab", "NNNNNNN"), "SNNNNNS N");
}

TEST_F(ProductHelperPanels, ModelsAndTheirYears)
{
    for (const char* model : {"POLO-23", "OXF-2024", "SLIM-25"})
        add({COMODE::Cod_modelo(model), COMODE::Des_modelo(QString(model) + " MODELO")});
    // OXF-2024 gets 2025 before 2024, so the ascending list expected later cannot come from the
    // order of insertion.
    for (const auto& [model, year] : {std::pair("OXF-2024", 2025), {"OXF-2024", 2024}, {"SLIM-25", 2026}})
        add({ANIOS::Cod_modelo(model), ANIOS::ModeAnio(year)});
    // Takes the place of the model screen that F6 opens, and hands back SLIM-25 in its argument.
    // It serves both the model panel and the year panel below.
    standIn("tmodelo", {QString()}, [](Arguments& arguments) { arguments[0] = QString("SLIM-25"); });

    user.expect("Seleccionar Modelos", [](DrivenWindow& panel) {
        EXPECT_THAT(panel.rows(),
                    ElementsAre("OXF-2024|OXF-2024 MODELO", "POLO-23|POLO-23 MODELO", "SLIM-25|SLIM-25 MODELO"));
        panel.screenshot("wselmode");
        panel.press("F6 Shift+Tab Shift+Tab");
        panel.type("p");
        panel.press("Tab");
        panel.type("pol");
        panel.press("Tab");
        EXPECT_THAT(panel.rows(), ElementsAre("POLO-23|POLO-23 MODELO"));
        panel.press("Enter");
    });
    Arguments model{QString("ZZZ")};
    forms.open(ctx, "wselmode", model);
    // The model handed back by F6 is not taken as the choice here; the row confirmed with Enter
    // is.
    EXPECT_EQ(trimRight(toText(model[0])), "POLO-23");
    EXPECT_THAT(calls, ElementsAre("tmodelo( )"));

    user.expect("Seleccionar Año de Variante", [](DrivenWindow& panel) {
        EXPECT_THAT(panel.rows(), ElementsAre("2024", "2025"));
        panel.screenshot("wselanio");
        panel.press("Down Enter");
    });
    Arguments years{QString("OXF-2024"), Decimal(1999)};
    forms.open(ctx, "wselanio", years);
    EXPECT_THAT(years, ElementsAre(QString("OXF-2024"), Decimal(2025)));

    // The model's screen hands back another model, whose years are listed from then on.
    user.expect("Seleccionar Año de Variante", [](DrivenWindow& panel) {
        panel.press("F6");
        EXPECT_THAT(panel.rows(), ElementsAre("2026"));
        panel.press("Esc");
    });
    forms.open(ctx, "wselanio", years);
    // Esc keeps the year that was passed in, but the model replaced through F6 stays replaced, so
    // the pair returned is SLIM-25 with 2025.
    EXPECT_THAT(years, ElementsAre(QString("SLIM-25"), Decimal(2025)));
}

TEST_F(ProductHelperPanels, PriceListsAreChosenButNotAdded)
{
    // The remainder only shortens the name: 100501 is called "Lista 501" but must be listed and
    // returned by its full code.
    for (const int list : {1, 2, 100'501})
        add({LISTA::Cod_lista(list), LISTA::Des_lista(QString("Lista %1").arg(list % 1000))});
    user.expect("Seleccionar Listas de Precios", [](DrivenWindow& panel) {
        EXPECT_THAT(panel.rows(), ElementsAre("1|LISTA 1", "2|LISTA 2", "100501|LISTA 501"));
        panel.screenshot("wselprec");
        panel.press("Down Enter");
    });
    Arguments list{Decimal(0)};
    forms.open(ctx, "wselprec", list);
    EXPECT_THAT(list, ElementsAre(Decimal(2)));
}

} // namespace
} // namespace telvoran
