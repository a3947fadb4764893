/*
 * Checks which figure a costing criterion picks from a product's movements, its replacement values
 * or a price list. Each test writes rows through the Warehouse helpers and then asks pgetcosz,
 * pgetfifk or pgetcosy for the cost at a date. Expectations written with pesos() stand for figures
 * read off a movement, while those spelled out as three numbers stand for figures converted at a
 * rate. Rows stay until the test ends, so later expectations in a test build on the earlier ones.
 */
#include "costing/costing.h"
#include "costing/movement_cost.h"
#include "costing/warehouse.h"
#include "tables/preferences.h"
#include "tables/prices.h"

namespace telvoran {
namespace {

class Criteria : public Warehouse {
protected:
    std::optional<Cost> costBy(const QString& criterion) { return pgetcosz(ctx, shirt, criterion, day); }

    void sell(int times, Date date)
    {
        for (int i = 0; i < times; ++i)
            move({date, -1});
    }

    // Clears that date first, whatever the product, so that a second call for the same day
    // replaces the value instead of adding a rival row.
    void replacementValue(Date since, const Decimal& value, int currency)
    {
        db.remove({VREPO::VRepoFech(since)});
        add({VREPO::Cod_prod(shirt), VREPO::VRepoFech(since), VREPO::VRepoImpo(value), VREPO::VRepoMone(currency)});
    }
};

TEST_F(Criteria, EachTakesItsOwnFigureFromOneHistory)
{
    // The exit of day - 3 has no average, so POND goes back to the 94 of day - 90, and UCOMPOND
    // passes over its cost of 500. The purchase of day + 1 lies past the costing date.
    move({.date = day - 200, .quantity = 8, .cost = 90, .system = "COM", .average = 90});
    move({.date = day - 90, .quantity = 6, .cost = 100, .system = "COM", .average = 94});
    move({.date = day - 3, .quantity = -4, .cost = 500});
    move({.date = day + 1, .quantity = 5, .cost = 700, .system = "COM", .average = 300});

    EXPECT_EQ(costBy("POND"), pesos(94));
    EXPECT_EQ(costBy(" HIST "), pesos(94));
    EXPECT_EQ(costBy("UCOMPOND"), pesos(100));
    EXPECT_EQ(costBy("FIFO"), pesos(96)); // 10 on hand: (6 x 100 + 4 x 90) / 10
    // These give a cost of zeros, not an empty optional, which would compare unequal to Cost{}.
    for (const char* criterion : {"URUT", "VREP", "VREPFIFO", "PONDX", ""})
        EXPECT_EQ(costBy(criterion), Cost{}) << criterion;
}

TEST_F(Criteria, FifoValuesTheNewestEntriesAndTheRestAtZero)
{
    buy(day - 9, 8, 90, allDepots);
    move({.date = day - 2, .quantity = 2, .cost = 120, .system = "STK", .type = "TINGR", .order = 2});
    // Entered after the TINGR entry but with the lower order, so these 4 units at 100 are valued
    // first.
    move({.date = day - 2, .quantity = 4, .cost = 100, .system = "COM", .order = 1});
    // Neither this entry without a type nor the negative purchase after it is valued: no 500
    // reaches the figures below.
    move({.date = day - 1, .quantity = 9, .cost = 500, .system = "STK"});
    buy(day - 1, -3, 500);
    sell(120, day);

    EXPECT_EQ(pgetfifk(ctx, shirt, day, 4), pesos(100));
    EXPECT_EQ(pgetfifk(ctx, shirt, day, 10), pesos(100)); // (400 + 240 + 360) / 10
    EXPECT_EQ(pgetfifk(ctx, shirt, day, 20), pesos(68));  // (400 + 240 + 720 + 0) / 20
    EXPECT_EQ(pgetfifk(ctx, shirt, day - 10, 1), Cost{});
    // Nothing to value: the last purchase.
    EXPECT_EQ(pgetfifk(ctx, shirt, day - 3, -1), pesos(90));
    // The 120 sales leave less than nothing on hand, so the last purchase stands in here too.
    EXPECT_EQ(costBy("FIFO"), pesos(100));
}

TEST_F(Criteria, TheLastImportPassesOverTransfersOfOtherFolders)
{
    move({.date = day - 3, .quantity = 1, .cost = 80, .system = "STK", .type = "TING1"});
    move({.date = day - 2, .quantity = 1, .cost = 60, .system = "COM", .type = "TING1"});
    // RasiNro has to match the number move() gave: 1 for the first call in the test, 2 for the
    // second.
    add({TRASIE::RasiTip("TING1"), TRASIE::RasiNro(1), TRASIE::CarpTipo("CIMP")});
    add({TRASIE::RasiTip("TING1"), TRASIE::RasiNro(2), TRASIE::CarpTipo("ORDT")});

    EXPECT_EQ(pgetcosy(ctx, shirt, Criterion::LastImport, day), pesos(80));
    EXPECT_EQ(pgetcosy(ctx, shirt, Criterion::LastPurchase, day), pesos(60));
    // Naming COM and day - 2 leaves that movement out, and the entry of day - 3 is the next one
    // back.
    EXPECT_EQ(pgetcosy(ctx, shirt, Criterion::LastPurchase, day, {"COM", day - 2}), pesos(80));
}

TEST_F(Criteria, TheSearchGivesUpAfterSoManyMovements)
{
    const Date monthEdge{2026, 2, 10};
    // The limit grows as the search goes back: 150 sales, then 300, then 450. 150 on the edge and
    // a single older one already fail, which fits that day being counted in both windows: 150 +
    // 150 + 1 = 301.
    const struct {
        int recent, onEdge, older, oldest;
        bool isFound;
    } cases[] = {
        {150, 0, 0, 0, true},  {151, 0, 0, 0, false},  {120, 0, 180, 0, true},  {120, 0, 181, 0, false},
        {0, 150, 1, 0, false}, {0, 0, 300, 150, true}, {0, 0, 300, 151, false},
    };
    for (const auto& c : cases) {
        // Each case starts without movements, while the counter behind move() runs on, so no key
        // comes twice.
        db.remove({STKMOV::Cod_prod(shirt)});
        sell(c.recent, day);
        sell(c.onEdge, monthEdge);
        sell(c.older, day - 90);
        sell(c.oldest, day - 300);
        buy(day - 400, 1, 80);
        EXPECT_EQ(costBy("UCOM"), c.isFound ? pesos(80) : Cost{})
            << c.recent << ' ' << c.onEdge << ' ' << c.older << ' ' << c.oldest;
    }
}

TEST_F(Criteria, ANegativeAverageEndsTheSearchWithItsWindow)
{
    // An average of zero would let the search go on to this 8; a negative one is taken as it is.
    move({.date = day - 90, .quantity = 1, .average = 8});
    move({.date = day, .quantity = 1, .average = -4});
    EXPECT_EQ(costBy("POND"), pesos(-4));
}

TEST_F(Criteria, ThePreferencesSwitchToTheRunningAverage)
{
    add({SPRF::SPrfCod(0), SPRF::SPrfAbrDsc("X")});
    buy(day - 2, 10, 200);
    buy(day - 1, 30, 400);

    // (10 x 200 + 30 x 400) / 40 = 350. The movements carry no average of their own, so the figure
    // can only come from running through them.
    EXPECT_EQ(costBy("POND"), (Cost{350, 350, 8.75_dec}));
    keepAccountIn(dollarCurrency);
    EXPECT_EQ(costBy("UCOM"), (Cost{400, 10, 10}));
    keepAccountIn(3);
    EXPECT_EQ(costBy("POND"), (Cost{350, 7, 8.75_dec}));
}

TEST_F(Criteria, AReplacementValueIsConvertedAtTheCostingDateOrFallsBack)
{
    move({.date = day, .quantity = 1, .cost = 100, .system = "COM", .average = 94});
    keepAccountIn(3);
    // Starts a day too late to count, so the average on the movement is given, with that
    // movement's own account figure.
    replacementValue(day + 1, 999, 1);
    EXPECT_EQ(costBy("VREPPOND"), pesos(94));

    // 10 dollars x 40 = 400 and 400 / 50 = 8. The only rates are those of the costing day, though
    // the value is 300 days older.
    replacementValue(day - 300, 10, 2);
    EXPECT_EQ(costBy("VREPPOND"), (Cost{400, 8, 10}));
    // A zero on the newest date hides the older 10 and falls back, to the average or to the last
    // purchase by the criterion's name; a negative value does not fall back.
    replacementValue(day, 0, 2);
    EXPECT_EQ(costBy("VREPPOND"), pesos(94));
    EXPECT_EQ(costBy("VREP    "), pesos(100));
    replacementValue(day, -1, 2);
    EXPECT_EQ(costBy("VREPPOND"), Cost{});
}

TEST_F(Criteria, AListPriceIsAskedForInEachCurrency)
{
    add({LISTA::Cod_lista(4), LISTA::Cod_moneda(dollarCurrency)});
    add({PRODPR::Cod_lista(4), PRODPR::Cod_prod(shirt), PRODPR::Upre_venta(2)});
    add({FECHAP::Cod_lista(4), FECHAP::Cod_prod(shirt), FECHAP::Fecha_prec(day - 9), FECHAP::Precio_lis(10)});

    // The list price of 10 dollars is divided by the Upre_venta of 2, giving 5 dollars or 200
    // pesos.
    EXPECT_EQ(pgetcosz(ctx, shirt, "PREC", day, {.priceList = 4}), (Cost{200, 200, 5}));
    keepAccountIn(3);
    EXPECT_EQ(pgetcosz(ctx, shirt, "PREC", day, {.priceList = 4}), (Cost{200, 4, 5}));
}

} // namespace
} // namespace telvoran
