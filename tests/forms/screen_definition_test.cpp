/*
 * Checks completed(), which takes a declared screen, works out the fields of its record level from
 * the layout and throws std::logic_error when the parts do not fit together. The definitions are
 * built from a record of IVAS with a grid of IVAHIS below it, and each test varies one part. No
 * database or open screen is involved.
 */
#include "forms/screen/maintenance_screen.h"
#include "support/fixture.h"
#include "tables/attributes.h"
#include "tables/taxes.h"

#include <stdexcept>

namespace telvoran {
namespace {

using namespace layout;

const ScreenField code = ScreenField(IVAS::Cod_iva);
const ScreenField description = ScreenField(IVAS::Des_res_iv);
const LevelDefinition rates{.kind = LevelDefinition::Kind::Grid,
                            .table = IVAHIS::table,
                            .fields = {ScreenField(IVAHIS::IvaFchVig), ScreenField(IVAHIS::IvaPor)}};

// The default header declares no fields of its own, since they are to come from the layout. A test
// passes another header to change one part of it.
ScreenDefinition taxes(ScreenLayout placed, LevelDefinition header = {.table = IVAS::table, .below = {rates}})
{
    return {.heading = {}, .header = std::move(header), .layout = std::move(placed)};
}

Columns fieldsOf(const LevelDefinition& level)
{
    Columns columns;
    for (const ScreenField& field : level.fields)
        columns.push_back(field.column);
    return columns;
}

TEST(ScreenDefinition, ARecordLevelTakesItsFieldsFromTheLayoutInReadingOrderUnlessTheTabOrderSaysOtherwise)
{
    const auto shownName = ScreenField(TALLES::TalleDes).displayOnly();
    // The description is placed after the grid and still belongs to the record. TalleDes is of
    // another table and is accepted because it is only shown.
    const ScreenDefinition plain = completed(taxes(stack({row({code, shownName}), grid(rates, 3), description})));
    EXPECT_EQ(fieldsOf(plain.header), (Columns{IVAS::Cod_iva, TALLES::TalleDes, IVAS::Des_res_iv}))
        << "a field that is only shown goes with the level of the one before it";

    EXPECT_EQ(fieldsOf(plain.header.below.front()), (Columns{IVAHIS::IvaFchVig, IVAHIS::IvaPor}));

    // The key is not named in the tab order and still comes first. TalleCod has no place in the
    // layout; it is accepted as a carried field that is not shown.
    const ScreenDefinition reordered =
        completed({.heading = {},
                   .header = {.table = TALLES::table,
                              .tabOrder = {TALLES::TalleCod, TALLES::TalleDes},
                              .unshown = {ScreenField(TALLES::TalleCod).carried()}},
                   .layout = stack({ScreenField(TALLES::TalleNro), ScreenField(TALLES::TalleDes)})});
    EXPECT_EQ(fieldsOf(reordered.header), (Columns{TALLES::TalleNro, TALLES::TalleCod, TALLES::TalleDes}));
}

TEST(ScreenDefinition, ADeclarationThatDoesNotHoldTogetherFailsNamingTheColumn)
{
    struct Case {
        ScreenDefinition definition;
        const char* named;
    };
    // The orders of the buttons and of the menu name events that have a button and an entry.
    const auto ordered = [](const QStringList& buttons, const QStringList& entries) {
        ScreenDefinition definition = taxes(stack({code, grid(rates, 3)}));
        definition.events = {{.name = "SIGUE", .label = "Sigue"}, {.name = "MUDO"}};
        definition.buttonOrder = buttons;
        definition.menuOrder = entries;
        return definition;
    };
    // Shows that the base definition is valid, so that the cases below fail for the name they add.
    EXPECT_NO_THROW(completed(ordered({"SIGUE"}, {"SIGUE", screenIdEntry})));
    // Each case breaks one rule. Among them, a field not shown must be carried, a column may be
    // placed once, a field of another table must be display only, a grid must be placed, and the
    // key comes before the other fields. The last one declares the record's fields by hand and is
    // reported by its table.
    const std::vector<Case> cases{
        {ordered({}, {"NADA"}), "NADA"},
        {ordered({}, {"MUDO"}), "MUDO"},
        {ordered({"MUDO"}, {}), "MUDO"},
        {taxes(stack({code, grid(rates, 3)}),
               {.table = IVAS::table, .unshown = {ScreenField(IVAS::Des_res_iv)}, .below = {rates}}),
         "Des_res_iv"},
        {taxes(stack({code, ScreenField(TALLES::TalleDes), grid(rates, 3)})), "TalleDes"},
        {taxes(stack({code, description, code, grid(rates, 3)})), "Cod_iva"},
        {taxes(stack({code, description})), "IvaFchVig"},
        {taxes(stack({code, ScreenField(IVAHIS::IvaPor), grid(rates, 3)})), "IvaPor"},
        {taxes(stack({description, code, grid(rates, 3)})), "Des_res_iv"},
        {taxes(stack({code, grid(rates, 3)}), {.table = IVAS::table, .tabOrder = {TALLES::TalleCod}, .below = {rates}}),
         "TalleCod"},
        {taxes(stack({code, grid(rates, 3)}), {.table = IVAS::table, .fields = {code}, .below = {rates}}), "IVAS"},
    };
    for (const Case& each : cases) {
        try {
            completed(each.definition);
            ADD_FAILURE() << each.named << " was let through";
        } catch (const std::logic_error& fault) {
            EXPECT_THAT(fault.what(), testing::HasSubstr(each.named));
        }
    }
}

} // namespace
} // namespace telvoran
