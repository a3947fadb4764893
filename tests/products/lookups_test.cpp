/*
 * Checks lookups that answer with a flag or a text ready to show: whether another product holds an
 * alternative code, the names of masters, suppliers and folder types, and the price text of a
 * product in a list. Each test stores rows and compares the answer, with attention to what comes
 * back when a row is missing or a field is empty.
 */
#include "platform/values/text.h"
#include "products/lookups.h"
#include "support/fixture.h"
#include "tables/attributes.h"
#include "tables/currencies.h"
#include "tables/folders.h"
#include "tables/parties.h"
#include "tables/prices.h"
#include "tables/products.h"

namespace telvoran {
namespace {

constexpr qint64 product = 100'101'002'003;

using ProductLookups = ErpTest;

TEST_F(ProductLookups, AnAlternativeCodeCountsOnlyWhenAnotherRealProductHoldsIt)
{
    add({PRODUC::Cod_prod(0), PRODUC::ProdCodAlt("ZERO")});
    add({PRODUC::Cod_prod(5), PRODUC::ProdCodAlt("SHARED")});
    add({PRODUC::Cod_prod(9), PRODUC::ProdCodAlt("SHARED")});
    add({PRODUC::Cod_prod(9'000), PRODUC::ProdCodAlt("OWN")});

    EXPECT_FALSE(pfndalte(ctx, 9'000, "NOBODY"));
    EXPECT_FALSE(pfndalte(ctx, 9'000, "OWN"));
    EXPECT_TRUE(pfndalte(ctx, 123, "OWN"));
    EXPECT_FALSE(pfndalte(ctx, 123, "ZERO"));
    // Its own row comes last, and the other one still counts.
    EXPECT_TRUE(pfndalte(ctx, 9, "SHARED"));
    // For product 5 its own row comes first, so the search must not end there with a no.
    EXPECT_TRUE(pfndalte(ctx, 5, "SHARED"));
}

TEST_F(ProductLookups, NamesOfMastersSuppliersAndFolderTypes)
{
    add({MASTER::MastCod(12), MASTER::MastDes("CAMISAS")});
    EXPECT_EQ(pgetmdes(ctx, 12, blanks(15)).trimmed(), "CAMISAS");
    // Code 0 has no row, and the text passed as the third argument comes back unchanged.
    EXPECT_EQ(pgetmdes(ctx, 0, blanks(15)), blanks(15));

    // An empty AcreRzSoc makes the lookup fall back on Nom_acreed. Where it is filled, as for
    // supplier 2, it wins and is cut to 30 characters.
    add({ACREED::Nro_acreed(1), ACREED::AcreRzSoc(""), ACREED::Nom_acreed("TEXTIL SUR")});
    add({ACREED::Nro_acreed(2), ACREED::AcreRzSoc("HILANDERIAS DEL URUGUAY SOCIEDAD ANONIMA"),
         ACREED::Nom_acreed("HILANDERIAS")});
    EXPECT_EQ(pgetacrnom(ctx, 1).trimmed(), "TEXTIL SUR");
    EXPECT_EQ(pgetacrnom(ctx, 2), "HILANDERIAS DEL URUGUAY SOCIED");
    EXPECT_EQ(pgetacrnom(ctx, 3), "");

    add({CARPTI::CarpTipo("COAC"), CARPTI::CarpTipoDe("CUENTAS")});
    EXPECT_EQ(pgetctip(ctx, "COAC").trimmed(), "CUENTAS");
    EXPECT_EQ(pgetctip(ctx, "NONE"), "");
}

TEST_F(ProductLookups, ThePriceTextShowsTheLatestDatedPriceWhateverItsDate)
{
    add({MONEDA::Cod_moneda(1), MONEDA::Simbolo_mo("$")});
    // List 8 uses currency 4, which has no row, so its price is shown with a blank symbol.
    for (const auto& [list, type] : {std::pair(1, ""), {2, "C"}, {3, ""}, {7, ""}, {8, ""}})
        add({LISTA::Cod_lista(list), LISTA::ListaTipo(type), LISTA::Cod_moneda(list == 8 ? 4 : 1)});
    for (const int list : {2, 3, 7})
        add({PRODPR::Cod_lista(list), PRODPR::Cod_prod(product)});
    const auto price = [&](int list, Date date, const Decimal& amount) {
        add({FECHAP::Cod_lista(list), FECHAP::Cod_prod(product), FECHAP::Fecha_prec(date), FECHAP::Precio_lis(amount)});
    };
    const Date today = clock.today();
    price(1, today - 30, 100);
    // Of the two dates in list 1 the later one wins though it lies in the future, so 120 is shown
    // and not 100.
    price(1, today + 30, 120);
    price(3, today, 12.3456_dec);
    price(7, today, -4);
    price(8, today, 5);

    // Five characters of symbol, then twelve of amount.
    EXPECT_EQ(pgetprc2(ctx, 1, product), "$    "
                                         "      120.00");
    // List 0 leaves the choice to the lookup, which arrives at list 3: list 2 has the product too
    // but is of type C, and list 7 comes later. Its 12.3456 is rounded to 12.35.
    EXPECT_EQ(pgetprc2(ctx, 0, product), "$    "
                                         "       12.35");
    EXPECT_EQ(pgetprc2(ctx, 7, product), "$    "
                                         "       -4.00");
    EXPECT_EQ(pgetprc2(ctx, 8, product), "     "
                                         "        5.00");
    EXPECT_EQ(pgetprc2(ctx, 9, product), "     "
                                         "        0.00");
    EXPECT_EQ(pgetprc2(ctx, 0, product + 1), "     "
                                             "        0.00");
}

} // namespace
} // namespace telvoran
