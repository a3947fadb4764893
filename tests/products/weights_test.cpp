/*
 * Checks how a weight is scaled by the ratio between two products' map percentages, and how
 * preplpeso carries one product's weight to the other products of its master. The first test hands
 * plain percentages to scaledWeight. The others insert products with a weight of 9, call preplpeso
 * with a product built in memory, and read the committed weights back. A product that is passed
 * over therefore still reads 9.00 with map 0.
 */
#include "products/weights.h"
#include "support/fixture.h"
#include "tables/attributes.h"
#include "tables/maps.h"
#include "tables/products.h"

namespace telvoran {
namespace {

using testing::ElementsAre;

constexpr qint64 master = 1001;
constexpr int scaleMap = 7;

TEST(ScaledWeight, EachRatioThatHasNoZeroScalesTheWeight)
{
    struct Case {
        MapPercentages own;
        MapPercentages related;
        Decimal weight;
    };
    // At each of the three positions the weight is multiplied by related / own, unless one of them
    // is 0. In the third case that is 2.5 * 120/100 * 100/50 = 6, and the zeros in the last
    // position change nothing.
    const Case cases[] = {
        {{100, 100, 100}, {120, 100, 100}, 3}, // the worked example: 2.5 at 100 against 120
        {{80, 100, 100}, {100, 100, 100}, 3.125_dec},
        {{100, 50, 0}, {120, 100, 0}, 6},          // the maps screen leaves colours at 0
        {{0, 100, 100}, {120, 100, 100}, 2.5_dec}, // a 0 on either side says nothing
        {{100, 100, 100}, {0, 100, 100}, 2.5_dec},
        {{300, 100, 100}, {100, 100, 100}, 0.8333333333333333333333333333333_dec},
    };
    // 300 against 100 gives 2.5 / 3, which has no finite decimal form, so both sides are rounded
    // to 12 places before they are compared.
    for (const Case& each : cases)
        EXPECT_EQ(scaledWeight(2.5_dec, each.own, each.related).rounded(12), each.weight.rounded(12))
            << each.own[0].toString().toStdString() << "/" << each.related[0].toString().toStdString();
}

/// A master of family 1, group 2, in subfamilies 10 and 20, and a map of sizes.
class WeightReplication : public ErpTest {
protected:
    WeightReplication()
    {
        add({MASTER::MastCod(master), MASTER::Cod_famili(1), MASTER::ProdGrupCo(2)});
        add({MASTSF::MastCod(master), MASTSF::SFamCod(10)});
        add({MASTSF::MastCod(master), MASTSF::SFamCod(20)});
        add({MAPA::MapaCod(scaleMap), MAPA::MapaTipo("E")});
        size(40, 100);
        size(44, 120);
        size(48, 0, -8);
    }

    void size(int code, int percentage, int mapsTo = 1)
    {
        add({MAPTAL::MapaCod(scaleMap), MAPTAL::TalleNro1(code), MAPTAL::TalleNro2(mapsTo),
             MAPTAL::TallePct(Decimal(percentage))});
    }

    void related(qint64 code, int subfamily, int size, ColumnValues further = {})
    {
        ColumnValues values{PRODUC::Cod_prod(code), PRODUC::ProdMastCo(master), PRODUC::Cod_famili(1),
                            PRODUC::ProdGrupCo(2),  PRODUC::SFamCod(subfamily), PRODUC::TalleNro(size),
                            PRODUC::ProdFactor(1),  PRODUC::ProdPeso(9)};
        // The extra values come after the defaults, so a column given twice must take its later
        // value; the products of another family or master depend on that.
        values.insert(values.end(), further.begin(), further.end());
        add(values);
    }

    WeighedProduct shown(int weightMap = scaleMap)
    {
        return {.code = 1,
                .master = master,
                .subfamily = 10,
                .size = 40,
                .factor = 1,
                .weight = 2.5_dec,
                .weightMap = weightMap};
    }

    static MasterFilter filter(std::initializer_list<MasterFilter::Attribute> marked)
    {
        MasterFilter filter;
        for (const auto attribute : marked)
            filter.compares[attribute] = true;
        return filter;
    }

    /// "code weight map" of every product, as committed.
    QStringList committedWeights()
    {
        QStringList weights;
        for (const Row& row : other().all("SELECT Cod_prod, ProdPeso, PesoMapa FROM PRODUC ORDER BY Cod_prod"))
            weights << QString("%1 %2 %3")
                           .arg(row[PRODUC::Cod_prod])
                           .arg(row[PRODUC::ProdPeso].toString(2))
                           .arg(row[PRODUC::PesoMapa]);
        return weights;
    }
};

TEST_F(WeightReplication, TheWeightGoesToTheMastersOtherProductsScaledByTheirSizes)
{
    related(1, 10, 40);
    related(2, 10, 44);
    related(3, 20, 0);
    related(4, 10, 48);                                   // its line maps to nothing
    related(5, 10, 44, {PRODUC::Cod_famili(3)});          // of another family than the master
    related(6, 10, 44, {PRODUC::ProdMastCo(master + 1)}); // of another master
    // Size 44 gives 2.5 * 120/100 = 3.00. Product 3 has size 0, for which the map has no line, so
    // it gets the plain 2.50 and still the map's number. Product 1 is the source and is not
    // written.
    preplpeso(ctx, shown(), filter({}));
    EXPECT_THAT(committedWeights(),
                ElementsAre("1 9.00 0", "2 3.00 7", "3 2.50 7", "4 2.50 7", "5 9.00 0", "6 9.00 0"));
}

TEST_F(WeightReplication, TheFilterKeepsToTheProductsSubfamilyAndToWhatIsMarked)
{
    related(2, 10, 44);
    related(3, 20, 44);
    related(4, 10, 44, {PRODUC::ProdFactor(2)});
    preplpeso(ctx, shown(), filter({MasterFilter::Subfamily, MasterFilter::Factor}));
    EXPECT_THAT(committedWeights(), ElementsAre("2 3.00 7", "3 9.00 0", "4 9.00 0"));

    // A subfamily that the master does not list is never reached.
    preplpeso(ctx, {.code = 1, .master = master, .subfamily = 30, .weight = 1}, filter({MasterFilter::Subfamily}));
    EXPECT_THAT(committedWeights(), ElementsAre("2 3.00 7", "3 9.00 0", "4 9.00 0"));
}

TEST_F(WeightReplication, WithoutAMapOrWithOneThatKeepsQuantitiesTheWeightIsCopiedAsItIs)
{
    related(2, 10, 44);
    add({MAPA::MapaCod(8), MAPA::MapaTipo("I")});
    for (const int map : {0, 8, 99}) {
        preplpeso(ctx, shown(map), filter({}));
        // The 2.50 of the first pass stays in the table, so in the later passes it is the map
        // number that shows a write took place. Map 99 has no row and is stored all the same.
        EXPECT_THAT(committedWeights(), ElementsAre(QString("2 2.50 %1").arg(map)));
    }
}

} // namespace
} // namespace telvoran
