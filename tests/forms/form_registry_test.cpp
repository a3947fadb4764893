#include "support/forms/form_fixture.h"

namespace telvoran {
namespace {

using Registry = RegistryTest;

TEST_F(Registry, VariablesTakeWhatTheFormLeavesInThem)
{
    standIn("tcolor", {Decimal(0), QString(), Decimal(7)}, [](Arguments& arguments) {
        arguments[0] = Decimal(-2);
        arguments[1] = "UPD";
    });
    int code = -1;
    const QString mode = "INS";

    // The third argument is left out, so the form gets the registered 7. The -2 comes back into
    // code, while mode is const and takes nothing.
    openForm(ctx, "tcolor", code, mode);

    EXPECT_EQ(calls, QStringList{"tcolor(-1,INS,7)"});
    EXPECT_EQ(code, -2);
    EXPECT_THROW(openForm(ctx, "tcolor", mode), std::invalid_argument);
}

TEST_F(Registry, AScreenThatIsOpenReturnsAtOnceAndOpensAgainOnceClosed)
{
    standIn("tmapa", {}, [&](Arguments&) {
        openForm(ctx, "tmapa");
        throw ProgramAborted();
    });

    EXPECT_THROW(openForm(ctx, "tmapa"), ProgramAborted);
    EXPECT_EQ(calls.size(), 1);
    // Throwing again shows that the form ran: the exception had ended its being open, or this call
    // would have returned at once.
    EXPECT_THROW(openForm(ctx, "tmapa"), ProgramAborted);
}

TEST_F(Registry, AnUnknownNameShowsAnErrorBox)
{
    openForm(ctx, "tnada", 5);

    EXPECT_EQ(op.errors, QStringList{"No se encuentra el programa tnada"});
}

} // namespace
} // namespace telvoran
