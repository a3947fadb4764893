/*
 * Drives the price screen of one product against a small seeded database and checks both what it
 * shows and which rows end up committed. The fixture stores lists and dated prices relative to the
 * test clock, opens the screen on one product and condenses header, grid and tables into short
 * strings that a test can compare. Commands go straight to the screen, except in one test that
 * works through windows; another lets a second user hold a row lock. Answers must be queued before
 * the command that asks for them, and window steps registered before the form opens.
 */
#include "panels/panels.h"
#include "screens/products/product_prices_screen.h"
#include "screens/screens.h"
#include "support/forms/screen_fixture.h"
#include "support/widgets/window_driver.h"
#include "tables/accounts.h"
#include "tables/currencies.h"
#include "tables/installation.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/taxes.h"

namespace telvoran {
namespace {

using testing::ElementsAre;

constexpr qint64 shirt = 100'500'002'001;

/// The shirt is in lists 1 and 4 and in a supplier's list 7; list 2 exists without it. List 1 has
/// three dated prices, the last of them next month.
template <typename Erp>
class ProductPrices : public ScreenFixture<Erp> {
protected:
    void SetUp() override
    {
        Erp::SetUp();
        // A base SetUp that skips returns only from itself, so without this check the seeding
        // would still run.
        if (this->IsSkipped())
            return;
        // Only currency 1 has a row, so list 4, which names currency 3, shows no symbol and fails
        // the currency check. Lists 2 and 7 have no description.
        for (const ColumnValues& row : std::vector<ColumnValues>{
                 {MONEDA::Cod_moneda(1), MONEDA::Simbolo_mo("$")},
                 {IVAS::Cod_iva(1)},
                 {IVAHIS::Cod_iva(1), IVAHIS::IvaFchVig(Date(2020, 1, 1)), IVAHIS::IvaPor(22)},
                 {RUBROS::Cod_rubro(411'100'001), RUBROS::Nom_rubro("VENTAS")},
                 {IMPUTA::Cod_imputa(4111.001_dec), IMPUTA::Cod_rubro(411'100'001)},
                 {PRODUC::Cod_prod(shirt), PRODUC::Des_prod("Camisa oxford"), PRODUC::ProdMargen(40)},
                 {LISTA::Cod_lista(1), LISTA::Des_lista("Público"), LISTA::Cod_moneda(1)},
                 {LISTA::Cod_lista(2), LISTA::Cod_moneda(1)},
                 {LISTA::Cod_lista(4), LISTA::Des_lista("Mayor"), LISTA::Cod_moneda(3)},
                 {LISTA::Cod_lista(7), LISTA::Cod_moneda(1), LISTA::ListaTipo("C")}})
            this->add(row);
        for (const int list : {1, 4, 7})
            listed(list);
        // The expected texts put the clock's today at 10/03/2026, so these prices fall on 09/01,
        // 28/02 and 09/04/2026. The price in force is the latest one dated today or before.
        for (const auto& [days, price] : {std::pair(-60, 100_dec), {-10, 110_dec}, {30, 120_dec}})
            dated(1, this->clock.today() + days, price);
    }

    void listed(int list, ColumnValues further = {})
    {
        // The price in force starts at 5, which no dated price equals, so a test can tell a
        // recalculated value from an untouched one.
        ColumnValues row{PRODPR::Cod_lista(list),          PRODPR::Cod_prod(shirt), PRODPR::Pcod_iva(1),
                         PRODPR::Lista_impu(4111.001_dec), PRODPR::Precio_vig(5),   PRODPR::CodCaPro(3)};
        // The extra values follow the defaults, so a column can occur twice; the tests count on
        // the later value being stored.
        row.insert(row.end(), further.begin(), further.end());
        this->add(row);
    }

    void dated(int list, Date since, const Decimal& price)
    {
        this->add(
            {FECHAP::Cod_lista(list), FECHAP::Cod_prod(shirt), FECHAP::Fecha_prec(since), FECHAP::Precio_lis(price)});
    }

    void openOnShirt(qint64 product = shirt)
    {
        arguments = {Decimal(product)};
        this->open(tprecpa(arguments));
    }

    /// The list code, the mode and what the list level shows.
    QString header() const
    {
        // An empty text keeps its separating space: list 7 reads "UPD 7 4111.001  $" with two. The
        // texts go into one arg call, so a percent sign in a description is not taken for a place
        // marker.
        const ScreenRecord& record = this->screen->placeOf(PRODPR::Cod_lista).level;
        return QString("%1 %2 %3 %4 %5")
            .arg(codeOf(record.mode()))
            .arg(record[PRODPR::Cod_lista])
            .arg(record[PRODPR::Lista_impu].toString(), trimRight(record[LISTA::Des_lista]),
                 trimRight(record[MONEDA::Simbolo_mo]));
    }

    QStringList prices() { return this->rows(FECHAP::Precio_lis); }
    QString storedPrices() { return this->committed({FECHAP::Cod_lista, FECHAP::Precio_lis}); }
    QString storedLists() { return this->committed({PRODPR::Cod_lista, PRODPR::Precio_vig}); }

    Arguments arguments;
};

using ProductPricesScreen = ProductPrices<ErpTest>;
using ProductPricesOfTwoUsers = ProductPrices<PostgresTest>;

TEST_F(ProductPricesScreen, WalksTheProductsListsUpwardsAndBack)
{
    openOnShirt();
    EXPECT_EQ(header(), "UPD 1 4111.001 Público $");
    EXPECT_EQ(prices().size(), 3);
    // List 2 is passed over because the product has no row in it.
    run(Next);
    EXPECT_EQ(header(), "UPD 4 4111.001 Mayor ");
    EXPECT_EQ(prices(), QStringList{});
    run(Last);
    EXPECT_EQ(header(), "UPD 7 4111.001  $");
    run(Next);
    EXPECT_EQ(header(), "UPD 7 4111.001  $") << "nothing lies beyond the last list";
    run(Previous, First);
    EXPECT_EQ(header(), "UPD 1 4111.001 Público $");
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(toText(arguments[0]), QString::number(shirt));
}

TEST_F(ProductPricesScreen, TheListCodeTakesOnlyARowThatCanBeSoldFrom)
{
    // Each of these rows breaks one condition: list 8 has imputation 0, list 9 a VAT code without
    // a row, list 10 an imputation without one.
    listed(8, {PRODPR::Lista_impu(0)});
    listed(9, {PRODPR::Pcod_iva(5)});
    listed(10, {PRODPR::Lista_impu(9.9_dec)});
    add({LISTA::Cod_lista(9), LISTA::Cod_moneda(1)});
    add({LISTA::Cod_lista(10), LISTA::Cod_moneda(1)});
    // Imputation 0 gets a row, so lists 2 and 8 are refused for the zero itself and not for a
    // failed lookup.
    add({IMPUTA::Cod_imputa(0), IMPUTA::Cod_rubro(411'100'001)});
    openOnShirt();
    const auto typed = [&](const char* list) {
        type(list);
        run(NextField);
        return boxes();
    };
    EXPECT_EQ(typed("7"), "No puede modificar una lista de precios de proveedor desde aquí");
    EXPECT_EQ(header(), "UPD 7 4111.001  $");
    EXPECT_EQ(typed("2"), "Debe Insertarse en Ingreso Lista de Precios") << "no row, and so imputation 0";
    EXPECT_EQ(typed("8"), "Debe Insertarse en Ingreso Lista de Precios");
    EXPECT_EQ(typed("9"), "No existe \"pcodiva\"..");
    EXPECT_EQ(typed("10"), "No existe \"ListaImpu\"..");
    EXPECT_EQ(typed("4"), "No existe \"Moneda\"..");
    EXPECT_EQ(typed("1"), "");
    // Only an accepted list leads down to the dated prices.
    EXPECT_EQ(screen->level().definition().table.name, QString("FECHAP"));
}

TEST_F(ProductPricesScreen, ADatedPriceFixesThePriceInForceAndAPriceWithVatIsStoredNet)
{
    openOnShirt();
    run(Confirm);
    // Rows count from 0, so row 3 is the new-entry row below the three stored prices.
    screen->focus(FECHAP::Fecha_prec, 3);
    // A negative entry is a price with VAT: at 22 percent, 122 / 1.22 = 100 is stored. Being dated
    // today, it becomes the price in force.
    enter({"10/03/2026", "-122"});
    EXPECT_THAT(prices(),
                ElementsAre("09/01/2026|100.0000", "28/02/2026|110.0000", "09/04/2026|120.0000", "10/03/2026|100.0000"))
        << "a new price stays at the bottom";
    EXPECT_EQ(storedLists(), "1|100 4|5 7|5");

    screen->focus(FECHAP::Precio_lis, 1);
    enter({"111"});
    // The pairs are not in date order here; by date, 111 would stand before today's 100.
    EXPECT_EQ(storedPrices(), "1|100 1|100 1|111 1|120");
    EXPECT_EQ(storedLists(), "1|100 4|5 7|5") << "today's price is still the one in force";

    // No rate is in force on the empty date, and so the price is only made positive.
    screen->focus(FECHAP::Fecha_prec, 4);
    enter({"", "-122"});
    EXPECT_EQ(prices().back(), "|122.0000");
    run(Escape, Exit);
    EXPECT_EQ(boxes(), "");
}

TEST_F(ProductPricesScreen, DeletingAListTakesItsDatedPricesAndShowsTheNextList)
{
    openOnShirt();
    op.answers = {Answer::Yes};
    run(Delete);
    EXPECT_EQ(boxes(), "Eliminar toda la información en Producto en Lista ?");
    EXPECT_EQ(storedPrices(), "");
    EXPECT_EQ(storedLists(), "4|5 7|5");
    EXPECT_EQ(header(), "UPD 4 4111.001 Mayor ");

    run(Last);
    op.answers = {Answer::Yes};
    // Nothing follows list 7, so after its deletion Last shows list 4, the highest one left.
    run(Delete, Last);
    EXPECT_EQ(header(), "UPD 4 4111.001 Mayor ");
    op.answers = {Answer::Yes};
    run(Delete);
    EXPECT_EQ(header(), "INS 0 0  ") << "the product is in no list any more";
    EXPECT_EQ(storedLists(), "");
    // With no stored row on show, Delete asks nothing; the two questions below belong to lists 7
    // and 4.
    run(Delete);
    EXPECT_EQ(boxes(), "Eliminar toda la información en Producto en Lista ? / "
                       "Eliminar toda la información en Producto en Lista ?");
}

TEST_F(ProductPricesScreen, ADeletedDatedPriceLeavesTheGridAndThePriceInForceIsFixedAgain)
{
    openOnShirt();
    run(Confirm);
    screen->focus(FECHAP::Fecha_prec, 1);
    // No answer is queued, so the preselected No applies and the row stays.
    run(Delete);
    EXPECT_EQ(boxes(), deleteQuestion) << "No is preselected";
    EXPECT_EQ(storedPrices(), "1|100 1|110 1|120");

    op.answers = {Answer::Yes};
    run(Delete);
    EXPECT_EQ(storedPrices(), "1|100 1|120");
    EXPECT_EQ(prices().size(), 2);
    EXPECT_EQ(storedLists(), "1|100 4|5 7|5") << "the price of two months ago is in force again";

    // With no price of today or before, the one in force stays as it was.
    for (int left = 2; left > 0; --left) {
        // The grid closes up after a delete, so row 0 is first the past 100 and then the 120 of
        // next month.
        screen->focus(FECHAP::Fecha_prec, 0);
        op.answers = {Answer::Yes};
        run(Delete);
    }
    EXPECT_EQ(storedPrices(), "");
    EXPECT_EQ(storedLists(), "1|100 4|5 7|5");
}

TEST_F(ProductPricesScreen, WithoutTheRightNothingIsDeletedAndNothingIsSaid)
{
    // The other tests can delete without this row, so its presence is what takes the right away.
    add({OPCION::MenuCod(1120), OPCION::MenuOpt(6)});
    openOnShirt();
    EXPECT_FALSE(screen->isEnabled(Delete));
    run(Delete);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(count("FECHAP"), 3);
}

TEST_F(ProductPricesOfTwoUsers, ADeletedListLeavesNoDatedPriceWithoutItsRow)
{
    openOnShirt();
    other().findForUpdate({PRODPR::Cod_lista(1), PRODPR::Cod_prod(shirt)});
    op.answers = {Answer::Yes};
    // The lock is met before the question is put, so no question appears and the dated prices
    // stay.
    run(Delete);
    EXPECT_EQ(boxes(), "Registro reservado por otro");
    other().commit();
    EXPECT_EQ(count("FECHAP"), 3);

    // The other user takes the row once the last dated price has gone, and lets it go at the third try.
    int commits = 0;
    int tries = 0;
    // The watcher sees a statement before it runs, so a lock released during the third try lets
    // that try succeed. The counter is 1 when the lock is taken and grows with each locking read
    // of PRODPR, hence 4 for the third; the first two tries give the two boxes below.
    db.watch([&](const QString& statement) {
        if (statement == "COMMIT") {
            ++commits;
        } else if (commits == 3 && tries == 0) {
            // The third commit has just ended the screen's transaction, so the other user can get
            // the row.
            EXPECT_TRUE(other().findForUpdate({PRODPR::Cod_lista(1), PRODPR::Cod_prod(shirt)}));
            tries = 1;
        } else if (tries > 0 && statement.contains("FROM PRODPR") && statement.contains("FOR UPDATE") && ++tries == 4) {
            other().commit();
        }
        return std::nullopt;
    });
    op.answers = {Answer::Yes};
    run(Delete);
    // The watcher refers to the local counters and must be gone before they are.
    db.watch({});
    EXPECT_EQ(boxes(), "PRODPR   reservado por otro / PRODPR   reservado por otro / "
                       "Eliminar toda la información en Producto en Lista ?");
    EXPECT_EQ(storedPrices(), "");
    EXPECT_EQ(storedLists(), "4|5 7|5");
}

TEST_F(ProductPricesScreen, InItsWindowF4ChoosesTheListAndEscGoesBackUpAndOut)
{
    registerPanels(forms);
    registerScreens(forms);
    add({EMPRES::Cod_empres(0), EMPRES::Des_empres("TIENDAS DEL PLATA S.A.")});
    WindowDriver user;
    // The steps are only registered here; they run once openForm shows the window.
    user.expect("Precios de un Producto", [&](DrivenWindow& window) {
        EXPECT_EQ(window.focus(), "Lista");
        EXPECT_EQ(window.text("Producto"), "100500 002 001");
        window.press("F4");
        EXPECT_EQ(window.text("Lista"), "4");
        // List 4 is refused for its missing currency, so the focus stays and F4 can choose again.
        window.press("Tab");
        window.press("F4");
        window.press("Tab");
        EXPECT_EQ(window.focus(), "Vigencia");
        EXPECT_EQ(window.rows().size(), 4) << "three prices and the new-entry row";
        window.screenshot("tprecpa");
        window.press("Esc");
        EXPECT_EQ(window.focus(), "Lista");
        window.press("Esc");
    });
    // Two steps down from list 1 reach 4, so the panel also offers list 2, which the product is
    // not in. The second panel takes the first row, list 1.
    user.expect("Seleccionar Listas de Precios", [](DrivenWindow& panel) { panel.press("Down Down Enter"); });
    user.expect("Seleccionar Listas de Precios", [](DrivenWindow& panel) { panel.press("Enter"); });
    openForm(ctx, "tprecpa", shirt);
    EXPECT_EQ(op.errors, QStringList{"No existe \"Moneda\".."});
}

} // namespace
} // namespace telvoran
