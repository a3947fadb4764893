/*
 * Inserts a product with three columns set and reads it back, then checks that a repeated key and
 * a column of another table are refused.
 */
#include "support/fixture.h"
#include "tables/prices.h"
#include "tables/products.h"

namespace telvoran {
namespace {

using ProductInsert = ErpTest;

TEST_F(ProductInsert, WritesWhatItsWriterSetsAndNoNullAnywhereElse)
{
    ASSERT_TRUE(insertProduct(
        db, 100101002003, {PRODUC::Des_prod("CAMISA"), PRODUC::DSTK_CANT_(12), PRODUC::ProdComent("Sin planchar")}));
    db.commit();

    const Row row = db.find({PRODUC::Cod_prod(100101002003)});
    EXPECT_EQ(row[PRODUC::Des_prod].trimmed(), "CAMISA");
    EXPECT_EQ(row[PRODUC::DSTK_CANT_], 12);
    EXPECT_EQ(row[PRODUC::ProdComent], "Sin planchar");
    EXPECT_TRUE(row[PRODUC::ProdUCOMFe].isEmpty());
    // Walks the whole table definition, so a column added to it later is checked for NULL too.
    for (const ColumnInfo& column : PRODUC::table.columns)
        EXPECT_EQ(count(QString("PRODUC WHERE %1 IS NULL").arg(column.name)), 0) << column.name;

    EXPECT_EQ(insertProduct(db, 100101002003, {}).status, DataStatus::Duplicate);
    EXPECT_THROW(insertProduct(db, 7, {PRODPR::Cod_lista(1)}), std::logic_error);
    // Still one row: neither refused insert left anything behind.
    EXPECT_EQ(count("PRODUC"), 1);
}

} // namespace
} // namespace telvoran
