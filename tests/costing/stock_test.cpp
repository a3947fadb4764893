/*
 * Checks how stock and its average cost are carried forward from a closing or a count.
 * RunningAverage feeds rollForward directly, without a database; the other tests write closings,
 * counts and movements and read them back through the stock functions. Many share the history of
 * aYearsStart(), in which figures of 999 mark rows that a wrong date limit would let in. The
 * functions differ on purpose-built points, such as depot 0, so the same history gives several
 * right answers.
 */
#include "costing/closings.h"
#include "costing/depot_stock.h"
#include "costing/running_average.h"
#include "costing/warehouse.h"

namespace telvoran {
namespace {

// 40 pesos to the dollar, the rate that the fixture's movements and closings are written with.
StockCost perUnit(const Decimal& national)
{
    return {national, national / 40};
}

TEST(RunningAverage, FollowsEachMovement)
{
    // The opening stock is 10 units at 5. Each row names the average and the last purchase
    // expected once it has been applied.
    const struct {
        const char* system;
        const char* type;
        Decimal quantity, cost, average, lastPurchase;
    } steps[] = {
        {"COM", "", 10, 7, 6, 7},       // (50 + 70) / 20
        {"VEN", "", -5, 99, 6, 7},      // an exit leaves at the average
        {"VEN", "", -20, 0, 7, 7},      // below zero, the last purchase stands in
        {"COM", "", 10, 8, 8, 8},       // back at 5, all valued at 8
        {"VEN", "", -1, 0, 8, 8},       //
        {"COM", "", 4, 0, 4, 8},        // a gift: 32 / 8
        {"STK", "TMOV1", 2, 99, 4, 8},  // a move between depots
        {"COM", "TMOV1", 10, 10, 7, 8}, // (40 + 100) / 20, but no purchase
        {"COM", "", -10, 9, 5, 8},      // a return at its own cost: 50 / 10
        {"STK", "", 10, 11, 8, 11},     // (50 + 110) / 20
        {"COM", "", -10, 20, 11, 11},   // stock of 10 worth -40
        {"COM", "", 10, 12, 12, 12},    // worth 80, yet revalued: 20 x 12
        {"COM", "", 20, 14, 13, 14},    // (240 + 280) / 40
    };
    Movements movements;
    for (const auto& step : steps) {
        // The account figure stays at zero because a StockCost holds only pesos and dollars.
        movements.push_back({.system = step.system,
                             .type = step.type,
                             .moved = {step.quantity},
                             .cost = {step.cost, 0, step.cost / 40}});
        // Starts again from the opening stock each time with one movement more, so every step
        // checks the whole run up to it.
        const Valuation now = rollForward({{10}, perUnit(5), {perUnit(5)}}, movements);
        EXPECT_EQ(now.average, perUnit(step.average)) << "step " << movements.size();
        EXPECT_EQ(now.lastPurchase.cost, perUnit(step.lastPurchase)) << "step " << movements.size();
    }
}

class Stocks : public Warehouse {
protected:
    using Warehouse::Warehouse;

    const Date closing{2025, 12, 31};

    /// 10 units at 200 at the closing; 14, 5 and 3 in the depots on the day.
    void aYearsStart()
    {
        // An older closing with figures that must not surface while the newer one applies.
        close({2024, 12, 31}, 999, 999, 999);
        close(closing, 10, 200, 240);
        counted(1, closing, 6);
        // State 4 makes pstkprod leave this count out, so it finds 5 units in depot 2; pcalc2018
        // takes it and finds 9.
        counted(2, closing, 4, 4);
        // Falls on the closing's own day, so it is already part of the closing and must not be
        // added again.
        buy(closing, 100, 999);
        move({.date = closing + 1, .quantity = 10, .cost = 280, .system = "COM", .packages = 2});
        buy(day - 5, 20, 400, allDepots);
        move({.date = day - 4, .quantity = 5, .system = "STK", .depot = 2});
        move({.date = day - 3, .quantity = 3, .system = "STK", .depot = 5});
        move({.date = day, .quantity = -2, .average = 320, .packages = -1});
        buy(day + 1, 100, 999);
    }

    void expectTheYearsStartIsValued()
    {
        aYearsStart();
        // (2000 + 2800 + 8000) / 40, the purchase of depot 0 included.
        const Valuation valuation = pcalc2015(ctx, shirt, day);
        // 10 + 10 + 20 + 5 + 3 - 2 = 46. The two STK entries carry no cost and leave the average
        // at 320.
        EXPECT_EQ(valuation.stock, (Stock{46, 1}));
        EXPECT_EQ(valuation.average, perUnit(320));
        EXPECT_EQ(valuation.lastPurchase.date, day - 5);
        // 14 + 5 + 3: the sum over the depots lacks the 20 units bought for depot 0.
        EXPECT_EQ(pstkprod(ctx, shirt, day, {}), (Stock{22, 1}));
    }
};

// Runs the shared valuation against the other SQL dialect, so both have to give the same figures.
class StocksOnPostgres : public Stocks {
protected:
    StocksOnPostgres() : Stocks(Dialect::PostgreSql) {}
};

TEST_F(Stocks, TheLastClosingLiesStrictlyBeforeTheDate)
{
    close(closing);
    close({2024, 12, 31});
    // A closing of depot 1 alone, which must not pass for one of the whole stock.
    add({INVEFI::Cod_deposi(1), INVEFI::InvFFch(day - 1)});
    op.keys = escapeKey;
    op.answers = {Answer::Yes};

    EXPECT_EQ(pgetuiff(ctx, 0, day, Cancelling::Never), closing);
    EXPECT_EQ(pgetuiff(ctx, 0, closing, Cancelling::Never), Date(2024, 12, 31));
    EXPECT_EQ(pgetuiff(ctx, 2, day, Cancelling::Never), Date{});
    // The waiting Esc, answered with Yes, cuts the search short, and the older closing is what
    // comes back.
    EXPECT_EQ(pgetuiff(ctx, 0, day, Cancelling::Offer), Date(2024, 12, 31));
}

TEST_F(StocksOnPostgres, TheAverageRunsFromTheClosingToTheEndOfTheDay)
{
    expectTheYearsStartIsValued();
}

TEST_F(Stocks, TheAverageRunsFromTheClosingToTheEndOfTheDay)
{
    expectTheYearsStartIsValued();
    // Here a closing on the day itself does count: 200 is its average, and that day's purchase at
    // 999 is left out.
    EXPECT_EQ(pcalc2015(ctx, shirt, closing).average, perUnit(200));
    // The key is the date followed by 1000 plus the move's number, and the purchase of 1 January
    // is the second move of aYearsStart(). A move added before it there would shift both keys.
    EXPECT_EQ(pcalc2015(ctx, shirt, {}, "202601011002").average, perUnit(240));
    EXPECT_EQ(pcalc2015(ctx, shirt, {}, "202601011001").average, perUnit(200));

    // A negative dollar average at the closing voids the peso figure too.
    db.update({INVFIS::InvFPondMC(-1)}, {INVFIS::InvFFch(closing)});
    EXPECT_EQ(pcalc2015(ctx, shirt, closing).average, StockCost{});
}

TEST_F(Stocks, TheAveragePerDepotIgnoresDepotZero)
{
    aYearsStart();
    // Depot 77 is not among the listed depots, yet this valuation includes it.
    move({.date = day, .quantity = 1, .depot = 77});

    const DepotValuation valuation = pcalc2018(ctx, shirt, day, {});
    EXPECT_EQ(valuation.closing, closing);
    // 14 + 9 + 3 + 1 = 27. Without the purchase of depot 0 the average is (2000 + 2800) / 20 =
    // 240.
    EXPECT_EQ(valuation.total.stock, (Stock{27, 1}));
    EXPECT_EQ(valuation.total.average, perUnit(240));
    EXPECT_EQ(valuation.total.lastPurchase.quantity, Decimal(10));
    EXPECT_EQ(valuation.depots.at(1).onHand.stock, (Stock{14, 1}));
    EXPECT_EQ(valuation.depots.at(2).onHand.stock, Stock{9}) << "here any count is taken";
    // Depot 5 was never counted; it carries the date of the closing it starts from.
    EXPECT_EQ(valuation.depots.at(5).countedOn, closing);
    EXPECT_EQ(valuation.depots.at(77).onHand.stock, Stock{1});
}

TEST_F(Stocks, AreSummedOverTheListedDepotsOfARange)
{
    aYearsStart();
    // Depot 3 is not listed, so the wider range passes over it, while a range of that one depot
    // finds it. 0.1 + 0.2 also has to be exactly 0.3.
    move({.date = day, .quantity = 0.1_dec, .depot = 3});
    move({.date = day, .quantity = 0.2_dec, .depot = 3});

    EXPECT_EQ(pstkprod(ctx, shirt, day, {0, 4}).quantity, 19);
    EXPECT_EQ(pstkprod(ctx, shirt, day, {3, 3}).quantity, 0.3_dec);
    EXPECT_EQ(pstkprod(ctx, shirt, day, {5, 1}).quantity, 0);
    // A closing of the day itself gives way to an earlier one.
    EXPECT_EQ(pstkprod(ctx, shirt, closing, {}).quantity, 100);
    // With no earlier closing left, depot 1 starts from its own count of 6 on that day, and the
    // purchase of the same day is not added.
    db.remove({INVEFI::InvFFch({2024, 12, 31})});
    EXPECT_EQ(pstkprod(ctx, shirt, closing, {}).quantity, 6);

    // The movements remain, but without its product row the stock is zero.
    db.remove({PRODUC::Cod_prod(shirt)});
    EXPECT_EQ(pstkprod(ctx, shirt, day, {}).quantity, 0);
}

TEST_F(Stocks, AfterAClosingAreValuedByItsCountAndByTheCriterion)
{
    aYearsStart();
    const auto firstDepot = [&](Criterion criterion, bool consolidated, DepotRange depots = {}) {
        const DepotRow row = pcalcsi2(ctx, {shirt, day, depots, criterion, consolidated}).at(1);
        return std::pair(row.counted.cost, row.onHand.cost);
    };

    EXPECT_EQ(firstDepot(Criterion::Average, false), std::pair(perUnit(200), perUnit(320)));
    EXPECT_EQ(firstDepot(Criterion::LastPurchase, false), std::pair(perUnit(240), perUnit(400)));
    // FIFO at the closing date meets the purchase of that very day, hence the 999.
    EXPECT_EQ(firstDepot(Criterion::Fifo, false).first, perUnit(999));
    // Consolidated, the count has no cost, and the cost on hand leaves out depot 0, as in
    // pcalc2018. Narrowing the depots, as in the last line, brings back the 320.
    EXPECT_EQ(firstDepot(Criterion::Average, true), std::pair(StockCost{}, perUnit(240)));
    EXPECT_EQ(firstDepot(Criterion::LastPurchase, true), std::pair(StockCost{}, perUnit(280)));
    EXPECT_EQ(firstDepot(Criterion::Average, true, {1, 2}), std::pair(StockCost{}, perUnit(320)));
}

TEST_F(Stocks, WithoutAClosingEachDepotStartsFromItsOwnLastCount)
{
    counted(1, day - 20, 50);
    // State 6 is accepted, so depot 1 starts here; the later counts, with states 1 and 4, are
    // passed over.
    counted(1, day - 10, 7, 6);
    counted(1, day - 5, 99, 1);
    counted(1, day, 30, 4);
    buy(day - 10, 7, 80);
    buy(day - 2, 3, 120);
    move({.date = day, .quantity = 20, .system = "STI"});
    // A depot without a count takes movements from after 1 January 1990, so these 99 drop out and
    // the 4 of the next day stay.
    move({.date = {1990, 1, 1}, .quantity = 99, .depot = 2});
    move({.date = {1990, 1, 2}, .quantity = 4, .depot = 2});

    // 7 + 3 + 20 in depot 1 and 4 in depot 2. The purchase on the day of the count is already in
    // the 7.
    EXPECT_EQ(pstkprod(ctx, shirt, day, {}).quantity, 34);
    EXPECT_EQ(op.statuses.value(0).trimmed(), "123456789045012 CAMISA");

    const DepotArray rows =
        pcalcsi2(ctx, {.product = shirt, .day = day, .criterion = Criterion::LastPurchase, .excludedSystem = "STI"});
    EXPECT_EQ(rows.at(1).countedOn, day - 10);
    EXPECT_EQ(rows.at(1).counted.cost, perUnit(80));
    // 7 + 3, as the 20 units of the excluded system are left out.
    EXPECT_EQ(rows.at(1).onHand.stock.quantity, 10);
    EXPECT_EQ(rows.at(1).onHand.cost, perUnit(120));
    EXPECT_EQ(rows.at(5).onHand.cost, StockCost{});
}

} // namespace
} // namespace telvoran
