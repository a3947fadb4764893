/*
 * Turns the words of a command line into a form's arguments, and checks the lines printed once the
 * form returns.
 */
#include "app/open_screen.h"

#include "support/widgets/form_fixture.h"

namespace telvoran {
namespace {

using OpenScreen = FormTest;

TEST_F(OpenScreen, ReadsEachWordAsItsParameterAndPrintsWhatComesBack)
{
    // -1.25 doubles to -2.5, 28/02/26 and one day make 01/03/26, and the fourth parameter, not
    // typed, keeps its default of -1.
    standIn("tprecio", {Decimal(0), Date(), QString(), Decimal(-1)}, [](Arguments& arguments) {
        arguments[0] = valueAs<Decimal>(arguments[0]) * 2;
        arguments[1] = valueAs<Date>(arguments[1]) + 1;
    });

    EXPECT_EQ(listForms(forms), "tprecio [NÚMERO] [DD/MM/AA] [TEXTO] [NÚMERO]\n");
    EXPECT_EQ(openAlone(ctx, readFormCall(forms, {"tprecio", "-1.25", "28/02/26", "007"})),
              "-2.5\n01/03/26\n007\n-1\n");
    // An unknown form, a word for a number, 30 February, and five values for four parameters.
    for (const char* line : {"otra", "tprecio x", "tprecio 1 30/02/26", "tprecio 1 01/01/26 a 1 2"})
        EXPECT_THROW(readFormCall(forms, QString(line).split(u' ')), std::invalid_argument) << line;
}

} // namespace
} // namespace telvoran
