/*
 * Drives a selection panel, or a dialog made only of fields, with keys and mouse and checks what
 * it shows and what it hands back. The fixture keeps one PanelDefinition that its form returns at
 * every opening, so a test changes that member first and then calls work(), which queues the
 * script, opens the panel and returns the resulting code. fillIn() builds on work() for dialogs
 * and collects the values of their fields. Scripts have to close the window themselves, since
 * work() waits for that.
 */
#include "forms/view/panel_window.h"

#include "forms/panel/selection_panel.h"
#include "library/controls/application.h"
#include "platform/os/files.h"
#include "support/widgets/form_fixture.h"
#include "tables/accounts.h"
#include "tables/attributes.h"
#include "tables/installation.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

namespace telvoran {
namespace {

using testing::ElementsAre;

class PanelOnScreen : public FormTest {
protected:
    PanelOnScreen()
    {
        // The definition is read through `this` at each opening, so changes made after this
        // registration still take effect.
        forms.add(panelForm("panel", {Decimal(0)}, [this](Context&, Arguments&) { return definition; }));
    }

    void addGroups(const QStringList& names)
    {
        // Codes follow the order of the names from 1 on: {"C", "A", "B"} gives 1 for C, 2 for A
        // and 3 for B. The panel sorts by code, so rows stay in that order.
        for (int code = 1; const QString& name : names)
            add({GRUPOS::ProdGrupCo(code++), GRUPOS::ProdGrupDe(name)});
    }

    /// What the panel hands back to a caller that passes 77.
    int work(WindowDriver::Script script)
    {
        user.expect("Panel", std::move(script));
        // 77 is neither a code that these tests store nor the 0 of an empty list, so getting it
        // back means that the panel left the caller's value alone.
        int code = 77;
        openForm(ctx, "panel", code);
        return code;
    }

    /// The values that a dialog of these fields holds when it is confirmed.
    std::vector<Value> fillIn(std::vector<PanelField> fields, WindowDriver::Script script)
    {
        std::vector<Value> values;
        // The new definition is complete before it replaces the old one, so its heading can still
        // be read from there. With no list given, what remains is a dialog of fields. The handler
        // refers to the local `values`, which lives until work() has returned.
        definition = {.heading = definition.heading, .fields = std::move(fields), .enter = [&](SelectionPanel& dialog) {
                          for (int field = 0; field < std::ssize(definition.fields); ++field)
                              values.push_back(dialog.value(field));
                          // The handler stands in for the usual confirmation, so it has to end the
                          // window itself or work() would go on waiting.
                          dialog.close();
                      }};
        work(std::move(script));
        return values;
    }

    static void rightClick(QWidget* field)
    {
        // Sent straight to the field as a context menu request, which opens its calculator or
        // calendar without the need for a real mouse position.
        QContextMenuEvent event(QContextMenuEvent::Mouse, {}, {});
        QApplication::sendEvent(field, &event);
    }

    PanelDefinition definition{
        .heading = {"Panel", "WPanel", 100},
        .fields = {PanelField::startValue("Código", GRUPOS::ProdGrupCo),
                   PanelField::prefix("Nombre", GRUPOS::ProdGrupDe).capitals()},
        .list = {.columns = {PanelColumn("Código", GRUPOS::ProdGrupCo).help(200), {"Nombre", GRUPOS::ProdGrupDe}},
                 .order = {GRUPOS::ProdGrupCo},
                 .pageSize = 5},
        .add = {opens("screen")},
    };
};

TEST_F(PanelOnScreen, EveryWayOutHandsBackWhatItShould)
{
    addGroups({"C", "A", "B"});
    const auto keys = [](const char* names) { return [names](DrivenWindow& w) { w.press(names); }; };
    // The codes are 1, 2 and 3 in list order, and the panel starts on 1. In the second case F8
    // goes to 2, Ctrl+PgDown to 3 and F7 back to 2, which Alt+C confirms. The ways out that
    // confirm nothing give 77, whatever row was current.
    const std::pair<WindowDriver::Script, int> cases[] = {
        {keys("Down Enter"), 2},
        {keys("F8 Ctrl+PgDown F7 Alt+C"), 2},
        {keys("Shift+Tab Ctrl+End Enter"), 3},
        {keys("PgDown Ctrl+Home F3 F4 F12 Enter"), 1},
        {keys("Down Tab Tab Enter"), 2},
        {keys("Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab Shift+Tab Enter"), 77},
        {keys("Down Esc"), 77},
        {[](DrivenWindow& w) { w.doubleClickCell(2, 1); }, 3},
        {[](DrivenWindow& w) { w.clickHeading(1), w.click("Confirmar el Item Seleccionado"); }, 2},
        {[](DrivenWindow& w) { w.choose("Ultimo"), w.choose("Confirmar"); }, 3},
        {[](DrivenWindow& w) { w.click("Vuelve al Dialogo Anterior"); }, 77},
        {[](DrivenWindow& w) { w.choose("Cerrar"); }, 77},
        {[](DrivenWindow& w) { w.widget()->close(); }, 77},
    };
    for (int index = 0; const auto& [script, code] : cases)
        EXPECT_EQ(work(script), code) << "case " << index++;
}

TEST_F(PanelOnScreen, TheMenusNameTheirKeysAsASpanishKeyboardDoes)
{
    // Qt's own translation, loaded as the programs load it, names some of them otherwise.
    const SpanishTexts spanish;
    QStringList entries;
    work([&entries](DrivenWindow& w) {
        for (const QMenu* menu : w.widget()->findChildren<QMenu*>()) {
            // An action's text carries its key after a tab, which Qt draws as a column of its own.
            // Comparing the whole text therefore checks the key's name too.
            for (const QAction* action : menu->actions())
                entries << action->text();
        }
        w.press("Esc");
    });
    EXPECT_EQ(entries,
              (QStringList{"Confirmar\tAlt+C", "Cerrar\tEsc", "Renovar\tF5", "Panel Id On/Off\tF2", "Agregar\tF6",
                           "Primero\tCtrl+Inicio", "Anterior\tF7", "Siguiente\tF8", "Ultimo\tCtrl+Fin", "Contenido"}));
}

TEST_F(PanelOnScreen, AnEmptyListTakesEveryKeyAndHandsBackZero)
{
    // No row exists for these keys to move to or select in, yet Enter still confirms: the result
    // is 0 and not the caller's 77.
    EXPECT_EQ(
        work([](DrivenWindow& w) { w.press("Ctrl+C Down PgDown End Shift+End Shift+Left Ctrl+End Ctrl+Home Enter"); }),
        0);
}

/// The left of the first ink in a cell that is not the current one, as the grid paints it.
int leftOfText(QTableView* grid, const QModelIndex& cell)
{
    const QImage picture = grid->viewport()->grab().toImage();
    // The inset of two pixels keeps the lines and frame round the cell from being taken for ink.
    const QRect rect = grid->visualRect(cell).adjusted(2, 2, -2, -2);
    // The background is sampled at the left edge, halfway down. A pixel counts as ink when its
    // grey differs from that by more than 100, which passes over faint smoothing at the edges of
    // letters.
    const int paper = qGray(picture.pixel(rect.left(), rect.center().y()));
    for (int x = rect.left(); x <= rect.right(); ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            if (std::abs(qGray(picture.pixel(x, y)) - paper) > 100)
                return x;
        }
    }
    // Nothing but background was found, as in an empty cell.
    return -1;
}

TEST_F(PanelOnScreen, SomeOfACellsTextIsSelectedByADragOrByShiftAndTheArrowsWithoutLosingTheConfirm)
{
    addGroups({"AZUL", "MEMORIA", "ROJO"});
    QStringList selected;
    // F9 notes the selection at that moment, so `selected` becomes a log with one entry for each
    // F9 in the script.
    definition.commands = {{"Tomar", Qt::Key_F9, [&](SelectionPanel& panel) { selected << panel.selectedText(); }}};
    // Drags along the name of a row that is not the current one, between two places of its text.
    const auto drag = [](DrivenWindow& w, int row, int from, int to) {
        auto* grid = w.widget()->findChild<QTableView*>();
        const QModelIndex cell = grid->model()->index(row, 1);
        const QString text = cell.data().toString();
        const int left = leftOfText(grid, cell);
        // Also stops the drag when no ink was found, since -1 lies left of the cell.
        ASSERT_GT(left, grid->visualRect(cell).left());
        // A place is the gap before a character: place 0 is the start of the text, and place 2 of
        // MEMORIA lies between ME and MORIA.
        const auto at = [&](int place) {
            return QPoint(left + grid->fontMetrics().horizontalAdvance(text.left(place)),
                          grid->visualRect(cell).center().y());
        };
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at(from));
        // The left button is given as held, which is what makes this move a drag rather than a
        // hover.
        QMouseEvent move(QEvent::MouseMove, at(to), grid->viewport()->mapToGlobal(at(to)), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(grid->viewport(), &move);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at(to));
    };
    const int code = work([&](DrivenWindow& w) {
        drag(w, 1, 0, 2);
        w.press("F9");
        drag(w, 0, 1, 3);
        w.screenshot("panel-selection");
        w.press("F9");
        // A drag backwards fixes the anchor at 5 and leaves the caret at 2, so MOR is selected.
        // The Shift keys then move only the caret: Right gives OR, End gives IA, Home gives MEMOR,
        // and two more Rights give MOR again.
        drag(w, 1, 5, 2);
        w.press("F9 Shift+Right F9 Shift+End F9 Shift+Home F9 Shift+Right Shift+Right F9");
        // A click past the end puts the caret there; a selection stays with its cell while the
        // focus is away from the grid.
        w.clickCell(2, 1);
        w.press("F9 Shift+Left F9 Up Up Shift+Right F9 Tab F9 Shift+Tab F9 Shift+Right F9");
        w.doubleClickCell(1, 1);
    });
    EXPECT_THAT(selected, ElementsAre("ME", "ZU", "MOR", "OR", "IA", "MEMOR", "MOR", "", "O", "A", "A", "A", "AZ"));
    EXPECT_EQ(code, 2) << "a double click still confirms";
}

TEST_F(PanelOnScreen, TypingReplacesAFilterAndTheWindowFollowsTheEngine)
{
    add({EMPRES::Cod_empres(0), EMPRES::Des_empres("TIENDAS <b> & CIA")});
    addGroups({"AÑIL", "AZUL", "ROJO"});
    work([](DrivenWindow& w) {
        // The markup and the ampersand have to appear as typed, not be read as rich text or as a
        // shortcut.
        EXPECT_TRUE(w.shows("TIENDAS <b> & CIA"));
        w.press("Shift+Tab");
        // The field puts what is typed in capitals, so the prefix is AÑ. AÑIL has it and AZUL does
        // not.
        w.type("añ");
        w.press("Enter");
        EXPECT_THAT(w.rows(), ElementsAre("1|AÑIL"));

        QTest::mouseClick(w.field("Código"), Qt::LeftButton);
        w.type("12x34");
        EXPECT_EQ(w.text("Código"), "123");
        // The filters work together: no group has a code from 123 on, so the list is empty. The
        // focus stays in the field instead of going to a grid without rows.
        w.press("F5");
        EXPECT_EQ(w.focus(), "Código");
        EXPECT_TRUE(w.shows("No hay registros que cumplan la condición"));

        EXPECT_FALSE(w.shows("WPanel"));
        w.press("F2");
        EXPECT_TRUE(w.shows("WPanel"));
        w.press("F2");
        EXPECT_FALSE(w.shows("WPanel"));
        w.press("Esc");
    });
}

TEST_F(PanelOnScreen, TheOperatorsOfTheFiltersStandInAColumnOfTheirOwn)
{
    definition.fields = {PanelField::startValue("Código      >=", GRUPOS::ProdGrupCo),
                         PanelField::prefix("Descripción ::", GRUPOS::ProdGrupDe)};
    work([](DrivenWindow& w) {
        const auto labels = w.widget()->findChildren<QLabel*>();
        const auto left = [&](const QString& text) {
            const auto label = std::ranges::find(labels, text, &QLabel::text);
            // Positions are taken relative to the window, so labels with different parents can be
            // compared. A label that is not found gives -1.
            return label == labels.end() ? -1 : (*label)->mapTo(w.widget(), QPoint()).x();
        };
        EXPECT_GT(left(">="), left("Código"));
        EXPECT_EQ(left(">="), left("::"));
        EXPECT_EQ(left("Código"), left("Descripción"));
        w.press("Shift+Tab");
        EXPECT_EQ(w.focus(), "Descripción ::") << "the field keeps the whole caption as its name";
        w.press("Esc");
    });
}

TEST_F(PanelOnScreen, ScrollingToTheEndLoadsAPageAndLeavesTheCurrentRowUntilItIsAskedFor)
{
    addGroups(QStringList(40, "A"));
    const int code = work([](DrivenWindow& w) {
        QScrollBar* bar = w.widget()->findChild<QTableView*>()->verticalScrollBar();
        bar->triggerAction(QScrollBar::SliderToMaximum);
        // Three pages of 5 are loaded out of 40 rows. The bar staying at 5 shows that loading more
        // did not move the view.
        EXPECT_EQ(w.rows().size(), 15);
        EXPECT_EQ(bar->value(), 5);
        for (const char* key : {"Ctrl+Home", "F5"}) {
            // Scrolls the current first row out of sight. Both keys have to bring it back into
            // view, although Ctrl+Home has no other row to go to.
            bar->setValue(3);
            w.press(key);
            EXPECT_EQ(bar->value(), 0) << key;
        }
        w.press("Enter");
    });
    EXPECT_EQ(code, 1);
}

TEST_F(PanelOnScreen, APanelOpenedFromItsOwnAddHasItsOwnListAndResult)
{
    addGroups({"A"});
    int inner = 0;
    standIn("screen", {}, [&](Arguments&) {
        add({GRUPOS::ProdGrupCo(2), GRUPOS::ProdGrupDe("B")});
        // This script serves the inner panel, opened while the outer one is still waiting for its
        // add to end. Its F6 must not run the add again, or `calls` would hold 2; Down and Enter
        // then pick group 2.
        user.expect("Panel", [](DrivenWindow& w) { w.press("F6 Down Enter"); });
        openForm(ctx, "panel", inner);
    });

    const int outer = work([](DrivenWindow& w) {
        w.click("Ingresar Datos");
        // The outer list was read before group 2 existed, so it has to be read again when its add
        // returns.
        EXPECT_THAT(w.rows(), ElementsAre("1|A", "2|B"));
        EXPECT_EQ(w.focus(), "grid");
        w.press("Esc");
    });

    EXPECT_EQ(inner, 2);
    EXPECT_EQ(outer, 77);
    EXPECT_EQ(calls.size(), 1);
}

TEST_F(PanelOnScreen, AnAbortInsideAnEventReachesTheCaller)
{
    standIn("screen", {}, [](Arguments&) { throw ProgramAborted(); });

    // The exception starts inside the handling of a key press, below Qt's event loop, and still
    // has to come out of openForm.
    EXPECT_THROW(work([](DrivenWindow& w) { w.press("F6"); }), ProgramAborted);
}

TEST_F(PanelOnScreen, HelpOpensTheFileWhenThereIsOne)
{
    work([&](DrivenWindow& w) {
        w.press("F1");
        EXPECT_TRUE(host.started.isEmpty());

        ASSERT_TRUE(writeFile("apphlp.chm", "help"));
        w.press("F1");
        w.click("Ayuda sobre este Dialogo");
        ASSERT_EQ(host.started.size(), 2);
        // F1 in the grid gives the topic of the code column, 200, while the help button gives that
        // of the heading, 100.
        EXPECT_EQ(host.started[0].at(2), "200");
        EXPECT_EQ(host.started[1].at(2), "100");

        // When the viewer cannot be started, the help file itself is handed to the desktop to
        // open.
        host.canStart = false;
        w.choose("Contenido");
        EXPECT_THAT(host.opened,
                    ElementsAre(testing::Truly([](const QString& f) { return f.endsWith("apphlp.chm"); })));
        w.press("Esc");
    });
}

TEST_F(PanelOnScreen, EditorsChangeOnlyWhatTheUserChanges)
{
    const Mask list = Mask::list({{"S", "Simple"}, {"E", "Escala"}});
    // Two starting values do not suit their editors: 1234.56 is too long for 99.9, and X is no
    // choice of the list. As the user leaves both alone, they must come back as given and not as
    // shown.
    const auto values =
        fillIn({PanelField("Ancho", "99.9").startingAt(1234.56_dec), PanelField("Ajeno", list).startingAt("X"),
                PanelField("Tipo", list).startingAt("S"), PanelField("Marca", Mask::check("S", "N")),
                PanelField("Notas", Mask::memo(3).capitals()), PanelField("Rubro", Mask::of(RUBROS::Cod_rubro)),
                PanelField("Fecha", "99/99/99")},
               [](DrivenWindow& w) {
                   EXPECT_EQ(w.text("Ajeno"), "");
                   // Passes the first two fields untouched, moves Tipo from S to E, ticks Marca
                   // and ends in Notas.
                   w.press("Tab Tab Down Tab Space Tab");
                   w.type("abcd");
                   w.press("Tab");
                   w.type("110203004");
                   w.press("Tab");
                   EXPECT_EQ(w.text("Rubro"), "1,1,02,03,004");
                   w.type("010326");
                   EXPECT_EQ(w.text("Fecha"), "01/03/26");
                   w.screenshot("editors");
                   // Leaving the last field confirms the dialog, which runs the enter handler and
                   // closes the window.
                   w.press("Tab");
               });

    EXPECT_EQ(values, (std::vector<Value>{1234.56_dec, "X", "E", "S", "ABC", 110203004_dec, Date(2026, 3, 1)}));
}

TEST_F(PanelOnScreen, TheCalculatorAndTheCalendarFillTheirFields)
{
    const auto values = fillIn({PanelField("Precio", "999.99").startingAt(100_dec), PanelField("Fecha", "99/99/99")},
                               [](DrivenWindow& w) {
                                   rightClick(w.field("Precio"));
                                   // Dividing by zero leaves the 100, and times 10 makes 1000.
                                   // That is over 999.99, so the field keeps showing 100.00.
                                   w.type("/0=*10=");
                                   EXPECT_EQ(w.text("Precio"), "100.00") << "1000 does not fit";
                                   // The calculator went on from its own 1000, working from left
                                   // to right: (1000 + 1) / 3 rounds to 333.67. From the 100 in
                                   // the field it would be 33.67.
                                   w.type("+1/3");
                                   w.screenshot("calculator");
                                   w.press("Enter");

                                   rightClick(w.field("Fecha"));
                                   w.screenshot("calendar");
                                   w.press("Right Enter Alt+C");
                               });

    EXPECT_EQ(values, (std::vector<Value>{333.67_dec, Date(2026, 3, 11)}));
}

} // namespace
} // namespace telvoran
