/*
 * Checks the rows that a new product is given: a stock row in each depot, a price row in each sale
 * list, and a row in list 1 if its subfamily sells. The fixture stores the product, depots and
 * lists, the tests call the filling functions, and the results are read mostly through other(), so
 * that only committed rows count. The functions may be run again or after one another, and rows
 * already there must stay as they are.
 */
#include "products/new_product.h"
#include "support/fixture.h"
#include "tables/preferences.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/stock.h"

namespace telvoran {
namespace {

using testing::ElementsAre;

constexpr qint64 product = 100'101'002'003;

// The base is a template parameter so that the same helpers serve both the ErpTest and the
// PostgresTest fixture. Names of a dependent base are not found unqualified inside the template,
// hence the using declaration and this->.
template <typename Base>
class NewProduct : public Base {
protected:
    using Base::add;

    // With "S" in VenActua the subfamily sells. Its VAT code 2 and account 41.101 are the defaults
    // that the price rows should take, and 12.5 is the minimum expected in the depots.
    void sellingProduct(const char* sells = "S")
    {
        add({PRODUC::Cod_prod(product), PRODUC::Cod_famili(1), PRODUC::SFamCod(10), PRODUC::Stkmin_pro(12.5_dec)});
        add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(10), SUBFAM::VenActua(sells), SUBFAM::ProdIva(2),
             SUBFAM::Ven_Imputa(41.101_dec)});
    }

    void depots(int count)
    {
        for (int depot = 1; depot <= count; ++depot)
            add({DEPOSI::Cod_deposi(depot)});
    }

    void lists(std::initializer_list<std::pair<int, const char*>> codes)
    {
        for (const auto& [code, type] : codes)
            add({LISTA::Cod_lista(code), LISTA::ListaTipo(type)});
    }

    /// "list units VAT account promotions" of each committed price row of the product.
    QStringList committedPriceRows()
    {
        QStringList rows;
        for (const Row& row :
             this->other().all("SELECT * FROM PRODPR WHERE Cod_prod = ? ORDER BY Cod_lista", {product})) {
            // The text ends with the price in force and whether it is dated. The brackets make an
            // empty promotion field visible: "1 1 2 41.101 [] 0 undated".
            rows << QString("%1 %2 %3 %4 [%5] %6 %7")
                        .arg(row[PRODPR::Cod_lista])
                        .arg(row[PRODPR::Upre_venta].toString(), QString::number(row[PRODPR::Pcod_iva]),
                             row[PRODPR::Lista_impu].toString(), row[PRODPR::PromAble].trimmed(),
                             row[PRODPR::Precio_vig].toString(), row[PRODPR::VigFecha].isEmpty() ? "undated" : "dated");
        }
        return rows;
    }

    Decimal committedMaximum()
    {
        return this->other().find({PRODUC::Cod_prod(product)}, {PRODUC::Stkmax_pro})[PRODUC::Stkmax_pro];
    }
};

using NewProductRows = NewProduct<ErpTest>;
using NewProductRowsOnPostgres = NewProduct<PostgresTest>;

TEST_F(NewProductRows, EveryDepotGetsTheProductsMinimumAndAnUnsetMaximumBecomes100)
{
    sellingProduct();
    depots(3);
    pfildepo(ctx, product);

    const Rows stock = other().all("SELECT * FROM STKDEP ORDER BY Cod_deposi");
    ASSERT_EQ(stock.size(), 3);
    for (const Row& row : stock) {
        EXPECT_EQ(row[STKDEP::Cod_prod], product);
        EXPECT_EQ(row[STKDEP::StkDMinimo], 12.5_dec);
        EXPECT_TRUE(row[STKDEP::StkDUComFe].isEmpty());
        EXPECT_TRUE(row[STKDEP::Stk_deposi].isZero() && row[STKDEP::StkDCUSUCo].isZero());
    }
    EXPECT_EQ(committedMaximum(), 100);
}

TEST_F(NewProductRows, OnlyAnUnsetMaximumChangesAndWithoutDepotsToo)
{
    // Zero alone counts as unset: minus 5 is kept, so the condition is not "zero or less".
    for (const auto& [before, after] : {std::pair(0_dec, 100_dec), {250_dec, 250_dec}, {-5_dec, -5_dec}}) {
        db.remove({PRODUC::Cod_prod(product)});
        add({PRODUC::Cod_prod(product), PRODUC::Stkmax_pro(before)});
        pfildepo(ctx, product);
        EXPECT_EQ(committedMaximum(), after) << before.toString().toStdString();
    }
    EXPECT_EQ(count("STKDEP"), 0);
}

TEST_F(NewProductRows, AProductThatIsNotThereGetsNothing)
{
    depots(2);
    pfildepo(ctx, product);
    EXPECT_EQ(count("STKDEP"), 0);
    // Even without a product, the units come back as 1 instead of the unset value passed in.
    EXPECT_EQ(pfillist(ctx, product, {}).unitsPerPrice, 1);
    EXPECT_EQ(anewprodpr(ctx, product), ListOneRow::NoProduct);
}

TEST_F(NewProductRows, ManyDepotsAreCommittedAHundredAtATime)
{
    sellingProduct();
    depots(250);
    std::vector<int> insertsAtCommit;
    int inserts = 0;
    // Notes how many inserts had run at each commit. For 250 depots the first commit follows the
    // 101st insert, the next comes a hundred later, and the last one covers the remaining 49.
    db.watch([&](const QString& statement) {
        if (statement.startsWith("INSERT"))
            ++inserts;
        else if (statement == "COMMIT")
            insertsAtCommit.push_back(inserts);
        return std::nullopt;
    });
    pfildepo(ctx, product);
    EXPECT_THAT(insertsAtCommit, ElementsAre(101, 201, 250));
}

TEST_F(NewProductRows, SaleListsButTheExcludedOneGetARowFromTheSubfamilysDefaults)
{
    sellingProduct();
    // List 2 is of type C and list 4 is the one that the preferences exclude, which leaves lists 1
    // and 3.
    lists({{1, ""}, {2, "C"}, {3, ""}, {4, ""}});
    add({PREFVE::PrefCod(preferencesRow), PREFVE::PrefLiPrID(4)});

    // The VAT code is not given and comes from the subfamily. Units of -2 are not positive and
    // become 1. The account 4.1 is given, so it beats the subfamily's 41.101.
    const PriceRowValues written = pfillist(ctx, product, {.unitsPerPrice = -2, .imputation = 4.1_dec});
    EXPECT_EQ(written.vatCode, 2);
    EXPECT_EQ(written.unitsPerPrice, 1);
    EXPECT_EQ(written.imputation, 4.1_dec);
    EXPECT_THAT(committedPriceRows(), ElementsAre("1 1 2 4.1 [N] 0 undated", "3 1 2 4.1 [N] 0 undated"));

    // Values that are set need nothing of the subfamily, which has gone meanwhile.
    db.remove({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(10)});
    EXPECT_EQ(pfillist(ctx, product, {.vatCode = 5, .unitsPerPrice = 0.5_dec, .imputation = 3}).vatCode, 5);
}

TEST_F(NewProductRows, ListOneIsGivenOnceAndOnlyToWhatSells)
{
    sellingProduct();
    EXPECT_EQ(anewprodpr(ctx, product), ListOneRow::Written);
    EXPECT_EQ(anewprodpr(ctx, product), ListOneRow::AlreadyThere);
    // A row made by anewprodpr has an empty promotion field, where pfillist writes N.
    EXPECT_THAT(committedPriceRows(), ElementsAre("1 1 2 41.101 [] 0 undated"));
    EXPECT_TRUE(op.errors.isEmpty());

    db.update({SUBFAM::VenActua("N")}, {SUBFAM::Cod_famili(1), SUBFAM::SFamCod(10)});
    db.remove({PRODPR::Cod_prod(product)});
    // A subfamily that does not sell and one that is missing give the same answer, and neither
    // leaves a row.
    EXPECT_EQ(anewprodpr(ctx, product), ListOneRow::NotSold);
    db.remove({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(10)});
    EXPECT_EQ(anewprodpr(ctx, product), ListOneRow::NotSold);
    EXPECT_EQ(count("PRODPR"), 0);
}

TEST_F(NewProductRows, ARowThatTheListsGaveFirstKeepsItsUnitsAndPromotions)
{
    sellingProduct();
    lists({{1, ""}});
    pfillist(ctx, product, {.unitsPerPrice = 6});
    // The row of list 1 exists by now. Had it been written anew, it would show units of 1 and an
    // empty promotion field instead of 6 and N.
    pnewprodpr(ctx, product);
    EXPECT_THAT(committedPriceRows(), ElementsAre("1 6 2 41.101 [N] 0 undated"));
}

TEST_F(NewProductRowsOnPostgres, ANewSellingProductGetsItsRowsExactlyOnceHoweverOftenTheyAreMade)
{
    sellingProduct();
    depots(2);
    lists({{1, ""}, {2, ""}, {3, "C"}});
    // The second run meets rows that are already there. In PostgreSQL a failed statement, such as
    // a duplicate insert, blocks the rest of its transaction until a rollback, so repeating the
    // steps is a stricter trial here.
    for (int run = 0; run < 2; ++run) {
        pfildepo(ctx, product);
        pfillist(ctx, product, {});
        pnewprodpr(ctx, product);
        pgrbprco(ctx);
    }
    EXPECT_EQ(other().all("SELECT * FROM STKDEP WHERE Cod_prod = ?", {product}).size(), 2);
    EXPECT_THAT(committedPriceRows(), ElementsAre("1 1 2 41.101 [N] 0 undated", "2 1 2 41.101 [N] 0 undated"));
    EXPECT_EQ(committedMaximum(), 100);
}

} // namespace
} // namespace telvoran
