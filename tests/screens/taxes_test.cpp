/*
 * Checks the tax code screen by entering field texts and running commands, then comparing the
 * message boxes, the state shown and the rows committed. The fixture stores codes 1 and 2 and
 * opens the screen with 0, so a test starts with it open and may open it again with another code.
 */
#include "screens/taxes/taxes_screen.h"
#include "support/forms/screen_fixture.h"
#include "tables/accounts.h"
#include "tables/products.h"
#include "tables/purchases.h"
#include "tables/taxes.h"

namespace telvoran {
namespace {

class TaxesScreen : public ScreenFixture<ErpTest> {
protected:
    TaxesScreen()
    {
        add({IVAS::Cod_iva(1), IVAS::Des_res_iv("BASICA")});
        add({IVAS::Cod_iva(2), IVAS::Des_res_iv("MINIMA")});
        open(tivas(0));
    }
};

TEST_F(TaxesScreen, CodesRunFromOneToTwenty)
{
    // 0 and 21 are refused with one message each; 20, the upper bound, is accepted and starts an
    // insertion.
    enter({"0", "21", "20"});
    EXPECT_EQ(boxes(), "El IVA debe ser mayor que cero / Campo Código IVA fuera de rango");
    EXPECT_EQ(shown(), "INS 20|[]");
}

TEST_F(TaxesScreen, AnItemNeedsItsClassAndAnImputationWithAnAccount)
{
    add({RUBROS::Cod_rubro(211010001), RUBROS::Nom_rubro("Iva ventas")});
    add({IMPUTA::Cod_imputa(0.5_dec), IMPUTA::Cod_rubro(211010001)});
    add({IMPUTA::Cod_imputa(7), IMPUTA::Cod_rubro(999999999)});
    add({IMPUTA::Cod_imputa(2110.001_dec), IMPUTA::Cod_rubro(211010001)});

    run(Confirm);
    // "xy" is no item class. Imputation 8 does not exist, 7 points at an account that is not
    // stored, and 0.5 exists with a valid account but is out of range. Only 2110.001 passes.
    enter({"xy", "iv", "8", "7", "0.5", "2110.001"});
    EXPECT_EQ(boxes(), "Campo ItemIVA fuera de rango / No existe \"Imputacion\".. / No existe \"Rubro\".. / "
                       "Campo Imputación fuera de rango");
    EXPECT_EQ(shown(), "INS IV|2110.001|IVA VENTAS|[Exento de IVA]");
    enter({"sin definir"});
    run(Exit);
    EXPECT_EQ(committed({IVAS2::ItemIVA, IVAS2::Cod_imputa, IVAS2::IvaEqDGI}), "IV|2110.001|0");
}

TEST_F(TaxesScreen, TheTotalFollowsTheRateUnlessItIsTypedOver)
{
    run(Confirm, Escape);
    // 100 is refused as a rate. The total typed over the first row is committed as 21|22, while
    // the empty text leaves the second total equal to its rate, 99.99.
    enter({"01/07/2007", "100", "21", "22", "01/01/2030", "99.99", ""});
    EXPECT_EQ(boxes(), "Campo % Tasa fuera de rango");
    run(Escape, NextField);
    EXPECT_EQ(committed({IVAHIS::IvaPct2, IVAHIS::IvaPor}), "21|22 99.99|99.99");
    EXPECT_EQ(rows(IVAHIS::IvaPor), (QStringList{"01/07/2007|21.00|21.00", "01/01/2030|99.99|99.99"}));
}

TEST_F(TaxesScreen, AnOpeningCodeIsTheOnlyOneThatTheScreenStoresUnder)
{
    open(tivas(5));
    enter({"NUEVA"});
    // The movement commands do not take the screen to the stored codes 1 and 2: it still shows 5.
    run(Escape, Escape, First, Select, Previous);
    EXPECT_EQ(shown(), "UPD 5|[NUEVA]");
    run(Confirm, Exit);
    EXPECT_EQ(committed({IVAS::Cod_iva, IVAS::Des_res_iv}), "1|BASICA 2|MINIMA 5|NUEVA");

    open(tivas(25));
    EXPECT_EQ(boxes(), "Campo Código IVA fuera de rango");
    EXPECT_EQ(shown(), "closed");
}

TEST_F(TaxesScreen, ACodeInUseIsKept)
{
    add({CDOCUL::CDocuIvaLi(1)});
    add({SUBFAM::ProdIva(1)});
    // Code 1 is in use, so the first Delete is stopped by the guard. Next moves to code 2, which
    // nothing refers to, and Delete gets as far as its question.
    run(Delete, Next, Delete);
    EXPECT_EQ(boxes(), guardMessage + " SubFamilia  / Eliminar toda la información en Ivas ?");
}

} // namespace
} // namespace telvoran
