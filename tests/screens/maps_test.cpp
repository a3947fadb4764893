/*
 * Enters lines into the size, variant and colour grids of a map and checks which are admitted,
 * which are kept and when a map turned simple loses them. SetUp adds map 1 of type E and map 2 of
 * type S, each with a size line and a colour line, and opens the screen. The fixture is a template
 * so that the test with a second user can run on PostgreSQL.
 */
#include "screens/maps/maps_screen.h"
#include "support/forms/screen_fixture.h"
#include "tables/attributes.h"
#include "tables/maps.h"

namespace telvoran {
namespace {

template <typename Erp>
class Maps : public ScreenFixture<Erp> {
protected:
    void SetUp() override
    {
        Erp::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so it has to be looked
        // at here before the database is used.
        if (this->IsSkipped())
            return;
        this->add({TALLES::TalleNro(1), TALLES::TalleCod("S")});
        this->add({TALLES::TalleNro(2), TALLES::TalleCod("M")});
        this->add({VARIAN::VariNro(1), VARIAN::VariCod("LIS")});
        this->add({COLOR::ColrCod(1), COLOR::ColrAbrv("ROJO")});
        for (const auto& [map, type] : {std::pair{1, "E"}, {2, "S"}}) {
            this->add({MAPA::MapaCod(map), MAPA::MapaTipo(type)});
            this->add({MAPTAL::MapaCod(map), MAPTAL::TalleNro1(1), MAPTAL::TalleNro2(2), MAPTAL::TallePct(100)});
            this->add({MAPCOL::MapaCod(map), MAPCOL::ColrCod1(7)});
        }
        this->open(tmapa());
    }

    // The maps that have size lines, then those with colour lines: "2 / 2" means that map 1 has
    // lost both.
    QString mapsWithLines() { return this->committed({MAPTAL::MapaCod}) + " / " + this->committed({MAPCOL::MapaCod}); }
};

using MapsScreen = Maps<ErpTest>;
using MapsScreenOfTwoUsers = Maps<PostgresTest>;

TEST_F(MapsScreen, LinesNameExistingAttributesAndOnlyAColourNeedsADestination)
{
    enter({"0", "3", "", "Personalizada"});
    EXPECT_EQ(boxes(), "Debe ingresar un código mayor que cero");
    // Origin 9 is refused and 2 taken; destination 9 is refused and 0 taken; the percentage left
    // at zero is refused and 0.01 taken. That gives the row 2|M|0||0.01.
    enter({"9", "2", "9", "0", "", "0.01"});
    EXPECT_EQ(boxes(), "No existe \"MapaTalle\".. / No existe \"MapaTalle2\".. / No puede dejar en cero el procentaje");
    enter({"1", "2", "9999.99"});
    EXPECT_EQ(rows(MAPTAL::TallePct), (QStringList{"2|M|0||0.01", "1|S|2|M|9999.99"}));

    run(Escape);
    enter({"0", "1", "7", "0", "50"});
    EXPECT_EQ(boxes(), "No existe \"MapaVariante\".. / No existe \"MapaVariante2\"..");
    run(Escape);
    enter({"0", "1", "0", "1"});
    EXPECT_EQ(boxes(), "No existe \"MapaColor\".. / No existe \"MapaColor2\"..");

    run(Escape);
    EXPECT_EQ(committed({MAPVAR::MapaCod, MAPVAR::VariNro1, MAPVAR::VariNro2, MAPVAR::VariPct}), "3|1|0|50");
    EXPECT_EQ(committed({MAPCOL::MapaCod, MAPCOL::ColrCod2, MAPCOL::ColrPct}), "1|0|0 2|0|0 3|1|0");
}

TEST_F(MapsScreen, TheGridsOfASimpleMapTakeTheFocusButNoChange)
{
    enter({"2", "liso", ""});
    screen->type(5);
    run(Prompt, Delete);
    EXPECT_EQ(shown(), "UPD 1|S|2|M|100.00");
    run(NextField, Escape);
    EXPECT_EQ(screen->frontPage(), 2);
    run(Escape);
    EXPECT_EQ(committed({MAPA::MapaDes}), " LISO");
    EXPECT_EQ(mapsWithLines(), "1 2 / 1 2");
    EXPECT_EQ(boxes(), "");
}

TEST_F(MapsScreen, AMapLosesItsLinesOnlyWhenItIsWrittenAsSimpleAfterTheWarning)
{
    enter({"", ""});
    type("Simple");
    // No answer was queued, so the default applies and the type stays Escala.
    EXPECT_EQ(shown(), "UPD 1||[Escala]") << "Cancel is preselected";

    op.answers = {Answer::Yes, Answer::Yes};
    type("Simple");
    // Agreeing to the warning removes nothing yet: the type is changed again before the map is
    // written, and the lines survive.
    enter({"Personalizada"});
    run(Escape, Escape, Escape);
    EXPECT_EQ(mapsWithLines(), "1 2 / 1 2");

    enter({"", "", "Simple"});
    EXPECT_EQ(rows(MAPTAL::TallePct), QStringList{});
    run(Exit);
    EXPECT_EQ(mapsWithLines(), "2 / 2");
    EXPECT_EQ(op.questions.size(), 3);
}

TEST_F(MapsScreenOfTwoUsers, AMapWithALineThatAnotherHoldsDoesNotBecomeSimple)
{
    ASSERT_TRUE(other().findForUpdate({MAPTAL::MapaCod(1)}));
    op.answers = {Answer::Yes};
    enter({"", "", "Simple"});
    EXPECT_EQ(op.errors, QStringList{"Registro reservado por otro"});
    // Ending this side's transaction shows that the refused change left nothing behind to commit.
    db.commit();
    EXPECT_EQ(mapsWithLines(), "1 2 / 1 2");
    EXPECT_EQ(committed({MAPA::MapaTipo}), "E S");
}

} // namespace
} // namespace telvoran
