/*
 * Checks the small master screens for groups, origins, sizes, variants and colours by entering
 * fields in order and reading back what was committed. The colour screen takes a code and a mode
 * from its caller in an argument list and changes that same list, so its fixture keeps the list as
 * a member and compares it after the screen has worked. A last test holds a colour from a second
 * connection to see a delete wait for its turn.
 */
#include "screens/masters/attribute_screens.h"
#include "screens/masters/colour_screen.h"
#include "support/forms/screen_fixture.h"
#include "tables/attributes.h"
#include "tables/installation.h"
#include "tables/maps.h"
#include "tables/products.h"

namespace telvoran {
namespace {

using AttributeScreens = ScreenFixture<ErpTest>;

// The key rules differ: a group refuses -1 but takes 0, an origin and a size take negative
// numbers, and a variant has to be above zero. The variant also keeps the case of its description,
// "Liso", where the others store capitals.
TEST_F(AttributeScreens, EachStoresItsOwnFieldsUnderTheKeysThatItAdmits)
{
    open(tprodgr());
    enter({"-1", "0", "ropa de niño"});
    EXPECT_EQ(boxes(), "Campo Grupo fuera de rango");
    EXPECT_EQ(committed({GRUPOS::ProdGrupCo, GRUPOS::ProdGrupDe}), "0|ROPA DE NIÑO");

    open(torigen());
    enter({"-1", "uy", "uruguay"});
    run(Select);
    EXPECT_EQ(committed({ORIGEN::OrigNro, ORIGEN::OrigCod, ORIGEN::OrigDes}), "-1|UY|URUGUAY");

    open(ttalles());
    enter({"-5", "xl", "extra"});
    EXPECT_EQ(committed({TALLES::TalleNro, TALLES::TalleCod, TALLES::TalleDes}), "-5|XL|EXTRA");

    open(tvarian());
    enter({"0", "9", "lis", "Liso"});
    EXPECT_EQ(boxes(), "Debe ingresar un código mayor que cero");
    EXPECT_EQ(committed({VARIAN::VariNro, VARIAN::VariCod, VARIAN::VariDes}), "9|LIS|Liso");
}

class ColourScreen : public ScreenFixture<ErpTest> {
protected:
    ColourScreen()
    {
        // With 4 as the highest code, the next one offered is 5. Red 255, no green and blue 16 are
        // what the screen shows as #ff0010.
        add({COLOR::ColrCod(4), COLOR::ColrDes("ROJO"), COLOR::ColrAbrv("ROJ"), COLOR::ColrRed(255),
             COLOR::ColrBlue(16)});
        add({LOGIN::LogiWkSt("CAJA1")});
    }

    void openWith(int code, const char* mode)
    {
        arguments = {code, mode};
        open(tcolor(arguments));
    }

    // The screen's state followed by the caller's code and mode, as in "closed 4 UPD".
    QString handedBack() const { return shown() + " " + toText(arguments[0]) + " " + toText(arguments[1]); }
    QString stored() { return committed({COLOR::ColrCod, COLOR::ColrDes, COLOR::ColrGreen, COLOR::ColrBlue}); }

    Arguments arguments;
};

TEST_F(ColourScreen, CreatesOneColourUnderTheNextFreeCodeAndCloses)
{
    openWith(-1, "INS");
    enter({"verde", "ver", "256", "1", "200"});
    EXPECT_EQ(boxes(), "Campo ColrRed fuera de rango");
    run(Next, Select, Delete, NextField);
    EXPECT_EQ(shown(), "INS 5|VERDE|[VER]|1|200|0|");
    // The empty entries pass the abbreviation, the red and the green, so the 3 lands on the blue;
    // completing it stores the colour and closes the screen.
    enter({"", "", "", "3"});

    EXPECT_EQ(handedBack(), "closed -1 INS");
    EXPECT_EQ(stored(), "4|ROJO|0|16 5|VERDE|200|3");
    EXPECT_EQ(committed({LOGIN::WkstDTip}), "COLOR");
    EXPECT_EQ(boxes(), "");
}

TEST_F(ColourScreen, ALostRaceKeepsWhatWasTypedAndTakesTheNextCode)
{
    openWith(-1, "INS");
    type("AZUL");
    // Takes code 5 while the screen is already offering it, so the first confirm collides and the
    // second stores under 6.
    add({COLOR::ColrCod(5), COLOR::ColrDes("SUYO")});
    run(Confirm);
    EXPECT_EQ(boxes(), "Ya existe el registro");
    EXPECT_EQ(shown(), "INS 6|AZUL||0|0|[0]|#000000");
    run(Confirm);
    EXPECT_EQ(stored(), "4|ROJO|0|16 5|SUYO|0|0 6|AZUL|0|0");
}

TEST_F(ColourScreen, TheCallersModeDecidesWhatIsDoneWithTheCode)
{
    struct Case {
        int code;
        const char* mode;
        QString boxes;
        QString state;
    };
    const std::vector<Case> cases{
        {4, "INS", "Ya existe el registro", "closed 4 INS"},
        {-1, "UPD", "No se encontró el registro", "closed -2 UPD"},
        {9, "DLT", "No se encontró el registro", "closed 9 DLT"},
        {4, "DLT", deleteQuestion, "closed 4 UPD"},
        {4, "XYZ", "Modo no válido: XYZ", "closed 4 XYZ"},
        {4, "UPD", "", "UPD 4|[ROJO]|ROJ|255|0|16|#ff0010 4 UPD"},
        {4, "DSP", "", "DSP 4|ROJO|ROJ|255|0|16|#ff0010 4 DSP"},
    };
    for (const Case& each : cases) {
        openWith(each.code, each.mode);
        run(Delete);
        EXPECT_EQ(boxes(), each.boxes) << each.mode;
        EXPECT_EQ(handedBack(), each.state);
    }
    run(Confirm, Escape);
    EXPECT_EQ(committed({LOGIN::WkstDTip}), "") << "no transaction so far";

    add({PRODUC::Cod_prod(1), PRODUC::ColrCod(4)});
    add({MAPCOL::ColrCod1(4)});
    openWith(4, "DLT");
    // A product names colour 4 as well, yet the map line is the one reported.
    EXPECT_EQ(boxes(), guardMessage + " Color en Mapa ");
}

TEST_F(ColourScreen, PastTheLastCodeTheLowestFreeOneIsNext)
{
    for (const int code : {1, 2, 9999})
        add({COLOR::ColrCod(code)});
    // 9999 leaves no room above, so the search falls back to the first gap, 3; an empty table
    // gives 1.
    EXPECT_EQ(psumcolor(ctx), 3);
    db.execute("DELETE FROM COLOR");
    EXPECT_EQ(psumcolor(ctx), 1);
}

using ColourScreenOfTwoUsers = ScreenFixture<PostgresTest>;

TEST_F(ColourScreenOfTwoUsers, ADeleteThatFindsTheColourHeldStaysOpenAndConfirmAsksBeforeDeleting)
{
    add({COLOR::ColrCod(4)});
    ASSERT_TRUE(other().findForUpdate({COLOR::ColrCod(4)}));
    Arguments arguments{4, "DLT"};
    open(tcolor(arguments));
    run(Confirm);
    EXPECT_EQ(boxes(), "Registro reservado por otro / Registro reservado por otro");

    other().commit();
    // The No keeps both the colour and the open screen, so the same Confirm can be run again for
    // the Yes.
    op.answers = {Answer::No, Answer::Yes};
    run(Confirm);
    EXPECT_EQ(committed({COLOR::ColrCod}), "4");
    run(Confirm);
    EXPECT_EQ(committed({COLOR::ColrCod}), "");
    EXPECT_EQ(shown() + toText(arguments[1]), "closedDLT");
}

} // namespace
} // namespace telvoran
