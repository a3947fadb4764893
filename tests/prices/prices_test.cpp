/*
 * Checks price lookup, the price in force, guarantees, rounding, sale values and stock counts
 * against rows written into a database. The fixture seeds one product with its subfamily and a
 * dollar rate; the tests add further rows, call the routine under test through ctx and compare
 * exact decimals. What must have been committed is read back over a second connection, other().
 * The expected values depend on a today of 10 March 2026: a price dated that day is in force, one
 * dated the 11th is not.
 */
#include "prices/current_price.h"
#include "prices/lookup.h"
#include "prices/missing_price_dialog.h"
#include "prices/price_list.h"
#include "prices/product_stock.h"
#include "prices/rounding.h"
#include "prices/sale_value.h"
#include "support/fixture.h"
#include "tables/currencies.h"
#include "tables/folders.h"
#include "tables/preferences.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/stock.h"
#include "tables/taxes.h"

namespace telvoran {
namespace {

using testing::ElementsAre;

// Too large for 32 bits, so a code narrowed to int on the way would no longer match its rows.
constexpr qint64 product = 123'456'789'012'345;

// The day comes first and the year is fixed, so on(1, 3) is 1 March 2026.
Date on(int day, int month)
{
    return {2026, month, day};
}

// Takes the user's place: it gives the preset answer to every question and keeps the questions, so
// a test can also prove that nothing was asked.
class AnsweringDialog final : public MissingPriceDialog {
public:
    UnitPrice ask(Context&, const MissingPrice& missing) override
    {
        asked.push_back(missing);
        return answer;
    }

    UnitPrice answer;
    std::vector<MissingPrice> asked;
};

class PricesTest : public ErpTest {
protected:
    PricesTest()
    {
        add({PRODUC::Cod_prod(product), PRODUC::Cod_famili(3), PRODUC::SFamCod(4), PRODUC::UCOMCant(6),
             PRODUC::Ucomn_prod(80), PRODUC::Ucodo_prod(2), PRODUC::ProdUCOMFe(on(2, 1))});
        add({SUBFAM::Cod_famili(3), SUBFAM::SFamCod(4), SUBFAM::Ven_Imputa(4101.5_dec), SUBFAM::ProdIva(2)});
        add({MONEDA::Cod_moneda(dollarCurrency)});
        // The only rate, so a conversion works on 15 May and not on the day after.
        add({COTIZA::Cod_moneda(dollarCurrency), COTIZA::Fecha_coti(on(15, 5)), COTIZA::Imp_cotiz(40)});
    }

    void list(int code, int currency, int associated = 0, const char* type = " ")
    {
        add({LISTA::Cod_lista(code), LISTA::Cod_moneda(currency), LISTA::CodListAso(associated),
             LISTA::ListaTipo(type)});
    }

    // The list price is divided by units, and 0 counts as 1. Precio_vig starts at 7, an amount no
    // dated price here uses, so a 7 read back later shows that the price in force was left alone.
    void listed(int code, const Decimal& units, int vatCode = 0)
    {
        add({PRODPR::Cod_lista(code), PRODPR::Cod_prod(product), PRODPR::Upre_venta(units), PRODPR::Pcod_iva(vatCode),
             PRODPR::Precio_vig(7)});
    }

    void price(int code, Date from, const Decimal& amount, Date guaranteedUntil = {})
    {
        add({FECHAP::Cod_lista(code), FECHAP::Cod_prod(product), FECHAP::Fecha_prec(from), FECHAP::Precio_lis(amount),
             FECHAP::VigHFMai(guaranteedUntil)});
    }

    Row committedListing(int code) { return other().find({PRODPR::Cod_lista(code), PRODPR::Cod_prod(product)}); }

    // Gives one text per dated price, oldest first, such as "01/03/26 100 until 31/03/26". The
    // query goes by list alone, which is enough with a single product.
    QStringList committedPrices(int code)
    {
        QStringList prices;
        for (const Row& row : other().all("SELECT * FROM FECHAP WHERE Cod_lista = ? ORDER BY Fecha_prec", {code})) {
            const Date until = row[FECHAP::VigHFMai];
            prices << row[FECHAP::Fecha_prec].toText() + ' ' + row[FECHAP::Precio_lis].toString()
                          + (until.isEmpty() ? "" : " until " + until.toText());
        }
        return prices;
    }
};

TEST_F(PricesTest, ALookupTakesTheNewestPriceOfTheListOrElseOfItsAssociatedOne)
{
    list(1, 1, 2), listed(1, 12), price(1, on(1, 3), 120), price(1, on(1, 6), 150), price(1, on(1, 9), 0);
    list(2, 1), listed(2, 0), price(2, on(1, 1), 50);
    list(3, 1, 4, "C"), listed(3, 1), price(3, on(1, 1), 999);
    list(4, 2), listed(4, 1), price(4, on(1, 1), 10);
    list(5, 1, 6), list(6, 1, 2);
    list(0, 0), listed(0, 1), price(0, on(1, 1), 100);

    // List 1 sells by 12, so 120 becomes 10 and 150 becomes 12.5. List 3 is a purchase list: its
    // own 999 is passed over for list 4, whose 10 dollars make 400 at the rate of 40. List 5 falls
    // back to list 6 and stops there, though 6 points on to 2. The credit note takes the price of
    // 15 May, 10 pesos or 0.25 dollars, while the invoice ignores that second date.
    const std::vector<std::tuple<const char*, PriceRequest, Decimal>> cases{
        {"per unit", {1, product, 1, on(15, 5)}, 10},
        {"from its own day on", {1, product, 1, on(1, 6)}, 12.5_dec},
        {"before the first price", {1, product, 1, on(28, 2)}, 50},
        {"a price of 0 hides older ones", {1, product, 1, on(1, 9)}, 50},
        {"a purchase list, then dollars", {3, product, 1, on(15, 5)}, 400},
        {"yesterday's rate will not do", {3, product, 1, on(16, 5)}, 0},
        {"one fallback only", {5, product, 1, on(15, 5)}, 0},
        {"no associated list is list 0", {9, product, 1, on(15, 5)}, 100},
        {"no currency is pesos", {0, product, 2, on(15, 5)}, 2.5_dec},
        {"a credit note", {1, product, 2, on(1, 7), "NCDO", on(15, 5)}, 0.25_dec},
        {"one that affects nothing", {1, product, 1, on(1, 7), "NCDO"}, 12.5_dec},
        {"an invoice", {1, product, 1, on(1, 7), "FCDO", on(15, 5)}, 12.5_dec},
        {"a rebate", {.list = 2, .product = product, .currency = 1, .date = on(1, 7), .surcharge = -10}, 45},
    };
    for (const auto& [name, request, expected] : cases)
        EXPECT_EQ(pgetpriz(ctx, request), expected) << name;
}

TEST_F(PricesTest, AMissingPriceIsAskedForAndTheAnswerConverted)
{
    AnsweringDialog dialog;
    ctx.missingPriceDialog = &dialog;
    list(1, 1), list(2, 1, 3), list(3, 1), listed(3, 1);

    // The question is put for 15 May, the second date of the credit note, and the answer is
    // converted before the surcharge: 10 dollars at 40 make 400, plus 10 percent 440.
    dialog.answer = {10, dollarCurrency};
    EXPECT_EQ(pgetpriz(ctx, {1, product, 1, on(1, 7), "NC", on(15, 5), 10}), 440);
    // An answer in notInListCurrency is taken as it stands, without conversion.
    dialog.answer = {100, notInListCurrency};
    EXPECT_EQ(pgetpriz(ctx, {2, product, 1, on(15, 5)}), 100);
    // Neither of these may reach the dialog: a NO document and a product without a PRODUC row give
    // 0 unasked.
    EXPECT_EQ(pgetpriz(ctx, {1, product, 1, on(15, 5), "NO"}), 0);
    EXPECT_EQ(pgetpriz(ctx, {1, product + 1, 1, on(15, 5)}), 0);

    // The fourth field tells the two causes apart: list 1 does not hold the product, while list 2
    // falls back on list 3, which holds it without a dated price.
    EXPECT_THAT(dialog.asked, ElementsAre(testing::FieldsAre(1, product, on(15, 5), notInListCurrency, 1),
                                          testing::FieldsAre(2, product, on(15, 5), unpricedCurrency, 1)));
}

TEST_F(PricesTest, TheSaleValueUsesTodaysPriceAndTodaysVat)
{
    // Prices and VAT rates both straddle today: 1199.88 / 12 = 99.99, and 22 percent on top gives
    // 121.9878, rounded to 121.99. The 5000 and the 25 percent start tomorrow and must not count.
    listed(baseSaleList, 12, 1), price(baseSaleList, on(9, 3), 1199.88_dec), price(baseSaleList, on(11, 3), 5000);
    add({IVAHIS::Cod_iva(1), IVAHIS::IvaFchVig(on(1, 1)), IVAHIS::IvaPor(22)});
    add({IVAHIS::Cod_iva(1), IVAHIS::IvaFchVig(on(11, 3)), IVAHIS::IvaPor(25)});

    // A negative promotion is ignored rather than added to the price, and with no term on file the
    // financed price equals the cash price.
    SaleValue value = pvalorvta(ctx, product, -5);
    EXPECT_EQ(value.unitPrice, 99.99_dec);
    EXPECT_EQ(value.cashPrice, 121.99_dec);
    EXPECT_EQ(value.financedPrice, 121.99_dec);
    EXPECT_EQ(value.instalment, 0);
    EXPECT_EQ(pvalorvta(ctx, product, 0, {.instalments = 2}).instalment, 60.995_dec);

    // Of the two terms the one marked S must win, which gives 6 instalments and not 12.
    for (const auto& [term, suggested] : {std::pair{6, "S"}, {12, "N"}}) {
        add({PERFIL::PlazCod(term), PERFIL::MPagCuot(term)});
        add({POLITE::PoliCod(1), POLITE::PoliMoneda(1), POLITE::Cod_famili(3), POLITE::SFamCod(4),
             POLITE::PlazCod(term), POLITE::PlazSug(suggested), POLITE::PlazRecF(20), POLITE::SFamCPct(5)});
    }
    // 121.99 less 10 percent is 109.791. The term's 20 percent and then the further 5 percent
    // compound to 138.33666, and a sixth of that is 23.05611. Nothing is rounded after the cash
    // price.
    value = pvalorvta(ctx, product, 10);
    EXPECT_EQ(value.afterPromotion, 109.791_dec);
    EXPECT_EQ(value.financedPrice, 138.33666_dec);
    EXPECT_EQ(value.instalment, 23.05611_dec);
}

TEST_F(PricesTest, ThePriceInForceFollowsTheDatedPrices)
{
    listed(1, 0);
    pfixpriz(ctx, 1, product);
    EXPECT_EQ(committedListing(1)[PRODPR::Upre_venta], 0) << "without dated prices nothing is written";

    // Both prices lie ahead, so the price in force stays at 7 without a date. The listing is
    // completed all the same: units of 0 become 1, and the VAT code and 4101.5 come from the
    // product's subfamily.
    price(1, on(1, 6), 12), price(1, on(1, 9), 14);
    pfixpriz(ctx, 1, product);
    Row row = committedListing(1);
    EXPECT_EQ(row[PRODPR::Upre_venta], 1);
    EXPECT_EQ(row[PRODPR::Lista_impu], 4101.5_dec);
    EXPECT_EQ(row[PRODPR::Pcod_iva], 2);
    EXPECT_EQ(row[PRODPR::Precio_vig], 7);
    EXPECT_EQ(row[PRODPR::VigFecha], Date());

    // This listing has its own units and VAT code, which must survive. Today's 10 wins over the
    // older 9, and VigFecha gets the nearest coming price date, 1 June rather than 1 September.
    listed(2, 6, 1), price(2, on(1, 1), 9), price(2, on(10, 3), 10), price(2, on(1, 6), 12), price(2, on(1, 9), 14);
    pfixpriz(ctx, 2, product);
    row = committedListing(2);
    EXPECT_EQ(row[PRODPR::Upre_venta], 6);
    EXPECT_EQ(row[PRODPR::Pcod_iva], 1);
    EXPECT_EQ(row[PRODPR::Precio_vig], 10);
    EXPECT_EQ(row[PRODPR::VigFecha], on(1, 6));
}

TEST_F(PricesTest, NoInterruptedStatementPutsAWrongPriceInForce)
{
    listed(1, 6, 1), price(1, on(1, 1), 9), price(1, on(10, 3), 10), price(1, on(1, 6), 12);
    // Each round fails one statement later than the last. Once failAt exceeds the number of
    // statements issued, nothing fails and the loop ends after that complete run. The initial 1
    // only lets the first round in.
    for (int failAt = 1, statements = 1; statements >= failAt; ++failAt) {
        statements = 0;
        db.watch([&](const QString&) {
            return ++statements == failAt ? std::optional(DriverError{"HYT00", 0, "timed out"}) : std::nullopt;
        });
        pfixpriz(ctx, 1, product);
        // The watcher refers to the loop's variables, so it has to be gone before they are.
        db.watch({});

        const Row row = committedListing(1);
        // Price and next date must change together: the old 7 without a date or the new 10 with 1
        // June, not a mix.
        EXPECT_THAT(std::pair(row[PRODPR::Precio_vig], row[PRODPR::VigFecha]),
                    testing::AnyOf(testing::Pair(7, Date()), testing::Pair(10, on(1, 6))))
            << failAt;
        EXPECT_EQ(row[PRODPR::Upre_venta], 6) << failAt;
    }
}

TEST_F(PricesTest, AGuaranteePutsOffThePricesOfOtherListsButNotItself)
{
    add({PREFCO::CPrefCod(preferencesRow), PREFCO::CPrefListM(9)});
    listed(9, 1), price(9, on(1, 3), 100, on(31, 3));
    listed(1, 1), price(1, on(5, 3), 120);
    listed(2, 1), price(2, on(5, 3), 130), price(2, on(1, 4), 1, on(2, 4));
    listed(3, 1), price(3, on(5, 3), 140);

    // Until the FOLDER row below exists, list 9's guarantee binds nobody, so the 140 of 5 March
    // comes into force.
    pfixpriz(ctx, 3, product);
    EXPECT_EQ(committedListing(3)[PRODPR::Precio_vig], 140) << "only one firm has guarantees";

    add({FOLDER::CarpTipo("KWY"), FOLDER::CarpNro(1)});
    for (const int code : {1, 2, 9})
        pfixpriz(ctx, code, product);
    // The guarantee runs through 31 March, so the price of 5 March moves to 1 April. Being in the
    // future now, it leaves the 7 in place.
    EXPECT_THAT(committedPrices(1), ElementsAre("01/04/26 120"));
    EXPECT_EQ(committedListing(1)[PRODPR::Precio_vig], 7);
    // List 2 already has a price on 1 April: the postponed 130 replaces its amount of 1, but the
    // row keeps its own guarantee.
    EXPECT_THAT(committedPrices(2), ElementsAre("01/04/26 130 until 02/04/26"));
    EXPECT_THAT(committedPrices(9), ElementsAre("01/03/26 100 until 31/03/26"));
    EXPECT_EQ(committedListing(9)[PRODPR::Precio_vig], 100);

    // The last guaranteed day is still blocked.
    EXPECT_EQ(pprecbloq(ctx, product, on(31, 3)), on(31, 3));
    EXPECT_EQ(pprecbloq(ctx, product, on(1, 4)), std::nullopt);
    // A newer price without a guarantee ends the older one early, although that ran until 31
    // March.
    price(9, on(20, 3), 110);
    EXPECT_EQ(pprecbloq(ctx, product, on(25, 3)), std::nullopt);
}

TEST_F(PricesTest, ListPricesAreRoundedByTheirCurrencysStep)
{
    // Some cases come out only if the amount is rounded twice: 12.3245 by 0.05 first becomes
    // 12.325, which is 246.5 steps and goes up to 12.35, while directly it would be 246.49 steps
    // and 12.30. Halves go away from zero, the sign of the step does not matter, and a step of 0
    // means two decimals. Not every step yields its multiples: 0.15 takes 1.26 to 1.3, and 2 takes
    // 1.23456 to 1.2346.
    const std::vector<std::array<Decimal, 3>> cases{
        // step, amount, rounded
        {0, 12.345_dec, 12.35_dec},
        {0, -12.345_dec, -12.35_dec},
        {0.05_dec, 12.3244_dec, 12.3_dec},
        {0.05_dec, 12.3245_dec, 12.35_dec},
        {-0.05_dec, 12.3749_dec, 12.4_dec},
        {0.5_dec, 7.2449_dec, 7},
        {5, 12.44_dec, 10},
        {5, -17.49_dec, -20},
        {50, 174.4_dec, 150},
        {50, 174.5_dec, 200},
        {10, 123.45_dec, 120},
        {0.25_dec, 1.2345_dec, 1.25_dec},
        {0.15_dec, 1.26_dec, 1.3_dec},
        {2, 1.23456_dec, 1.2346_dec},
        {0.005_dec, 1.2374_dec, 1.235_dec},
        {100, 1250, 1300},
    };
    for (const auto& [step, amount, expected] : cases) {
        db.update({MONEDA::ListaPreRe(step)}, {MONEDA::Cod_moneda(dollarCurrency)});
        EXPECT_EQ(proundlp(ctx, amount, dollarCurrency), expected) << amount << " by " << step;
    }
    // A currency without a MONEDA row gives 0, not the unrounded amount.
    EXPECT_EQ(proundlp(ctx, 12, 0), 0);
}

TEST_F(PricesTest, StockIsTheClosingsCountAndTheMovementsSince)
{
    const Date closing = on(31, 1);
    // The allDepots row is the starting point; the 700 of depot 1 would stand out if it were
    // picked or added.
    for (const auto& [depot, quantity] : {std::pair{allDepots, 10}, {1, 700}}) {
        add({INVFIS::Cod_prod(product), INVFIS::Cod_deposi(depot), INVFIS::InvFFch(closing), INVFIS::InvFCant(quantity),
             INVFIS::InvFBlts(2)});
    }
    // Movements count from the day after the closing up to and including the day asked for, in
    // whichever depot: 10 + 5.5 - 3 = 12.5, and 2 + 1 + 1 = 4 for the second figure. Those of 31
    // January and 11 March stay out.
    for (const auto& [depot, date, quantity] : std::vector<std::tuple<int, Date, Decimal>>{
             {1, closing, 4}, {1, on(1, 2), 5.5_dec}, {2, on(10, 3), -3}, {1, on(11, 3), 1}}) {
        add({STKMOV::Cod_prod(product), STKMOV::Cod_deposi(depot), STKMOV::StkMFech(date), STKMOV::StkMLogCan(quantity),
             STKMOV::StkMBltCan(1)});
    }

    using testing::FieldsAre;
    EXPECT_THAT(pstkprodg(ctx, on(10, 3), closing, product), FieldsAre(12.5_dec, 4, on(2, 1), 6, 80, 2));
    // Skipping the count still returns the product's own fields, whereas an empty closing date
    // clears them too.
    EXPECT_THAT(pstkprodg(ctx, on(10, 3), closing, product, StockCount::Skipped), FieldsAre(0, 0, on(2, 1), 6, 80, 2));
    EXPECT_THAT(pstkprodg(ctx, on(10, 3), Date(), product), FieldsAre(0, 0, Date(), 0, 0, 0));
}

TEST(PriceListTest, APurchaseListsCodeNamesItsSupplier)
{
    // The supplier number is what remains after taking off 100000 or 200000; codes outside those
    // two ranges name no supplier.
    EXPECT_EQ(supplierOfPurchaseList(100'245), 245);
    EXPECT_EQ(supplierOfPurchaseList(200'245), 245);
    EXPECT_EQ(supplierOfPurchaseList(300'245), std::nullopt);
    EXPECT_EQ(supplierOfPurchaseList(99'999), std::nullopt);
}

} // namespace
} // namespace telvoran
