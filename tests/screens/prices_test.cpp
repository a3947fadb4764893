/*
 * Checks how a price list keeps its products and their dated prices, and what a caller gets back
 * from it. WithPrices seeds one list over whichever fixture it is given: the first suite runs
 * commands on the price list screen, the second works the price windows and the lookup by keys.
 * The screen takes a list, a product, a date, a currency and a price, and answers through the last
 * two. Since it can show another product than the one the caller fixed, the tests compare the
 * answer, the grid and the committed rows separately.
 */
#include "library/controls/application.h"
#include "panels/missing_price.h"
#include "panels/panels.h"
#include "prices/lookup.h"
#include "screens/prices/price_list_screen.h"
#include "screens/screens.h"
#include "support/forms/screen_fixture.h"
#include "support/widgets/form_fixture.h"
#include "tables/accounts.h"
#include "tables/currencies.h"
#include "tables/folders.h"
#include "tables/parties.h"
#include "tables/preferences.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/recipes.h"
#include "tables/taxes.h"

namespace telvoran {
namespace {

const Date saleDay(2026, 3, 5);

/// List 3, in dollars, has the cap at 10 since January and at 12 from June, and does not have the shirt.
template <typename Fixture>
class WithPrices : public Fixture {
protected:
    static constexpr qint64 cap = 1'000'001;
    static constexpr qint64 shirt = 2'000'002;

    void SetUp() override
    {
        Fixture::SetUp();
        if (this->IsSkipped())
            return;
        // The cap alone is in the list, while the shirt exists just as a product; a test that
        // fixes the shirt therefore starts by adding it to the list.
        for (const ColumnValues& row : std::vector<ColumnValues>{
                 {MONEDA::Cod_moneda(2), MONEDA::Nom_moneda("Dólares"), MONEDA::Simbolo_mo("U$S")},
                 {IMESI::Cod_imesi(0)},
                 {IVAS::Cod_iva(1), IVAS::Des_res_iv("BASICO")},
                 {IVAHIS::Cod_iva(1), IVAHIS::IvaFchVig(Date(2020, 1, 1)), IVAHIS::IvaPor(22)},
                 {IVAHIS::Cod_iva(1), IVAHIS::IvaFchVig(saleDay + 1), IVAHIS::IvaPor(25)},
                 {RUBROS::Cod_rubro(411'010'001), RUBROS::Nom_rubro("VENTAS")},
                 {IMPUTA::Cod_imputa(4111), IMPUTA::Cod_rubro(411'010'001)},
                 {PRODUC::Cod_prod(cap), PRODUC::Des_prod("Gorra")},
                 {PRODUC::Cod_prod(shirt), PRODUC::Des_prod("Camisa")},
                 {LISTA::Cod_lista(3), LISTA::Des_lista("MAYOR"), LISTA::Cod_moneda(2)},
                 {PRODPR::Cod_lista(3), PRODPR::Cod_prod(cap), PRODPR::Pcod_iva(1), PRODPR::Lista_impu(4111),
                  PRODPR::Upre_venta(1), PRODPR::CodCaPro(7)}})
            this->add(row);
        addPrice(3, Date(2026, 1, 1), 10);
        addPrice(3, Date(2026, 6, 1), 12);
    }

    // The date of guarantee is left null unless a test passes one.
    void addPrice(int list, Date since, const Decimal& price, Date guaranteedUntil = {})
    {
        this->add({FECHAP::Cod_lista(list), FECHAP::Cod_prod(cap), FECHAP::Fecha_prec(since), FECHAP::Precio_lis(price),
                   FECHAP::VigHFMai(guaranteedUntil)});
    }
};

class PriceListScreen : public WithPrices<ScreenFixture<ErpTest>> {
protected:
    void openOn(int list, qint64 product)
    {
        // Currency -1 is no real answer, so a test can tell whether the screen has filled it in.
        // The sale day is the caller's date.
        arguments = {Decimal(list), Decimal(product), saleDay, Decimal(-1), Decimal(0)};
        open(tnewpri(arguments));
    }

    /// The currency and the price.
    [[nodiscard]] QString handedBack() const { return toText(arguments[3]) + u' ' + toText(arguments[4]); }
    QString storedPrices() { return committed({FECHAP::Cod_lista, FECHAP::Fecha_prec, FECHAP::Precio_lis}); }

    Arguments arguments;
};

TEST_F(PriceListScreen, ANewListGetsItsProductAndANetPriceAtTheCallersDate)
{
    openOn(8, shirt);
    EXPECT_EQ(shown(), "INS 8|0||[]");
    // The list's name, the imputation, the VAT, a price unit of 3 and an empty entry that leaves
    // promotions at N.
    enter({"costos", "4111", "1", "3", ""});
    EXPECT_EQ(shown(), "INS [05/03/2026]|0.0000");
    // The typed date gives way to the caller's, 5 March. The minus sign marks an amount that
    // includes VAT: 100 / 1.22 = 81.9672 is stored.
    enter({"20/07/2026", "-100"});

    EXPECT_EQ(rows(FECHAP::Precio_lis), QStringList{"05/03/2026|81.9672"});
    // The answer is the price of one unit: 81.9672 / 3 = 27.3224. The currency is still untouched.
    EXPECT_EQ(handedBack(), "-1 27.3224");
    EXPECT_THAT(storedPrices().toStdString(), testing::EndsWith(" 8|05/03/26|81.9672"));
    EXPECT_EQ(committed({LISTA::Cod_lista, LISTA::Des_lista, LISTA::Cod_moneda}), "3|MAYOR|2 8|COSTOS|0");
    EXPECT_EQ(committed({PRODPR::Cod_lista, PRODPR::Upre_imesi, PRODPR::PromAble, PRODPR::Precio_vig}),
              "3|0||0 8|1|N|81.9672");

    // A date that is already listed leads to its row, so this changes the price to 90 instead of
    // adding another one.
    enter({"05/03/2026", "90"});
    EXPECT_EQ(rows(FECHAP::Precio_lis), QStringList{"05/03/2026|90.0000"});
    // A new row takes the caller's date whatever is typed, and that date already has a price,
    // hence the refusal as a duplicate.
    enter({"21/07/2026", "95"});
    EXPECT_EQ(boxes(), "Ya existe el registro");
    run(Escape, Escape, Escape);
    EXPECT_EQ(shown(), "closed");
    EXPECT_EQ(handedBack(), "0 27.3224") << "only an insert gives the price";
}

TEST_F(PriceListScreen, OpenedWithoutADateItStoresTheOneTyped)
{
    // The null date stands for no date from the caller; the one typed is then kept, as the row of
    // 20/07/26 shows.
    arguments = {Decimal(3), Decimal(cap), Date(), Decimal(0), Decimal(0)};
    open(tnewpri(arguments));
    run(Confirm, Confirm);
    enter({"20/07/2026", "14"});
    EXPECT_EQ(storedPrices(), "3|01/01/26|10 3|01/06/26|12 3|20/07/26|14");
}

TEST_F(PriceListScreen, TheFixedProductIsTheOneWrittenWhateverWasOnShow)
{
    openOn(3, shirt);
    EXPECT_EQ(shown(), "UPD 3|2|U$S|[MAYOR]");
    EXPECT_EQ(handedBack(), "2 0");
    // Jumping to the price has to pass the product's fields first, and the check stops at the
    // imputation, which is still missing for the shirt.
    screen->focus(FECHAP::Precio_lis);
    EXPECT_EQ(boxes(), "No existe \"ListaImpu\"..");
    enter({"4111", "1", "1", "s", "", "7"});
    // The cap keeps its empty promotions and its zero: the entries went to the shirt, the product
    // fixed by the caller.
    EXPECT_EQ(committed({PRODPR::Cod_prod, PRODPR::PromAble, PRODPR::Precio_vig}), "1000001||0 2000002|S|7");

    openOn(3, 99);
    run(Confirm);
    EXPECT_EQ(boxes(), "No existe \"Producto\"..");
    EXPECT_EQ(shown(), "UPD 3|2|U$S|[MAYOR]");
}

TEST_F(PriceListScreen, NavigationRereadsTheListAndShowsOtherProductsWithoutEverWritingThem)
{
    add({PRODPR::Cod_lista(3), PRODPR::Cod_prod(shirt), PRODPR::Pcod_iva(1), PRODPR::Lista_impu(4111),
         PRODPR::Upre_venta(2)});
    openOn(3, shirt);
    // Changes the list behind the open screen; the navigation that follows has to show the new
    // name, not the one read on opening.
    db.update({LISTA::Des_lista("MENOR")}, {LISTA::Cod_lista(3)});
    run(Last);
    EXPECT_EQ(shown(), "UPD 3|2|U$S|[MENOR]");

    run(Confirm, First);
    EXPECT_EQ(rows(FECHAP::Precio_lis).size(), 2) << "the cap's";
    // This change falls on the cap, which is only on show. Confirming it asks whether to discard
    // it, and without a queued answer the screen stays on the product.
    type("5");
    run(Confirm);
    EXPECT_EQ(boxes(), discardQuestion);
    EXPECT_EQ(screen->currentGrid(), nullptr);

    op.answers = {Answer::Yes};
    run(Confirm);
    // After the Yes the fixed shirt is back. Its price unit is 2, so the 8 is handed back as 4,
    // and the cap's price in force remains 0.
    enter({"", "8"});
    EXPECT_EQ(handedBack(), "2 4");
    EXPECT_EQ(committed({PRODPR::Cod_prod, PRODPR::Lista_impu, PRODPR::Precio_vig}), "1000001|4111|0 2000002|4111|8");
}

TEST_F(PriceListScreen, EachFieldOfTheProductRefusesWithItsOwnWords)
{
    // These rows exist so far as the search goes: product -5, imputation 0 and VAT 31 are found
    // and then fail on the range. Imputation 5 names an account that does not exist and is refused
    // like a missing one.
    add({PRODUC::Cod_prod(-5)});
    add({IMPUTA::Cod_imputa(0), IMPUTA::Cod_rubro(411'010'001)});
    add({IMPUTA::Cod_imputa(5), IMPUTA::Cod_rubro(5)});
    add({IVAS::Cod_iva(31)});
    db.update({LISTA::Cod_moneda(9)}, {LISTA::Cod_lista(3)});
    openOn(3, 0);
    run(Confirm);

    const std::pair<const char*, const char*> typedAndRefused[] = {
        {"-1", "No existe \"Producto\".."},
        {"-5", "Campo Producto fuera de rango"},
        {"2000002", ""},
        {"6", "No existe \"ListaImpu\".."},
        {"5", "No existe \"ListaImpu\".."},
        {"0", "Campo Lista imputacion fuera de rango"},
        {"4111", ""},
        {"2", "No existe \"pcodiva\".."},
        {"31", "Campo Iva Ventas fuera de rango"},
        {"1", ""},
        {"0.9", "Campo Unidad de Precio fuera de rango"},
        {"1.5", ""},
        {"x", "Campo Habilita Promociones fuera de rango"},
        {" ", ""},
    };
    // A refused value keeps the focus on its field and an accepted one moves on, so the order of
    // the table matters: 6, 5 and 0 are all tries at the imputation until 4111 is taken.
    for (const auto& [typed, refusal] : typedAndRefused) {
        enter({typed});
        EXPECT_EQ(boxes(), refusal) << typed;
    }
    EXPECT_NE(screen->currentGrid(), nullptr);

    // The product itself is valid, but entering it also looks up this row, so the refusal names
    // Imesi.
    db.remove({IMESI::Cod_imesi(0)});
    run(Escape);
    enter({"1000001"});
    EXPECT_EQ(boxes(), "No existe \"Imesi\"..");
}

TEST_F(PriceListScreen, WritingTheProductLeavesThePriceInForceAndOtherProgramsColumnsAlone)
{
    openOn(3, cap);
    screen->focus(PRODPR::Upre_venta);
    // Changes three other columns of the same row while the screen is editing it. All three
    // survive the write, so the screen does not put back the values it had read.
    db.update({PRODPR::Precio_vig(11), PRODPR::CodCaPro(8), PRODPR::Upre_imesi(4)}, {PRODPR::Cod_prod(cap)});
    enter({"6", ""});
    run(Exit);
    EXPECT_EQ(committed({PRODPR::Upre_venta, PRODPR::Precio_vig, PRODPR::CodCaPro, PRODPR::Upre_imesi}), "6|11|8|4");
}

TEST_F(PriceListScreen, LeavingAChangedPriceForAnotherRowAsksAndNeverWrites)
{
    openOn(3, cap);
    screen->focus(FECHAP::Precio_lis, 0);
    type("99");
    // Leaving the changed row asks first. With no answer queued the focus stays put and the 99
    // remains typed but unsaved.
    screen->focus(FECHAP::Precio_lis, 1);
    EXPECT_EQ(shown(), "UPD 01/01/2026|[99.0000]");

    op.answers = {Answer::Yes};
    // The Yes drops the 99 and lets the focus go; on coming back the row shows its stored 10
    // again.
    screen->focus(FECHAP::Precio_lis, 1);
    screen->focus(FECHAP::Precio_lis, 0);
    EXPECT_EQ(boxes(), discardQuestion + " / " + discardQuestion);
    EXPECT_EQ(shown(), "UPD 01/01/2026|[10.0000]");
    run(Exit);
    EXPECT_EQ(storedPrices(), "3|01/01/26|10 3|01/06/26|12");
}

TEST_F(PriceListScreen, DeletesFollowThePricesThatAGuaranteePutsOff)
{
    add({FOLDER::CarpTipo("KWY"), FOLDER::CarpNro(1)});
    add({PREFCO::CPrefCod(preferencesRow), PREFCO::CPrefListM(50)});
    // List 50 is the one named in the preferences row, and its price for the cap is guaranteed
    // until 31 March. The prices added to list 3 start within that time.
    addPrice(50, Date(2026, 1, 15), 5, Date(2026, 3, 31));
    addPrice(3, Date(2026, 2, 1), 11);
    addPrice(3, Date(2026, 2, 10), 13);
    op.answers = {Answer::Yes, Answer::Yes};

    openOn(3, cap);
    // The rows are ordered by date, so index 3 is the price of 1 June. Deleting it moves the 13 of
    // 10 February to 1 April, the day after the guarantee ends, while the earlier prices stay.
    screen->focus(FECHAP::Fecha_prec, 3);
    run(Delete);
    EXPECT_EQ(rows(FECHAP::Precio_lis),
              QStringList({"01/01/2026|10.0000", "01/02/2026|11.0000", "01/04/2026|13.0000"}));

    db.update({FECHAP::VigHFMai(Date(2026, 4, 30))}, {FECHAP::Cod_lista(50)});
    // Escape goes back from the prices to the product, so this Delete takes the product out of the
    // list with all its prices. List 50 keeps its own.
    run(Escape, Delete, Exit);
    EXPECT_EQ(boxes(), deleteQuestion + " / Eliminar toda la información en Producto en Lista ?");
    EXPECT_EQ(storedPrices(), "50|15/01/26|5");
    EXPECT_EQ(committed({PRODPR::Cod_prod}), "");
}

TEST_F(PriceListScreen, AListGoesOnlyWhenNothingNamesIt)
{
    add({PRMP::PrPrMPList(3)});
    add({DEUDOR::Cod_lista(3)});
    openOn(3, 0);
    // Three rows name the list, and a delete reports one of them at a time. Removing the one just
    // reported lets the next delete reach the following check, so this order is the order of the
    // guards.
    for (const auto& [row, entity] : {std::pair{PRMP::PrPrMPList(3), " Materia Prima "},
                                      {DEUDOR::Cod_lista(3), " Deudor "},
                                      {PRODPR::Cod_lista(3), " Producto en Lista "}}) {
        run(Delete);
        EXPECT_EQ(boxes(), guardMessage + entity);
        db.remove({row});
    }
    op.answers = {Answer::Yes};
    run(Delete);
    EXPECT_EQ(shown(), "INS 3|0||[]");
    // The deleted list leaves the caller with currency 0 instead of the 2 that was filled in on
    // opening.
    EXPECT_EQ(handedBack(), "0 0");
    EXPECT_EQ(committed({LISTA::Cod_lista}), "");
}

class PriceWindows : public WithPrices<FormTest> {
protected:
    PriceWindows()
    {
        registerPanels(forms);
        registerScreens(forms);
    }

    SpanishTexts spanish;
};

// The dialog takes a plain amount as it is and a negative one as including VAT. The tax comes off
// only if the currency asked for is the list's; otherwise just the sign is dropped, as -122 gives
// 122.
TEST_F(PriceWindows, APriceTypedOnceLosesItsVatOnlyInTheListsOwnCurrency)
{
    const auto typedFor = [this](int currency, const QString& amount, const QString& key = "Enter") {
        // The handler runs inside openForm below, so it copies the amount and the key it has to
        // use.
        user.expect("Ingreso Ocasional de un Precio", [=](DrivenWindow& dialog) {
            EXPECT_EQ(dialog.text("Moneda"), currency == 2 ? "DÓLARES" : "");
            dialog.type(amount);
            dialog.press(key);
        });
        // Starts at 3 so that the results differ: Esc leaves the 3, while an empty amount gives 0.
        Decimal price = 3;
        openForm(ctx, "wingpriz", 3, cap, saleDay, price, currency);
        return price.rounded(8);
    };
    EXPECT_EQ(typedFor(2, "150.5", "Tab"), 150.5_dec);
    EXPECT_EQ(typedFor(2, ""), 0);
    EXPECT_EQ(typedFor(2, "150.5", "Esc"), 3);
    EXPECT_EQ(typedFor(2, "-100"), 81.96721311_dec);
    EXPECT_EQ(typedFor(1, "-122"), 122);
    // The rate of 22 stays as it was. Changing the description to EXENTO is enough for the tax not
    // to be taken off.
    db.update({IVAS::Des_res_iv("EXENTO")}, {IVAS::Cod_iva(1)});
    EXPECT_EQ(typedFor(2, "-122"), 122);
}

TEST_F(PriceWindows, APriceEnteredInTheListComesBackInItsCurrencyAndEqualsLaterLookups)
{
    MissingPriceWindow window;
    ctx.missingPriceDialog = &window;
    // One unit of the list's currency is worth 40 of the currency that the lookup asks for.
    add({COTIZA::Cod_moneda(2), COTIZA::Fecha_coti(saleDay), COTIZA::Imp_cotiz(40)});

    user.expect("Prompt para altas de Precios", [](DrivenWindow& dialog) {
        EXPECT_TRUE(dialog.shows("CAMISA"));
        dialog.press("Tab");
    });
    user.expect("Precios Parametrizada", [](DrivenWindow& screen) {
        // The keys pass the list and choose the imputation and the VAT through their panels; then
        // come a price unit of 7, three stops passed by Enter and a price that includes VAT.
        screen.press("Enter F4");
        screen.press("Enter F4 Enter");
        screen.type("7");
        screen.press("Enter Enter Enter");
        screen.type("-100");
        screen.press("Enter");
        screen.click("Vuelve al Dialogo Anterior");
    });
    // Alt+C in this panel leads on to the one by accounts, whose Enter makes the choice.
    user.expect("Seleccionar Imputación", [](DrivenWindow& panel) { panel.press("Alt+C"); });
    user.expect("Seleccionar por Rubros", [](DrivenWindow& panel) { panel.press("Enter"); });
    user.expect("Seleccionar Ivas", [](DrivenWindow& panel) { panel.press("Enter"); });

    const PriceRequest request{.list = 3, .product = shirt, .currency = 1, .date = saleDay};
    const Decimal answered = pgetpriz(ctx, request);
    EXPECT_EQ(op.errors, QStringList{"El Producto debe darse de Alta en la Lista con Precio Nulo"});
    // The stored price, rounded to four decimals, is what counts: with the unrounded 100 / 1.22
    // the result would be 468.384075.
    EXPECT_EQ(answered.rounded(6), 468.384_dec); // 81.9672 / 7 x 40
    // No further window is expected: the second lookup finds the price that was just stored and
    // has to give the same amount.
    EXPECT_EQ(pgetpriz(ctx, request), answered);
}

TEST_F(PriceWindows, AFixedProductIsTheOneShownFromTheFirstFrame)
{
    user.expect("Precios Parametrizada", [](DrivenWindow& screen) {
        EXPECT_TRUE(screen.shows("Camisa"));
        EXPECT_FALSE(screen.shows("Gorra")) << "the list's first product is never shown";
        // The shirt has no prices in the list, so the one row is the new entry, already dated with
        // the caller's day.
        EXPECT_EQ(screen.rows(), QStringList{"05/03/2026|0.0000"});
        screen.press("Esc");
    });
    openForm(ctx, "tnewpri", 3, shirt, saleDay);
}

TEST_F(PriceWindows, WithoutAFixedProductItIsChosenInThePanel)
{
    add({SUBFAM::VenActua("S")});
    user.expect("Precios Parametrizada", [](DrivenWindow& screen) {
        // Product 0 fixes none, so the screen begins with the cap: its two prices, then the new
        // entry on the caller's day.
        EXPECT_EQ(screen.rows(), QStringList({"01/01/2026|10.0000", "01/06/2026|12.0000", "05/03/2026|0.0000"}));
        screen.press("Enter F4 Enter");
        EXPECT_TRUE(screen.shows("Camisa"));
        EXPECT_EQ(screen.rows(), QStringList{"05/03/2026|0.0000"});
        screen.press("Esc Esc");
    });
    user.expect("Seleccionar Productos", [](DrivenWindow& chooser) {
        EXPECT_EQ(chooser.text("Modulo"), "VEN");
        chooser.press("Alt+C");
    });
    // Down passes the cap and Enter takes the shirt, which replaces the prices on show with a
    // single new entry.
    user.expect("Selecc.Producto x Código", [](DrivenWindow& panel) { panel.press("Down Enter"); });
    openForm(ctx, "tnewpri", 3, 0, saleDay);
}

} // namespace
} // namespace telvoran
