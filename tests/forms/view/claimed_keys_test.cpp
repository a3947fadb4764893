/*
 * Opens a small screen over the TALLES table and checks which key presses reach the events that
 * the screen defines. Each test registers the screen, queues a script with user.expect and then
 * calls openForm, which comes back once the script's last Esc has closed the window. A counter in
 * the test body, bumped by the event's run, tells how often the event ran.
 */
#include "forms/view/screen_window.h"
#include "support/widgets/form_fixture.h"
#include "tables/attributes.h"

#include <QApplication>
#include <QKeyEvent>

namespace telvoran {
namespace {

using ClaimedKeys = FormTest;

TEST_F(ClaimedKeys, AnEventThatTakesF7IsRunByItAndF8StillMovesOn)
{
    add({TALLES::TalleNro(1), TALLES::TalleDes("CHICO")});
    add({TALLES::TalleNro(2), TALLES::TalleDes("MEDIANO")});
    int marks = 0;
    forms.add(screenForm("sizes", {}, [&marks](Arguments&) {
        return ScreenDefinition{
            .heading = {"Talles", "TTalles"},
            .header = {.table = TALLES::table},
            .layout = layout::stack({ScreenField(TALLES::TalleNro, "Talle"), ScreenField(TALLES::TalleDes, "Nombre")}),
            .events = {{.name = "MARCA", .label = "Marca", .key = "F7", .run = [&marks](ScreenRecord&) { ++marks; }}},
        };
    }));
    user.expect("Talles", [](DrivenWindow& sizes) {
        sizes.press("F8");
        EXPECT_EQ(sizes.text("Nombre"), "MEDIANO");
        // F7 otherwise goes to the previous record. Had this press moved as well as run MARCA, the
        // name would be back at CHICO.
        sizes.press("F7");
        EXPECT_EQ(sizes.text("Nombre"), "MEDIANO");
        sizes.press("Esc");
    });
    openForm(ctx, "sizes");
    EXPECT_EQ(marks, 1);
}

TEST_F(ClaimedKeys, WhatIsTypedWithoutAKeyRunsNoEventThatHasNone)
{
    int chosen = 0;
    forms.add(screenForm("sizes", {}, [&chosen](Arguments&) {
        return ScreenDefinition{
            .heading = {"Talles", "TTalles"},
            .header = {.table = TALLES::table},
            .layout = layout::stack({ScreenField(TALLES::TalleNro, "Talle"), ScreenField(TALLES::TalleDes, "Nombre")}),
            .events = {{.name = "ELEGIR", .label = "Elegir Talle", .run = [&chosen](ScreenRecord&) { ++chosen; }}},
        };
    }));
    user.expect("Talles", [](DrivenWindow& sizes) {
        sizes.type("1");
        sizes.press("Enter");
        // As a compose sequence or an input method hands over what it made: a text with no key.
        QKeyEvent composed(QEvent::KeyPress, 0, Qt::NoModifier, "é");
        // The event carries key code 0 and ELEGIR sets no key, so a bare comparison of the two
        // would match and leave chosen at 2 instead of 1.
        QApplication::sendEvent(QApplication::focusWidget(), &composed);
        EXPECT_EQ(sizes.text("Nombre"), "é");
        sizes.choose("Elegir Talle");
        sizes.press("Esc");
    });
    openForm(ctx, "sizes");
    EXPECT_EQ(chosen, 1) << "by its menu entry alone";
}

} // namespace
} // namespace telvoran
