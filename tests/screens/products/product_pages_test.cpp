/*
 * Exercises the subfamily page and the parameters page inside a small product screen that holds
 * just the fields they hang on. The fixture stores product 7 with the rows it refers to and opens
 * the screen, which loads it. The tests type values field by field and compare the message boxes
 * and the shown text, where fields are parted by bars and brackets mark the focused one.
 */
#include "platform/values/text.h"
#include "screens/products/product_pages.h"
#include "support/forms/screen_fixture.h"
#include "tables/accounts.h"
#include "tables/products.h"

namespace telvoran {
namespace {

/// A product screen of the two shared pages, and the fields that they hang on.
ScreenDefinition pagesScreen()
{
    const auto code = ScreenField(PRODUC::Cod_prod);
    const auto family = ScreenField(PRODUC::Cod_famili);
    const auto subfamily = ScreenField(PRODUC::SFamCod).rule(takeSubfamily);
    const auto subfamilyName = ScreenField(SUBFAM::SFamDesc).displayOnly();
    const auto time = ScreenField(PRODUC::ProdTR);
    const ProductPage inherited = inheritedSubfamilyPage();
    // Knows one supplier: 501 gives a name and any other number an empty text, which is how a
    // supplier without a row looks to the page.
    const ProductPage parameters = parametersPage(
        [](Context&, int supplier) { return supplier == 501 ? QString("TEXTIL ARAZÁ S.A.") : QString(); });

    using namespace layout;
    return {
        .heading = {"Producto", "TPrueba"},
        .header = {.table = PRODUC::table,
                   .afterLoad =
                       [inherited, parameters](ScreenRecord& product) {
                           // Each page brings its own hook, while the header takes a single one,
                           // so both are called here in turn.
                           inherited.afterLoad(product);
                           parameters.afterLoad(product);
                       }},
        .layout = stack({code, family, subfamily, subfamilyName, time, pages({inherited.layout, parameters.layout})}),
        .events = {{.name = "SELPROVEEDOR", .hasButton = false, .run = [](ScreenRecord&) {}}},
    };
}

class ProductPages : public ScreenFixture<ErpTest> {
protected:
    ProductPages()
    {
        add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(10), SUBFAM::SFamDesc("VESTIMENTA"), SUBFAM::ComActua("S"),
             SUBFAM::PdxActua("N"), SUBFAM::StkActua("S"), SUBFAM::LoteActua("N"), SUBFAM::PiezActua("S"),
             SUBFAM::Cod_medida(1), SUBFAM::Com_imputa(1141.001_dec), SUBFAM::ProdIva(1)});
        // Unit 2 has no row below, so choosing this subfamily fails partway through its lookups.
        add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(30), SUBFAM::SFamDesc("TEJIDOS"), SUBFAM::PdxActua("S"),
             SUBFAM::Cod_medida(2)});
        add({MEDIDA::Cod_medida(1), MEDIDA::Des_medida("UNIDAD")});
        add({EMPAQU::EmpaCod(0), EMPAQU::EmpaDes("SIN EMPAQUE")});
        add({SECCIO::Cod_seccio(0), SECCIO::Des_seccio("NINGUNA")});
        add({IMPUTA::Cod_imputa(1141.001_dec), IMPUTA::Cod_rubro(110301001)});
        // The imputations that subfamily 10 leaves unset read as 0 and are looked up like the
        // others, so 0 needs its row and its account.
        add({IMPUTA::Cod_imputa(0_dec), IMPUTA::Cod_rubro(0)});
        add({RUBROS::Cod_rubro(110301001), RUBROS::Nom_rubro("MERCADERIA DE TIENDA")});
        add({RUBROS::Cod_rubro(0), RUBROS::Nom_rubro("SIN CUENTA")});
        add({PRODUC::Cod_prod(7), PRODUC::Cod_famili(1), PRODUC::SFamCod(10), PRODUC::ProdTR(5),
             PRODUC::DSTK_PROVE(501), PRODUC::DSTK_TIPET("P"), PRODUC::DSTK_COLEC("I")});
        open(pagesScreen());
    }
};

TEST_F(ProductPages, ShowWhatAStoredProductTakesFromItsSubfamilyAndItsParameters)
{
    // Flags outside their pair, such as the blank sales flag, show as neither.
    EXPECT_EQ(shown(),
              "UPD [7]|1|10|VESTIMENTA|5|"
              "Sí|No||Sí||No|Sí|"
              "1141.001|1,1,03,01,001|MERCADERIA DE TIENDA|0.000|0|SIN CUENTA|0.000|0|SIN CUENTA|0.000|0|SIN CUENTA|"
              "1|UNIDAD|0|NINGUNA|0|SIN EMPAQUE|1|"
              "501|TEXTIL ARAZÁ S.A.|||Se emite con precio contado|||Invierno|0");
}

TEST_F(ProductPages, ASubfamilyIsRefusedAtItsFirstMissingRowAndAMadeOneHasNoReplenishmentTime)
{
    // Blank texts pass the code and the family unchanged; 30 turns the time from 5 to 0 and then
    // stops at unit 2. The new imputation 0.000 thus stands beside the account that was read for
    // subfamily 10.
    enter({"", "", "30"});
    EXPECT_EQ(boxes(), "No existe \"Medida\"..");
    // The subfamily's own values, and what was read before its unit, which is missing.
    EXPECT_THAT(shown().toStdString(), testing::StartsWith("UPD 7|1|[30]|TEJIDOS|0||Sí|||||No|0.000|1,1,03,01,001|"
                                                           "MERCADERIA DE TIENDA|"));
    EXPECT_THAT(shown().toStdString(), testing::HasSubstr("|2|UNIDAD|"));

    // No subfamily 20 is stored, so the name and flags of 30 stay beside the refused code.
    type("20");
    run(NextField);
    EXPECT_EQ(boxes(), "No existe \"SubFamilia\"..");
    EXPECT_THAT(shown().toStdString(), testing::StartsWith("UPD 7|1|[20]|TEJIDOS|0||Sí|"));

    type("10");
    run(NextField);
    EXPECT_EQ(boxes(), "");
    EXPECT_THAT(shown().toStdString(), testing::StartsWith("UPD 7|1|10|VESTIMENTA|[0]|Sí|No||Sí||No|Sí|1141.001|"));
}

TEST_F(ProductPages, ASupplierThatDoesNotExistIsTakenWithNoNameAndANegativeOneIsRefused)
{
    run(Last);
    // Four blanks pass the code, family, subfamily and time; the fifth text falls into the
    // supplier.
    enter({"", "", "", "", "-1"});
    EXPECT_EQ(boxes(), "Campo Codigo de Proveedor para ZOV fuera de rango");
    EXPECT_THAT(shown().toStdString(), testing::EndsWith("|[-1]||||Se emite con precio contado|||Invierno|0"));
    type("502");
    run(NextField);
    EXPECT_EQ(boxes(), "");
    EXPECT_THAT(shown().toStdString(), testing::EndsWith("|502||[]||Se emite con precio contado|||Invierno|0"));
}

} // namespace
} // namespace telvoran
