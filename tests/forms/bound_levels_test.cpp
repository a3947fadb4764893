/*
 * Opens screens from definitions built here, drives them with commands and typed text, and checks
 * what they show and commit. The first test relies on the lists and prices of SetUp to see a key
 * bind a header and its grid. The second sees a header insert itself, and a prompt fill in a
 * column of a grid row.
 */
#include "support/forms/screen_fixture.h"
#include "tables/prices.h"
#include "tables/products.h"

// Screens bound to what their caller gives: a key column that a level holds itself, a header that
// takes no input, a prompt that hands back several columns.

namespace telvoran {
namespace {

using testing::ElementsAre;

constexpr qint64 product = 5;

class BoundLevels : public ScreenFixture<ErpTest> {
protected:
    void SetUp() override
    {
        ErpTest::SetUp();
        for (const int list : {1, 2, 3}) {
            // List 2 belongs to product 6, while its price below is for product 5, so going on
            // from list 1 has to lead to list 3.
            add({PRODPR::Cod_lista(list), PRODPR::Cod_prod(list == 2 ? product + 1 : product)});
            add({FECHAP::Cod_lista(list), FECHAP::Cod_prod(product), FECHAP::Fecha_prec(Date(2026, 1, list)),
                 FECHAP::Precio_lis(Decimal(list))});
        }
    }

    static LevelDefinition prices()
    {
        return {.kind = LevelDefinition::Kind::Grid,
                .table = FECHAP::table,
                .fields = {ScreenField(FECHAP::Fecha_prec), ScreenField(FECHAP::Precio_lis)}};
    }

    /// The lists of one product, which the header holds as a key column of its own.
    static ScreenDefinition listsOfAProduct()
    {
        const auto list = ScreenField(PRODPR::Cod_lista);
        // The header holds the product at 5 and takes no input for it, so moving between records
        // stays within that product, and the grid reads its prices by the same key.
        const auto held = ScreenField(PRODPR::Cod_prod).startingAt(Decimal(product)).displayOnly();
        const LevelDefinition grid = prices();
        return {.header = {.table = PRODPR::table, .below = {grid}},
                .layout = layout::stack({list, held, layout::grid(grid, 3)}),
                .deletes = [](const ScreenRecord& record) { return record[PRODPR::Cod_lista] != 3; }};
    }

    QString header() { return QString::number(screen->placeOf(PRODPR::Cod_lista).level[PRODPR::Cod_lista]); }
};

TEST_F(BoundLevels, AKeyColumnThatALevelHoldsBindsItAndTheLevelsBelow)
{
    open(listsOfAProduct());
    EXPECT_EQ(header(), "1");
    EXPECT_THAT(rows(FECHAP::Precio_lis), ElementsAre("01/01/2026|1.0000"));
    run(Next);
    EXPECT_EQ(header(), "3") << "list 2 is another product's";
    EXPECT_FALSE(screen->isEnabled(Delete));
    run(Previous);
    EXPECT_EQ(header(), "1");
    EXPECT_TRUE(screen->isEnabled(Delete));

    run(Confirm);
    // Rows count from zero, so this is the empty row below the one price.
    screen->focus(FECHAP::Fecha_prec, 1);
    enter({"02/02/26", "7"});
    run(Exit);
    // The new row got its 1 and 5 from the header, as the grid has no fields for them; the price
    // of list 2 is untouched.
    EXPECT_EQ(committed({FECHAP::Cod_lista, FECHAP::Cod_prod, FECHAP::Precio_lis}), "1|5|1 1|5|7 2|5|2 3|5|3");
}

TEST_F(BoundLevels, AHeaderThatTakesNoInputIsWrittenAsTheFocusPassesToItsGrid)
{
    QStringList inserted;
    const auto code = ScreenField(PRODUC::Cod_prod);
    const auto name = ScreenField(PRODUC::Des_prod).displayOnly();
    // promptAfter puts the model code ahead of the year among the arguments of the prompted form,
    // which is why the form below finds the code in chosen[0] and leaves the year in chosen[1].
    const LevelDefinition grid{
        .kind = LevelDefinition::Kind::Grid,
        .table = PROMOD::table,
        .fields = {ScreenField(PROMOD::Cod_modelo),
                   ScreenField(PROMOD::ModeAnio).prompt("years").promptAfter({PROMOD::Cod_modelo})}};
    open({.header = {.table = PRODUC::table,
                     .fixedKey = [](ScreenRecord&) { return Value(Decimal(product)); },
                     .inserts =
                         [&](Database& database, const ColumnValues& values) {
                             for (const ColumnValue& value : values)
                                 inserted << value.column.name;
                             // This function does the insertion, so it has to write the row itself
                             // and return the result.
                             return database.insert(PRODUC::table, values);
                         },
                     .below = {grid}},
          .layout = layout::stack({code, name, layout::grid(grid, 3)})});
    // Opening alone has written the header and moved on to the grid, with no key pressed.
    EXPECT_EQ(screen->level().definition().table.name, QString("PROMOD"));
    // The name is handed over for insertion too, although it is only displayed.
    EXPECT_THAT(inserted, ElementsAre("Cod_prod", "Des_prod"));

    QStringList passed;
    // The form can be registered after the screen has opened, as its name is looked up when the
    // prompt runs.
    forms.add({"years", RegisteredForm::Kind::Panel, {QString(), Decimal(0)}, [&](Context&, Arguments& chosen) {
                   passed << toText(chosen[0]).trimmed() + ' ' + toText(chosen[1]);
                   chosen[1] = Decimal(2026);
               }});
    type("B");
    run(NextField, Prompt);
    EXPECT_THAT(passed, ElementsAre("B 0"));
    EXPECT_EQ(shown(), "INS B|[2026]");
    run(NextField, Exit);
    EXPECT_EQ(committed({PROMOD::Cod_prod, PROMOD::Cod_modelo, PROMOD::ModeAnio}), "5|B|2026");
}

} // namespace
} // namespace telvoran
