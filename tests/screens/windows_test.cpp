/*
 * Opens forms by name and checks focus, typing, nested windows and what reaches the database. Each
 * test first registers, with `expect`, a window title and the steps to take in that window, and
 * only then calls `openForm`. The steps run while that call is in progress and must end by leaving
 * the window. What follows the call reads the collected messages through `boxes` and the stored
 * rows through `committed`.
 */
#include "library/controls/desktop_operator.h"
#include "panels/panels.h"
#include "rates/vat.h"
#include "screens/screens.h"
#include "support/forms/screen_fixture.h"
#include "support/widgets/kept_edits.h"
#include "support/widgets/window_driver.h"
#include "tables/accounts.h"
#include "tables/attributes.h"
#include "tables/currencies.h"
#include "tables/installation.h"
#include "tables/maps.h"
#include "tables/products.h"
#include "tables/taxes.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QTableView>
#include <QTest>

namespace telvoran {
namespace {

/// The screens and panels in their real windows, worked by keys and clicks.
class ScreenWindows : public ScreenFixture<ErpTest> {
protected:
    // The forms have to be registered before any test calls `openForm`, which is given only a name
    // such as "tivas".
    ScreenWindows()
    {
        registerPanels(forms);
        registerScreens(forms);
        add({EMPRES::Cod_empres(0), EMPRES::Des_empres("TIENDAS DEL PLATA S.A.")});
    }

    /// Types each text and presses Enter.
    static void fill(DrivenWindow& window, const QStringList& texts)
    {
        // An empty text types nothing and presses Enter alone, which is how the tests pass over a
        // field.
        for (const QString& text : texts) {
            window.type(text);
            window.press("Enter");
        }
    }

    WindowDriver user;
};

TEST_F(ScreenWindows, APanelAddsThroughItsScreenWhichSelectsThroughThatSamePanel)
{
    add({GRUPOS::ProdGrupCo(1), GRUPOS::ProdGrupDe("CALZADO")});
    // Two expectations carry this same title and are used in the order of their registration: this
    // one for the panel that opens first, the later one for the panel that the screen opens. After
    // F6 the outer panel lists group 12 too, because the screen has stored it by then.
    user.expect("Seleccionar Grupos", [](DrivenWindow& outer) {
        outer.press("F6");
        EXPECT_EQ(outer.rows(), (QStringList{"1|CALZADO", "12|ROPA DE CAMA"}));
        outer.doubleClickCell(0, 0);
    });
    user.expect("Grupos", [](DrivenWindow& groups) {
        // Group 12 is stored by these two entries, in capitals, before the inner panel opens, so
        // that panel can offer it as its second row.
        fill(groups, {"12", "ropa de cama"});
        EXPECT_TRUE(groups.shows("Insertar"));
        groups.click("Panel de Selección");
        EXPECT_EQ(groups.text("Descripción"), "ROPA DE CAMA");
        EXPECT_EQ(groups.focus(), "Grupo");
        // The inner panel has brought back 12; F7 then goes to group 1, and Esc returns to the
        // outer panel.
        groups.press("F7");
        EXPECT_EQ(groups.text("Grupo"), "1");
        groups.press("Esc");
    });
    // F6 opens no further screen here, since this panel was itself opened from that screen. The
    // double click on row 1 picks group 12.
    user.expect("Seleccionar Grupos", [](DrivenWindow& inner) {
        inner.press("F6");
        inner.doubleClickCell(1, 0);
    });

    // The panel writes its choice into this variable: 0 becomes 1, the code in the outer panel's
    // first row.
    int code = 0;
    openForm(ctx, "wselgrup", code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(boxes(), "");
}

TEST_F(ScreenWindows, AClickPastARefusedFieldLeavesTheFocusOnIt)
{
    user.expect("Color", [](DrivenWindow& colour) {
        fill(colour, {"petróleo", "petr"});
        colour.type("300");
        // 300 is out of range for red, so the click may not move the focus to blue.
        QTest::mouseClick(colour.field("Color Azul"), Qt::LeftButton);
        EXPECT_EQ(colour.focus(), "Color Rojo");
        // These keys are sent straight to the blue field, whatever has the focus, and even so it
        // keeps its 0 while red keeps the refused 300.
        QTest::keyClicks(colour.field("Color Azul"), "7");
        EXPECT_EQ(colour.text("Color Rojo") + " " + colour.text("Color Azul"), "300 0");
        // 0 replaces the refused 300 and 95 goes to green. The 115 typed next goes to blue without
        // Enter, so the click that follows is what leaves the field.
        fill(colour, {"0", "95"});
        colour.type("115");
        QTest::mouseClick(colour.field("Color"), Qt::LeftButton);
        EXPECT_EQ(colour.focus(), "ColrDes") << "the code is never entered";
        colour.press("Alt+C");
    });
    openForm(ctx, "tcolor", -1, "INS");
    EXPECT_EQ(boxes(), "Campo ColrRed fuera de rango");
    EXPECT_EQ(committed({COLOR::ColrDes, COLOR::ColrRed, COLOR::ColrGreen, COLOR::ColrBlue}), "PETRÓLEO|0|95|115");
}

TEST_F(ScreenWindows, InDisplayModeNoFieldOfTheColourScreenLooksEditable)
{
    add({COLOR::ColrCod(4), COLOR::ColrDes("ROJO"), COLOR::ColrAbrv("ROJ"), COLOR::ColrRed(255)});
    user.expect("Color", [](DrivenWindow& colour) {
        // The window's own background is the colour that a field must show when it cannot be
        // edited.
        const QColor background = colour.widget()->palette().color(QPalette::Window);
        for (const QString field : {"Color", "ColrDes", "Abreviación", "Color Rojo", "Color Verde", "Color Azul"}) {
            SCOPED_TRACE(field.toStdString());
            auto* line = qobject_cast<QLineEdit*>(colour.field(field));
            ASSERT_NE(line, nullptr);
            EXPECT_TRUE(line->isReadOnly());
            EXPECT_EQ(line->focusPolicy(), Qt::NoFocus);
            // Just inside the frame, where an editable field is white.
            const QImage drawn = line->grab().toImage();
            EXPECT_EQ(drawn.pixelColor(drawn.width() - 4, drawn.height() / 2), background);
        }
        // No field takes the focus in this mode, so neither Tab nor F4 can move it into one, and
        // it stays on the button that goes back.
        colour.press("Tab Tab F4");
        EXPECT_EQ(colour.focus(), "Vuelve al Dialogo Anterior");
        colour.screenshot("tcolor-dsp");
        colour.press("Esc");
    });
    openForm(ctx, "tcolor", 4, "DSP");
    EXPECT_EQ(boxes(), "");
}

TEST_F(ScreenWindows, ANewAccountsImputationIsChosenForANewTaxCodeThatIsStoredInOneCommit)
{
    add({RUBROS::Cod_rubro(211'010'000)});
    add({MONEDA::Cod_moneda(1), MONEDA::Nom_moneda("PESOS")});
    // Alt+C stores the new account, and that brings up the panel expected below, where its
    // imputation is entered. Esc then closes the accounts screen.
    user.expect("Plan de cuentas", [](DrivenWindow& accounts) {
        fill(accounts, {"211010001", "iva ventas", "1"});
        accounts.press("Alt+C Esc");
    });
    user.expect("Alta Imputación desde Rubros", [](DrivenWindow& panel) { fill(panel, {"2110.001"}); });
    openForm(ctx, "tplanct");

    int commits = 0;
    // The watch begins after the accounts screen has closed, so its commits are not counted.
    // Returning `nullopt` leaves each statement to run as usual.
    db.watch([&](const QString& statement) {
        commits += statement == "COMMIT";
        return std::nullopt;
    });
    user.expect("Impuestos y Retenciones", [](DrivenWindow& taxes) {
        fill(taxes, {"3", "basica", "iv"});
        // F4 opens the chooser expected below; from there Alt+C leads to the list by account,
        // whose first row gives 2110.001. The two Downs then reach the third choice of the next
        // field, stored as 3.
        taxes.press("F4 Enter Down Down Enter");
        EXPECT_EQ(taxes.rows(), (QStringList{"IV|2110.001|IVA VENTAS|Gravado a Tasa Básica", "|||"}));
        taxes.press("Esc");
        // 310207 reads as 31 February 2007 and is refused, which gives the single message checked
        // at the end. Ctrl+A selects the refused text so that the next date replaces it.
        fill(taxes, {"310207"});
        taxes.press("Ctrl+A");
        fill(taxes, {"01072007", "23", ""});
        // Goes back to the row just entered and types 22 in place of a 23, so the lookup at the
        // end must return 22 for today.
        taxes.press("Up Tab");
        taxes.type("22");
        taxes.press("Down Esc Esc");
    });
    user.expect("Seleccionar Imputación", [](DrivenWindow& chooser) { chooser.press("Alt+C"); });
    user.expect("Seleccionar por Rubros", [](DrivenWindow& list) { list.doubleClickCell(0, 0); });
    openForm(ctx, "tivas");

    EXPECT_EQ(boxes(), "Fecha no válida");
    // The code, its item and its rate row are all written under this one COMMIT.
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(committed({IVAS2::Cod_iva, IVAS2::Cod_imputa, IVAS2::IvaEqDGI}), "3|2110.001|3");
    EXPECT_EQ(pgetiva(ctx, 3, clock.today()), 22);
}

TEST_F(ScreenWindows, TheCellBeingEditedIsAlwaysInView)
{
    add({IVAS::Cod_iva(1)});
    // Thirty rows, from 1990 to 2019, are more than the grid shows at once, so the moves below
    // have to scroll it.
    for (int year = 1990; year < 2020; ++year)
        add({IVAHIS::Cod_iva(1), IVAHIS::IvaFchVig(Date(year, 1, 1))});
    user.expect("Impuestos y Retenciones", [](DrivenWindow& taxes) {
        taxes.press("Alt+C Esc");
        // Ctrl+End lands on the empty row after the last, hence the empty date. Up gives 2019, and
        // PgUp goes eight rows further up, to 2011.
        const std::vector<std::pair<QString, QString>> moves{
            {"Ctrl+End", ""}, {"Up", "01/01/2019"}, {"PgUp", "01/01/2011"}, {"Ctrl+Home", "01/01/1990"}};
        for (const auto& [keys, date] : moves) {
            taxes.press(keys);
            const QWidget* cell = taxes.field("Vigencia");
            EXPECT_EQ(taxes.text("Vigencia"), date);
            // A widget's geometry is in its parent's coordinates, so it is compared with the
            // parent's rectangle. A cell that is only partly visible fails too.
            EXPECT_TRUE(cell->parentWidget()->rect().contains(cell->geometry())) << keys.toStdString();
        }
        // The window has more than one table; the rates are in the last one found.
        auto* rates = taxes.widget()->findChildren<QTableView*>().back();
        // Scrolling moves the view but not the current cell, which is still the first row. Typing
        // must bring it back, so that row 0 is at the top of the view again.
        rates->scrollToBottom();
        taxes.type("010191");
        EXPECT_EQ(rates->rowAt(0), 0) << "typing brings the cell back";
        taxes.click("Vuelve al Dialogo Anterior");
    });
    openForm(ctx, "tivas");
}

TEST_F(ScreenWindows, WhatIsNoCommandLeavesTheTypingWhereItWas)
{
    add({IVAS::Cod_iva(1)});
    // The description is typed in three parts, "ba", "si" and "ca", with F2, F1 and a click on the
    // grid between them. Had any of these moved the caret, selected the text or taken the focus,
    // the result would not be BASICA.
    user.expect("Impuestos y Retenciones", [](DrivenWindow& taxes) {
        taxes.press("Tab");
        taxes.type("ba");
        taxes.press("F2 F1");
        taxes.type("si");
        // Sent through the window, as the desktop sends it: only such a click moves Qt's focus.
        const QWidget* room = taxes.widget()->findChild<QTableView*>()->viewport();
        // The click goes to the window handle, so the middle of the grid has to be mapped to the
        // window's coordinates first.
        QTest::mouseClick(taxes.widget()->windowHandle(), Qt::LeftButton, {},
                          room->mapTo(taxes.widget(), room->rect().center()));
        taxes.type("ca");
        taxes.press("Alt+C");
        taxes.click("Vuelve al Dialogo Anterior");
    });
    openForm(ctx, "tivas");
    EXPECT_EQ(committed({IVAS::Des_res_iv}), "BASICA");
}

TEST_F(ScreenWindows, AMapGetsLinesOnItsThreePagesAndIsDeletedWithThem)
{
    add({TALLES::TalleNro(38), TALLES::TalleCod("M")});
    add({VARIAN::VariNro(1), VARIAN::VariCod("LIS")});
    add({COLOR::ColrCod(12), COLOR::ColrAbrv("AZUL")});
    // Joins what four tables hold with single spaces. With all of them empty only the three
    // separators remain, which is what the last check of this test compares with.
    const auto lines = [this] {
        return committed({MAPA::MapaTipo}) + " " + committed({MAPTAL::TalleNro1, MAPTAL::TallePct}) + " "
               + committed({MAPVAR::VariPct}) + " " + committed({MAPCOL::ColrCod2});
    };
    user.expect("Mapa", [&](DrivenWindow& map) {
        fill(map, {"7", "camisas"});
        // Down changes the type to the one stored as E.
        map.press("Down Enter");
        fill(map, {"38", "38", "112.5"});
        map.press("Ctrl+Tab");
        fill(map, {"1", "", "90"});
        auto* tabs = map.widget()->findChild<QTabBar*>();
        // The second page was reached with Ctrl+Tab; the third is reached by clicking its tab,
        // index 2.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        fill(map, {"12", "12"});
        EXPECT_EQ(map.rows(), (QStringList{"12|AZUL|12|AZUL", "|||"}));
        map.press("Esc");
        EXPECT_EQ(lines(), "E 38|112.5 90 12");

        // From 10:00 on 10 March, 14 hours lead to midnight, so the date shown must turn to 11
        // March.
        clock.advance(std::chrono::hours(14));
        map.click("Va al Primer Registro");
        EXPECT_TRUE(map.shows("11/03/26"));
        map.clickCell(0, 4);
        fill(map, {"110"});
        // Leaving the line for the map's code is enough to write the changed percentage: 112.5
        // becomes 110 with no other command.
        QTest::mouseClick(map.field("Mapa"), Qt::LeftButton);
        EXPECT_EQ(lines(), "E 38|110 90 12");

        // Without this the question would get its preselected answer. Yes also has to remove the
        // lines on the three pages, not just the map's own row.
        op.answers = {Answer::Yes};
        map.choose("Eliminar");
        map.widget()->close();
    });
    openForm(ctx, "tmapa");
    EXPECT_EQ(boxes(), "Eliminar toda la información en Mapa ?");
    EXPECT_EQ(lines(), "   ");
}

TEST_F(ScreenWindows, TheKeyThatOpensABoxNeverAnswersItAndEnterTakesThePreselectedButton)
{
    add({TALLES::TalleNro(1), TALLES::TalleCod("S")});
    add({MAPA::MapaCod(1), MAPA::MapaTipo("E")});
    // The map has a size line, so changing its type puts a question before anything is done.
    add({MAPTAL::MapaCod(1), MAPTAL::TalleNro1(1), MAPTAL::TalleNro2(1), MAPTAL::TallePct(100)});
    // The scripted operator would answer without a window. This one shows a real message box,
    // which the "Aviso" expectation handles.
    DesktopOperator desktop;
    Context onDesktop{db, clock, desktop, host, settings};
    // A context made by hand needs the registered forms before `openForm` can use it.
    onDesktop.forms = &forms;

    user.expect("Mapa", [](DrivenWindow& map) {
        map.press("Enter Enter");
        // Up on "Escala" chooses "Simple", which asks at once.
        map.press("Up");
        EXPECT_EQ(map.text("MapaTipo"), "Escala");
        map.press("Esc");
    });
    user.expect("Aviso", [](DrivenWindow& box) {
        auto* aviso = qobject_cast<QMessageBox*>(box.widget());
        // Turns the focused button into its standard role, so the checks do not depend on the
        // button's text.
        const auto focused = [aviso] {
            return aviso->standardButton(qobject_cast<QAbstractButton*>(aviso->focusWidget()));
        };
        EXPECT_EQ(focused(), QMessageBox::Cancel);
        // The key that opened the box is still held down, and then comes up over it.
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            // The press is marked as an automatic repeat, as a held key sends it, and the release
            // is not. Tab would normally move the focus to another button, yet Cancel must keep
            // it.
            QKeyEvent held(type, Qt::Key_Tab, Qt::NoModifier, {}, type == QEvent::KeyPress);
            QApplication::sendEvent(box.widget()->focusWidget(), &held);
        }
        EXPECT_EQ(focused(), QMessageBox::Cancel);
        // Enter takes Cancel, so the type stays E and the size line is kept.
        box.press("Enter");
    });
    openForm(onDesktop, "tmapa");
    EXPECT_EQ(committed({MAPA::MapaTipo}) + " " + committed({MAPTAL::MapaCod}), "E 1");
}

TEST_F(ScreenWindows, EditsKeptAfterNoToTheDiscardQuestionAreWrittenUnderTheKeyThatWentBack)
{
    // One screen's share of the scenario: the edits to make, the rows stored beforehand, the
    // columns to read back and the text they must give.
    struct Case {
        KeptEdits edits;
        std::vector<ColumnValues> rows;
        Columns stored;
        QString expected;
    };
    // Each case stores two rows, A and B, and types "x" over a description. For keys 5 and 9 the
    // result must be "5|X 9|B"; edits written under the wrong key would give "5|A 9|X" instead.
    const std::vector<Case> cases{
        {{"tprodgr", "Grupos", "Grupo", "Descripción", "5", "9", "x"},
         {{GRUPOS::ProdGrupCo(5), GRUPOS::ProdGrupDe("A")}, {GRUPOS::ProdGrupCo(9), GRUPOS::ProdGrupDe("B")}},
         {GRUPOS::ProdGrupCo, GRUPOS::ProdGrupDe},
         "5|X 9|B"},
        {{"ttalles", "Talles", "Talle", "Abrv. Talle", "5", "9", "x"},
         {{TALLES::TalleNro(5), TALLES::TalleCod("A")}, {TALLES::TalleNro(9), TALLES::TalleCod("B")}},
         {TALLES::TalleNro, TALLES::TalleCod},
         "5|X 9|B"},
        {{"tvarian", "Variantes", "Variante", "Abrv. Variante", "5", "9", "x"},
         {{VARIAN::VariNro(5), VARIAN::VariCod("A")}, {VARIAN::VariNro(9), VARIAN::VariCod("B")}},
         {VARIAN::VariNro, VARIAN::VariCod},
         "5|X 9|B"},
        {{"torigen", "Origenes", "Número de origen", "Código", "5", "9", "x"},
         {{ORIGEN::OrigNro(5), ORIGEN::OrigCod("A")}, {ORIGEN::OrigNro(9), ORIGEN::OrigCod("B")}},
         {ORIGEN::OrigNro, ORIGEN::OrigCod},
         "5|X 9|B"},
        {{"tivas", "Impuestos y Retenciones", "Código de Tasa", "Detalle", "5", "9", "x"},
         {{IVAS::Cod_iva(5), IVAS::Des_res_iv("A")}, {IVAS::Cod_iva(9), IVAS::Des_res_iv("B")}},
         {IVAS::Cod_iva, IVAS::Des_res_iv},
         "5|X 9|B"},
        {{"tplanct", "Plan de cuentas", "Rubro", "Detalle", "110000000", "210000000", "x"},
         {{RUBROS::Cod_rubro(110'000'000), RUBROS::Nom_rubro("A")},
          {RUBROS::Cod_rubro(210'000'000), RUBROS::Nom_rubro("B")}},
         {RUBROS::Cod_rubro, RUBROS::Nom_rubro},
         "110000000|X 210000000|B"},
        {{"tmapa", "Mapa", "Mapa", "MapaDes", "5", "9", "x"},
         {{MAPA::MapaCod(5), MAPA::MapaDes("A"), MAPA::MapaTipo("S")},
          {MAPA::MapaCod(9), MAPA::MapaDes("B"), MAPA::MapaTipo("S")}},
         {MAPA::MapaCod, MAPA::MapaDes},
         "5|X 9|B"},
        {{"tfamili", "Familias y SubFamilias", "Familia/Seccion", "Des_famili", "5", "9", "x"},
         {{FAMILI::Cod_famili(5), FAMILI::Des_famili("A")}, {FAMILI::Cod_famili(9), FAMILI::Des_famili("B")}},
         {FAMILI::Cod_famili, FAMILI::Des_famili},
         "5|X 9|B"},
    };
    for (const Case& each : cases) {
        // Names the form in any failure, since all cases share the same checks.
        SCOPED_TRACE(each.edits.form.toStdString());
        for (const ColumnValues& row : each.rows)
            add(row);
        // The steps refer to `each`, which is valid because the window is opened and closed within
        // this turn of the loop. The callback lets the helper read the message boxes while the
        // window is still open.
        user.expect(each.edits.title,
                    [&](DrivenWindow& screen) { keepEditsAfterNo(screen, each.edits, [this] { return boxes(); }); });
        openForm(ctx, each.edits.form);
        EXPECT_EQ(boxes(), "");
        EXPECT_EQ(committed(each.stored), each.expected);
    }
}

} // namespace
} // namespace telvoran
