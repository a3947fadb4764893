#include "screens/families/family_procedures.h"
#include "support/fixture.h"
#include "tables/products.h"

namespace telvoran {
namespace {

using FamilyProceduresTest = ErpTest;

TEST_F(FamilyProceduresTest, AProductsDescriptionIsBlankWhenThereIsNoSuchProduct)
{
    add({PRODUC::Cod_prod(100101002003), PRODUC::Des_prod("CAMISA DE ALGODON")});

    EXPECT_EQ(pgetdepr(ctx, 100101002003).trimmed(), "CAMISA DE ALGODON");
    EXPECT_EQ(pgetdepr(ctx, 100101002004).trimmed(), "");
}

} // namespace
} // namespace telvoran
