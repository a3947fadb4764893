/*
 * Checks what a product costs by its recipe, how a recipe explodes into materials, and what an
 * hour of labour is worth. Tests build recipes line by line with needs() and needsMade(), add pay
 * with paid(), and read the cost through costOf() or the functions beneath it. Two materials get
 * an average in SetUp; the rest cost nothing unless a recipe gives them a cost. The rates at the
 * recipe's start differ from those at the costing day, so a result shows which date was used.
 */
#include "costing/labour.h"
#include "costing/production_cost.h"
#include "costing/recipe.h"
#include "costing/warehouse.h"
#include "tables/payroll.h"
#include "tables/recipes.h"

namespace telvoran {
namespace {

enum : qint64 { cloth = 1, thread, button, collar, cuff, lining };

class Production : public Warehouse {
protected:
    const Date version{2026, 1, 1};

    void SetUp() override
    {
        Warehouse::SetUp();
        // 25 and 20 here against 40 and 50 on the costing day.
        rate(dollarCurrency, version, 25);
        rate(3, version, 20);
        move({.date = day, .quantity = 1, .average = 200, .product = cloth});
        move({.date = day, .quantity = 1, .average = 40, .product = thread});
    }

    /// A line for one unit, valued by the average, unless `terms` says otherwise.
    void needs(qint64 product, const Decimal& amount, qint64 material, const ColumnValues& terms = {}, Date start = {})
    {
        // A parameter's default cannot be a member of the fixture, so an empty date stands for
        // `version`.
        start = start.isEmpty() ? version : start;
        // Runs for each line, so a version with three lines offers the same header three times;
        // the result is not looked at.
        db.insert(PRPROM::table, {PRPROM::PrPrProd(product), PRPROM::PrPrTipo("X"), PRPROM::PrPrInicio(start)});
        const ColumnValues key{PRMP::PrPrProd(product), PRMP::PrPrInicio(start), PRMP::PrPrMatP(material)};
        add({key[0], key[1], key[2], PRMP::PrPrTipo("X"), PRMP::PrPrMPRef(1), PRMP::PrPrMPCant(amount),
             PRMP::PrPrMPCrit("POND")});
        // Applied as an update because the terms may name a column that the insert has just
        // filled, such as PrPrMPRef or PrPrMPCrit.
        if (!terms.empty())
            db.update(terms, key);
    }

    // The PROD criterion sends the costing down into the material's own recipe.
    void needsMade(qint64 product, const Decimal& amount, qint64 material)
    {
        needs(product, amount, material, {PRMP::PrPrMPCrit("PROD")});
    }

    /// A settlement line of a new employee in position 9, who works 8 hours a day.
    void paid(int form, const Decimal& quantity, const Decimal& amount, Date date = {2026, 2, 28},
              const QString& kind = "MEN", Date left = {})
    {
        // One number serves as the employee and as the HABYDE row, so each call can have its own
        // form and leaving date.
        ++employees;
        db.insert(HORARI::table, {HORARI::Cod_horari(1), HORARI::Hxd_horari(8)});
        add({HABYDE::Cod_hade(employees), HABYDE::Form_hade(form)});
        add({PERSON::Cod_per(employees), PERSON::Cod_cargo(9), PERSON::Cod_horari(1), PERSON::Fecegr_per(left)});
        add({SUEUNI::Cod_per(employees), SUEUNI::Cod_hade(employees), SUEUNI::Fech_liq(date), SUEUNI::Liq_tipo(kind),
             SUEUNI::Liq_cantid(quantity), SUEUNI::Liq_total(amount)});
    }

    std::optional<Cost> costOf(qint64 product) { return pgetcosz(ctx, product, "PROD", day); }

    int employees = 0;
};

TEST_F(Production, ScalesAndDiscountsEachMaterial)
{
    // The two discounts are added, 10 + 5 = 15%, not applied one after the other.
    needs(shirt, 20, cloth, {PRMP::PrPrMPRef(100), PRMP::PrPrMPDto1(10), PRMP::PrPrMPDto2(5)});
    // With a reference of 0 the amount is not scaled, and the 50% discount has no effect either: 3
    // x 40 stays 120.
    needs(shirt, 3, thread, {PRMP::PrPrMPRef(0), PRMP::PrPrMPDto2(50)});
    needs(shirt, 6, button);

    // 0.2 x 200 x 0.85, and 3 x 40 for any quantity; the buttons have no cost.
    EXPECT_EQ(costOf(shirt), (Cost{154, 154, 3.85_dec}));
    EXPECT_THAT(auditTrail(), testing::ElementsAre("CalcPr2 123456789045012 01/01/26"));
    // A third currency is converted at the recipe's date.
    keepAccountIn(3);
    // For 10 units: 34 x 10 + 120 = 460, and 460 / 20 = 23.
    EXPECT_EQ(rprocost(ctx, shirt, 10, day), (Cost{460, 23, 11.5_dec}));
}

TEST_F(Production, CostsTheVersionInForceOrElseTheNewest)
{
    needs(shirt, 1, cloth);
    // The 3 of PrPrMPReca and the discount of 1 net to 2%, hence the 1.02 below.
    needs(shirt, 2, cloth, {PRMP::PrPrMPReca(3), PRMP::PrPrMPDto1(1)}, day + 1);
    EXPECT_EQ(costOf(shirt)->national, 200);

    // With its own lines' terms, at its own start: 2 x 200 x 1.02, at 50 to the unit.
    keepAccountIn(3);
    const Cost newest{408, 8.16_dec, 10.2_dec};
    // No version starts on this date, so the newest one is costed, even though it begins after the
    // costing day.
    EXPECT_EQ(pgetcosz(ctx, shirt, "PROD", day, {.recipeDate = version + 1}), newest);
    // Removing the header is enough to retire a version; its lines stay in the table.
    db.remove({PRPROM::PrPrInicio(version)});
    EXPECT_EQ(costOf(shirt), newest);

    // A product without a recipe gives no cost at all, unlike a cost of zero.
    EXPECT_EQ(costOf(cloth), std::nullopt);
}

TEST_F(Production, CostsNestedRecipesAndIgnoresEscUnlessItIsOffered)
{
    needs(shirt, 1, cloth);
    needsMade(shirt, 1, collar);
    needsMade(shirt, 2, cuff);
    needsMade(collar, 1, lining);
    needsMade(cuff, 0.5_dec, lining);
    needs(lining, 2, thread);
    // The key waits through the first costing, which does not offer to cancel. The second one
    // meets it and stops with the cloth's 200 alone.
    op.keys = escapeKey;
    op.answers = {Answer::Yes};

    EXPECT_EQ(costOf(shirt), (Cost{360, 360, 9})); // 200 + 80 + 2 x 40
    EXPECT_EQ(pgetcosz(ctx, shirt, "PROD", day, {.cancelling = Cancelling::Offer})->national, 200);

    // PRODVREP takes the collar's 100 in place of its recipe, while the cuffs, which have no such
    // value, still cost 2 x 40: 200 + 100 + 80.
    add({VREPO::Cod_prod(collar), VREPO::VRepoFech(day), VREPO::VRepoMone(1), VREPO::VRepoImpo(100)});
    EXPECT_EQ(pgetcosz(ctx, shirt, "PRODVREP", day)->national, 380);
}

TEST_F(Production, EveryProductOnACycleFails)
{
    needs(shirt, 1, cloth);
    needsMade(shirt, 1, collar);
    for (const auto& [product, next] : {std::pair{collar, cuff}, {cuff, lining}, {lining, collar}}) {
        // The thread has a cost, so a product on the cycle fails although part of it could be
        // valued.
        needs(product, 1, thread);
        needsMade(product, 1, next);
    }

    for (const qint64 product : {collar, cuff, lining})
        EXPECT_EQ(costOf(product), std::nullopt) << product;
    EXPECT_EQ(costOf(shirt), (Cost{200, 200, 5})) << "it only uses the cycle, which adds nothing";

    needs(button, 1, button);
    EXPECT_EQ(costOf(button), std::nullopt);
}

TEST_F(Production, ExplodesEveryLevelAndMergesRepeatedMaterials)
{
    needs(shirt, 1, collar);
    needs(shirt, 2, cuff);
    // Asks for a revision of the lining that does not exist, so the lining stays a plain material
    // and its cloth never shows up.
    needs(shirt, 4, lining, {PRMP::PrMPRevisi(version + 1)});
    needs(collar, 3, cuff);
    needs(cuff, 1, thread);
    needs(lining, 1, cloth);

    std::vector<std::tuple<qint64, Decimal, Decimal, bool>> rows;
    for (const MaterialRow& row : pcalcpr2(ctx, shirt, 10, {}, Depth::AllLevels).rows)
        rows.emplace_back(row.material, row.needed, row.exploded, row.isMerged);
    // Cuffs come as 10 x 2 and as 10 x 3 through the collar, and keep a row each because they are
    // exploded. Their thread, 20 + 30, is gathered in its first row, and the second stays as a
    // merged row of zero.
    EXPECT_EQ(rows, (decltype(rows){{collar, 0, 10, false},
                                    {cuff, 0, 20, false},
                                    {lining, 40, 0, false}, // that revision has no lines
                                    {cuff, 0, 30, false},
                                    {thread, 50, 0, false},
                                    {thread, 0, 0, true}}));
    EXPECT_THAT(auditTrail(), testing::ElementsAre("CalcPr2 123456789045012   /  /"));
}

TEST_F(Production, AnExplosionEndsOnEveryCycle)
{
    const auto explode = [&](qint64 product) { return pcalcpr2(ctx, product, 1, {}, Depth::AllLevels).result; };
    EXPECT_EQ(explode(shirt), ExplosionResult::NoRecipe);

    needs(shirt, 1, collar);
    needs(collar, 1, cuff);
    needs(cuff, 1, lining);
    needs(lining, 1, collar);
    // Seen from the shirt the cycle lies among its materials; seen from the collar it comes back
    // to the product asked for.
    EXPECT_EQ(explode(shirt), ExplosionResult::ContainEachOther);
    EXPECT_EQ(explode(collar), ExplosionResult::ContainsItself);
}

TEST_F(Production, AnHourIsWorthLastMonthsPayOverItsHours)
{
    paid(40, 10, 100);
    // Form 40 alone gives zero, not 100 / 10.
    EXPECT_EQ(pvalhora(ctx, 9), 0);

    paid(1, 1, 600, {2026, 2, 1}); // 240 hours
    paid(2, 5, 200);               // 40
    // Leaving on the first of the month still counts; the employee below who left the day before
    // does not.
    paid(20, 30, 300, {2026, 2, 2}, "MEN", {2026, 2, 1});
    paid(10, 99, 200); // none
    paid(30, 99, 999);
    paid(3, 99, 999, {2026, 1, 31});
    paid(3, 99, 999, {2026, 3, 1});
    paid(3, 99, 999, {2026, 2, 2}, "RET");
    paid(3, 99, 999, {2026, 2, 2}, "MEN", {2026, 1, 31});
    // The figures fit form 40 going in as a deduction: 600 + 200 + 300 + 200 - 100 over 240 + 40 +
    // 30 - 10.
    EXPECT_EQ(pvalhora(ctx, 9), 4); // 1200 / 300
}

TEST_F(Production, LabourComesFromTheNewestVersion)
{
    needs(shirt, 1, cloth);
    needs(shirt, 9, cloth, {}, day + 1);
    paid(3, 10, 1000);
    // 1 hour, 29 minutes and 60 seconds make 1.5 hours, and the recipe takes 2 of them.
    add({ACTIVI::ActiCod(1), ACTIVI::ActiHs(1), ACTIVI::ActiMin(29), ACTIVI::ActiSeg(60), ACTIVI::Cod_cargo(9)});
    // An hour is worth 1000 / 10 = 100, and the 50% on top makes 150. The hours hang on the
    // version of day + 1, while the materials still come from the one in force: 1 cloth, not 9.
    add({ZHORAS::PrPrProd(shirt), ZHORAS::PrPrTipo("X"), ZHORAS::PrPrInicio(day + 1), ZHORAS::ActiCod(1),
         ZHORAS::PrPrHabCan(2), ZHORAS::PrPrHabPct(50)});

    EXPECT_EQ(costOf(shirt)->national, 200);
    // 3 hours at 150, which are 18 dollars at the recipe's date.
    EXPECT_EQ(pgetcosz(ctx, shirt, "PROD", day, {.withLabour = true}), (Cost{650, 650, 23}));
}

} // namespace
} // namespace telvoran
