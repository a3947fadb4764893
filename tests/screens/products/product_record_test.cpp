/*
 * Checks how a product is saved after its row lock has been lost, and which codes are accepted.
 * The fixture loads product 7, leaves a typed description pending and commits, so that the tests
 * can let a second connection change, hold or delete the row before the screen writes. The last
 * test calls the code check directly, without a screen.
 */
#include "screens/products/product_record.h"
#include "support/forms/screen_fixture.h"
#include "tables/products.h"

namespace telvoran {
namespace {

// Must name the same columns as the unshown fields below: they are read again at the relock, so
// the write carries the stored costs instead of those first loaded.
const Columns unseenCosts{PRODUC::Cosmn_prod, PRODUC::Ucodo_prod};

/// The smallest product screen: a code, a description and the costs that it never shows.
ScreenDefinition productScreen()
{
    return {
        .heading = {"Producto", "TPrueba"},
        .header = {.table = PRODUC::table,
                   .unshown = {ScreenField(PRODUC::Cosmn_prod).carried(), ScreenField(PRODUC::Ucodo_prod).carried()},
                   .beforeWrite = [](ScreenRecord& product) { return relockForUpdate(product, unseenCosts); }},
        .layout = layout::stack({ScreenField(PRODUC::Cod_prod), ScreenField(PRODUC::Des_prod).capitals()}),
    };
}

template <typename Erp>
class ProductRecord : public ScreenFixture<Erp> {
protected:
    ProductRecord()
    {
        // Without a server the tests on PostgreSQL are skipped, and nothing is set up for them.
        if (!this->db.isConnected())
            return;
        this->add({PRODUC::Cod_prod(7), PRODUC::Des_prod("TORNILLO"), PRODUC::Cosmn_prod(10_dec)});
        this->open(productScreen());
        this->enter({"7"});
        // The field is not left after typing, so the command that saves has to take the text in.
        this->type("tuerca");
        // What the weight replication or the models screen does: it commits, and the lock is gone.
        this->db.commit();
    }

    QString stored() { return this->committed({PRODUC::Cod_prod, PRODUC::Des_prod, PRODUC::Cosmn_prod}); }
};

using ProductRecordOnPostgres = ProductRecord<PostgresTest>;
using ProductRecordOnSqlite = ProductRecord<ErpTest>;

TEST_F(ProductRecordOnPostgres, AnUpdateKeepsTheCostsThatAnotherProgramStoredMeanwhile)
{
    ASSERT_TRUE(other().update({PRODUC::Cosmn_prod(25_dec)}, {PRODUC::Cod_prod(7)}));
    other().commit();

    run(NextField);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(shown(), "UPD [7]|TUERCA|25.0000|0.0000");
    EXPECT_EQ(stored(), "7|TUERCA|25");
}

TEST_F(ProductRecordOnPostgres, ARowThatAnotherProgramHoldsRefusesTheUpdateAndKeepsTheEdits)
{
    ASSERT_TRUE(other().findForUpdate({PRODUC::Cod_prod(7)}));

    // The holder runs in this same test and cannot commit until this call returns, so the relock
    // has to give up rather than wait.
    run(Confirm);
    EXPECT_EQ(boxes(), "Registro reservado por otro");
    EXPECT_EQ(shown(), "UPD 7|[TUERCA]|10.0000|0.0000");
    other().commit();

    run(Confirm);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(stored(), "7|TUERCA|10");
}

TEST_F(ProductRecordOnSqlite, AProductDeletedMeanwhileIsNotSaved)
{
    ASSERT_TRUE(other().remove({PRODUC::Cod_prod(7)}));
    other().commit();

    run(Confirm);
    EXPECT_EQ(boxes(), "No existe \"Producto\"..");
    // An empty result shows that the update did not bring the deleted row back.
    EXPECT_EQ(stored(), "");
}

TEST(ProductCode, AStoredProductTakesAnyCodeFromZeroAndANewOneMustPassTheRules)
{
    const std::vector<NewCodeRule> rules{
        {[](qint64 code, bool isBriv) { return code <= 1000000 && !isBriv; }, "menor"},
        {[](qint64 code, bool) { return code > 9999999999000; }, "color"},
    };
    using enum RecordMode;
    // The range check comes before the rules, so -1 is refused in both modes. On an insert,
    // 1000000 without the flag gives "menor" and 1000001 passes; 9999999999001 gives "color" but
    // passes as an update.
    const std::vector<std::tuple<qint64, RecordMode, bool, QString>> cases{
        {-1, Update, false, "Campo Producto fuera de rango"},
        {-1, Insert, true, "Campo Producto fuera de rango"},
        {0, Update, false, ""},
        {500, Update, false, ""},
        {1000000, Insert, false, "menor"},
        {1000001, Insert, false, ""},
        {0, Insert, true, ""},
        {9999999999000, Insert, false, ""},
        {9999999999001, Insert, true, "color"},
        {9999999999001, Update, false, ""},
    };
    for (const auto& [code, mode, isBriv, refusal] : cases)
        EXPECT_EQ(productCodeRefusal(code, mode, rules, isBriv).value_or(""), refusal) << code;
}

} // namespace
} // namespace telvoran
