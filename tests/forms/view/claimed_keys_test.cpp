#include "forms/view/screen_window.h"
#include "support/widgets/form_fixture.h"
#include "tables/attributes.h"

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
        sizes.press("F7");
        EXPECT_EQ(sizes.text("Nombre"), "MEDIANO");
        sizes.press("Esc");
    });
    openForm(ctx, "sizes");
    EXPECT_EQ(marks, 1);
}

} // namespace
} // namespace telvoran
