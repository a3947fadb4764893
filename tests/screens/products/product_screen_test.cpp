/*
 * Tests two product screens, tprdnew and tkwyprdnew, on two levels. The first fixture fills a
 * small company and works a screen by fields and events, with recorded doubles in place of the
 * panels it opens; the second, built on it, registers the real panels and screens and drives their
 * windows by keys. A window's steps are queued with the driver before the form is opened, since
 * opening returns once its window is closed. Tests in which a second connection meets a row lock
 * run on PostgreSQL, the rest on SQLite.
 */
#include "panels/panels.h"
#include "screens/products/button_places.h"
#include "screens/products/product_pages.h"
#include "screens/products/product_screen.h"
#include "screens/screens.h"
#include "support/forms/screen_fixture.h"
#include "support/widgets/kept_edits.h"
#include "support/widgets/window_driver.h"
#include "tables/accounts.h"
#include "tables/attributes.h"
#include "tables/folders.h"
#include "tables/installation.h"
#include "tables/parties.h"
#include "tables/preferences.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/stock.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

namespace telvoran {
namespace {

/// A company with one family, whose subfamily 10 sells and keeps stock, two depots and two price lists.
template <typename Erp>
class ProductScreen : public ScreenFixture<Erp> {
protected:
    ProductScreen()
    {
        // Without a server the tests on PostgreSQL are skipped, and nothing is set up for them.
        if (!this->db.isConnected())
            return;
        this->add({FAMILI::Cod_famili(1), FAMILI::Des_famili("TIENDA")});
        this->add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(10), SUBFAM::SFamDesc("VESTIMENTA"), SUBFAM::StkActua("S"),
                   SUBFAM::ComActua("S"), SUBFAM::VenActua("S"), SUBFAM::CstActua("S"), SUBFAM::LoteActua("N"),
                   SUBFAM::PdxActua("N"), SUBFAM::Cod_medida(1), SUBFAM::Com_imputa(1141.001_dec),
                   SUBFAM::Ven_Imputa(4111.001_dec), SUBFAM::Cst_Imputa(5111.001_dec), SUBFAM::Cmo_imputa(5111.001_dec),
                   SUBFAM::ProdIva(2)});
        this->add({MEDIDA::Cod_medida(1), MEDIDA::Des_medida("UNIDAD")});
        // Code 0 is a row like the others here: a product that names no package, section or group
        // still has its 0 looked up, and without these rows the lookup would find nothing.
        this->add({EMPAQU::EmpaCod(0), EMPAQU::EmpaDes("SIN EMPAQUE")});
        this->add({SECCIO::Cod_seccio(0), SECCIO::Des_seccio("NINGUNA")});
        for (const auto& [imputation, account] :
             {std::pair{1141.001_dec, 110301001}, {4111.001_dec, 410101001}, {5111.001_dec, 510101001}}) {
            this->add({IMPUTA::Cod_imputa(imputation), IMPUTA::Cod_rubro(account)});
            this->add({RUBROS::Cod_rubro(account), RUBROS::Nom_rubro("CUENTA")});
        }
        this->add({GRUPOS::ProdGrupCo(0), GRUPOS::ProdGrupDe("SIN GRUPO")});
        // Two depots and two price lists: a new selling product is expected to end with two rows
        // in STKDEP and two in PRODPR, so another row here would change what several tests count.
        this->add({DEPOSI::Cod_deposi(1)});
        this->add({DEPOSI::Cod_deposi(2)});
        this->add({LISTA::Cod_lista(1), LISTA::Des_lista("PUBLICO")});
        this->add({LISTA::Cod_lista(2), LISTA::Des_lista("DOLARES")});
        // Takes the place of the prices screen, which opens when a new selling product is saved.
        // The call is noted in panelCalls with the name and the product's code.
        this->panel("tprecpa", {Decimal(0)});
    }

    /// The models screen as it treats a product that has no row yet: it stores a bare one, and commits.
    void modelsScreenStoresBareProducts()
    {
        const auto storeBare = [this](Context& ctx, Arguments& arguments) {
            this->panelCalls << "tprdold " + toText(arguments[0]);
            const qint64 code = valueAs<qint64>(arguments[0]);
            // A product that is already stored is left as it is, and the call then comes down to
            // the commit.
            if (!ctx.db.exists({PRODUC::Cod_prod(code)}))
                insertProduct(ctx.db, code, {PRODUC::Des_prod("MODELO")});
            // The screen works on this same connection, so the commit also ends the transaction in
            // which it held its product's row. Later tests rely on this to let another program
            // change that row.
            ctx.db.commit();
        };
        this->forms.add({"tprdold", RegisteredForm::Kind::Screen, {Decimal(0)}, storeBare});
    }

    // Runs an event by its name, without the button or key that would start it. The name has to be
    // among the open screen's events, as the search result is used at once.
    void press(const QString& event)
    {
        const auto& events = this->screen->definition().events;
        this->screen->run(*std::ranges::find(events, event, &ScreenEvent::name));
    }

    // Opens a screen with code 0, so that the caller fixes no product. The arguments live in the
    // fixture because the definition takes them by reference and the screen stays open after this
    // method returns.
    void openScreen(ScreenDefinition (*definition)(Arguments&))
    {
        arguments = {Decimal(0)};
        this->open(definition(arguments));
    }

    Arguments arguments;
};

using ProductScreenOnSqlite = ProductScreen<ErpTest>;
using ProductScreenOnPostgres = ProductScreen<PostgresTest>;

TEST_F(ProductScreenOnSqlite, ANewSellingProductGetsItsDepotAndListRowsAndItsAuditLine)
{
    openScreen(tprdnew);
    EXPECT_EQ(boxes(), "");
    // Seven texts fill the first page, then twelve and six the next two. A blank text leaves a
    // field at what it holds, so ProdFactor and PridUPre are later expected with their starting
    // value 1.
    enter({"100101002003", "", "camisa", "cam", "1", "10", "0"});
    enter({"0.5", "", "", "0", "0", "0", "0", "", "", "", "40", ""});
    enter({"", "", "5", "", "100", ""});
    type("Algodón peinado");
    // Tab passes the page that takes no input, and confirms.
    run(NextField);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(panelCalls.join(", "), "tprecpa 100101002003");
    EXPECT_EQ(auditTrail().join(", "), "Alta producto 100101002003 - CAMISA");
    EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::Des_prod, PRODUC::ProdDetAbr, PRODUC::Prod_fecha, PRODUC::ProdFactor,
                         PRODUC::PridUPre, PRODUC::ProdPeso, PRODUC::ProdMargen, PRODUC::Stkmin_pro, PRODUC::Stkmax_pro,
                         PRODUC::ProdReUT, PRODUC::ProdComent, PRODUC::DSTK_BAJA_, PRODUC::DSTK_IVA}),
              "100101002003|CAMISA|CAM|10/03/26|1|1|0.5|40|5|100|N|Algodón peinado||0");
    // In the result, rows are parted by a blank and columns by a bar. Both depots take the minimum
    // 5 that was typed on the stock page.
    EXPECT_EQ(committed({STKDEP::Cod_deposi, STKDEP::Cod_prod, STKDEP::StkDMinimo}),
              "1|100101002003|5 2|100101002003|5");
    // The tax 2 comes from the subfamily's ProdIva, not from DSTK_IVA, which is stored as 0, and
    // 4111.001 is the subfamily's sales imputation.
    EXPECT_EQ(
        committed({PRODPR::Cod_lista, PRODPR::Cod_prod, PRODPR::Pcod_iva, PRODPR::Upre_venta, PRODPR::Lista_impu}),
        "1|100101002003|2|1|4111.001 2|100101002003|2|1|4111.001");
    // The screen is ready for the next new product.
    EXPECT_EQ(screen->frontPage(), 0);
    EXPECT_THAT(shown().toStdString(), testing::StartsWith("INS [0]|||"));
}

TEST_F(ProductScreenOnSqlite, TheSecondFirmsNewProductStartsWithTheLegacyValuesAndWithdrawn)
{
    this->add({ACREED::Nro_acreed(501), ACREED::Nom_acreed("ARAZA"), ACREED::AcreRzSoc("TEXTIL ARAZA S.A.")});
    openScreen(tkwyprdnew);
    // The limit itself is refused, so the lowest new code is 1000001. The next text replaces it in
    // the same field, and the first blank further down then leaves that field.
    enter({"1000000"});
    EXPECT_EQ(boxes(), "El Código no puede ser menor de 1000000");
    type("100101002003");
    // This screen's first page has nine stops against seven on the standard one: the master can be
    // entered after the group, and the page's button takes the focus too.
    enter({"", "", "camisa", "cam", "1", "10", "0", "0", ""});
    enter({"0.5", "", "", "0", "0", "0", "0", "", "", "", "40", ""});
    // Minimum and maximum are both 5. The complaint goes to the messages rather than to a box and
    // does not hold the product back: 5 is stored as its maximum below.
    enter({"", "", "5", "", "5", ""});
    EXPECT_EQ(op.messages.join(", "), "El Stock Máximo debe ser Mayor que el Mínimo");
    type("Algodón peinado");
    run(NextField);
    // Page 4 takes no input, yet this screen stops on it, so a second step is needed to reach the
    // parameters on page 5.
    EXPECT_EQ(screen->frontPage(), 4);
    run(NextField);
    EXPECT_EQ(screen->frontPage(), 5);
    // The eight texts cover the parameters page, and leaving its last stop confirms the product.
    enter({"501", "", "PC-1", "", "", "", "", ""});
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(panelCalls.join(", "), "tprecpa 100101002003");
    EXPECT_EQ(auditTrail().join(", "), "Alta producto 100101002003 - CAMISA");
    // DSTK_CORTA repeats the abbreviation CAM, which was typed on the first page, and DSTK_IVA is
    // 3 although the subfamily's tax is 2. The S in DSTK_BAJA_ marks the product as withdrawn.
    EXPECT_EQ(
        committed({PRODUC::Cod_prod,   PRODUC::ProdFactor, PRODUC::Stkmax_pro, PRODUC::DSTK_BAJA_, PRODUC::DSTK_PROVE,
                   PRODUC::DSTK_CORTA, PRODUC::DSTK_COD_P, PRODUC::DSTK_TIPET, PRODUC::DSTK_DECIM, PRODUC::DSTK_COLEC,
                   PRODUC::DSTK_CONT_, PRODUC::DSTK_IVA,   PRODUC::DSTK_CANT_, PRODUC::DSTK_ABIER, PRODUC::DSTK_COD_B,
                   PRODUC::DSTK_PRECA, PRODUC::DSTK_MEDPU, PRODUC::DSTK_SIGUE, PRODUC::DSTK_PRECI, PRODUC::DSTK_DIFPR}),
        "100101002003|1|5|S|501|CAM|PC-1|N|N|G|N|3|12|S|S|N|N|N|S|1");
}

TEST_F(ProductScreenOnSqlite, ModelsOfAProductNotYetSavedThenItsConfirmGiveOneWholeProduct)
{
    modelsScreenStoresBareProducts();
    openScreen(tkwyprdnew);
    // At this point the product exists on the screen alone; the event below makes a bare row of
    // it, with the description MODELO.
    enter({"100101002003", "7730001001012", "camisa", "cam", "1", "10"});
    press("MODELOS");
    // The screen began as an insert but finds a row under its code. It has to complete that row
    // instead of refusing it as a duplicate, and still add the depot and price rows that a new
    // product gets.
    run(Confirm);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(panelCalls.join(", "), "tprdold 100101002003, tprecpa 100101002003");
    EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::Des_prod, PRODUC::ProdCodAlt, PRODUC::ProdFactor, PRODUC::Stkmax_pro,
                         PRODUC::DSTK_BAJA_, PRODUC::DSTK_IVA, PRODUC::DSTK_CANT_}),
              "100101002003|CAMISA|7730001001012|1|1000|S|3|12");
    EXPECT_EQ(count("STKDEP"), 2);
    EXPECT_EQ(count("PRODPR"), 2);
}

TEST_F(ProductScreenOnPostgres, AnUpdateAfterACommitOnTheWayKeepsWhatAnotherProgramStoredMeanwhile)
{
    modelsScreenStoresBareProducts();
    // The screen loads cost 690 and DSTK_IVA 3 from this row. If it wrote back what it loaded,
    // these would replace the 720 and 1 that the other program stores meanwhile.
    insertProduct(db, 100101002003,
                  {PRODUC::Des_prod("CAMISA"), PRODUC::Cod_famili(1), PRODUC::SFamCod(10), PRODUC::ProdFactor(1_dec),
                   PRODUC::PridUPre(1_dec), PRODUC::Cosmn_prod(690_dec), PRODUC::DSTK_IVA(3), PRODUC::DSTK_BAJA_("")});
    db.commit();
    openScreen(tkwyprdnew);
    enter({"", "", "camisa celeste"});
    // The models screen commits, and with that the product's lock is gone.
    press("MODELOS");
    // Were the row still locked by the screen, this update could not go through, so its success
    // also shows that the lock is gone.
    ASSERT_TRUE(other().update({PRODUC::Cosmn_prod(720_dec), PRODUC::Ucomn_prod(735_dec), PRODUC::DSTK_IVA(1)},
                               {PRODUC::Cod_prod(100101002003)}));
    other().commit();

    run(Confirm);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::Des_prod, PRODUC::Cosmn_prod, PRODUC::Ucomn_prod, PRODUC::DSTK_IVA}),
              "100101002003|CAMISA CELESTE|720|735|1");
    // A product not entered today is neither audited nor given its row in list 1 when it is saved.
    EXPECT_EQ(auditTrail().join(", "), "");
    EXPECT_EQ(count("PRODPR"), 0);
}

TEST_F(ProductScreenOnPostgres, TheStandardScreensUpdateKeepsTheCostsThatAnotherProgramStoredMeanwhile)
{
    modelsScreenStoresBareProducts();
    insertProduct(db, 100101002003,
                  {PRODUC::Des_prod("CAMISA"), PRODUC::Cod_famili(1), PRODUC::SFamCod(10), PRODUC::ProdFactor(1_dec),
                   PRODUC::PridUPre(1_dec), PRODUC::Stkmax_pro(100_dec), PRODUC::Cosmn_prod(690_dec),
                   PRODUC::Cosdo_prod(15_dec)});
    db.commit();
    openScreen(tprdnew);
    enter({"", "", "camisa celeste"});
    press("MODELOS");
    ASSERT_TRUE(other().update(
        {PRODUC::Cosmn_prod(720_dec), PRODUC::Cosdo_prod(16.5_dec), PRODUC::ProdUCOMFe(Date(2026, 3, 9))},
        {PRODUC::Cod_prod(100101002003)}));
    other().commit();

    run(Confirm);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(
        committed({PRODUC::Cod_prod, PRODUC::Des_prod, PRODUC::Cosmn_prod, PRODUC::Cosdo_prod, PRODUC::ProdUCOMFe}),
        "100101002003|CAMISA CELESTE|720|16.5|09/03/26");
    EXPECT_EQ(committed({PRODPR::Cod_prod, PRODPR::Cod_lista}), "") << "an update gives no price rows";

    // Held by another program once the models screen has committed: the update is refused, no line is
    // audited, and what was typed stays.
    enter({"", "", "camisa azul"});
    press("MODELOS");
    // Not committed until after the confirm, so the other connection holds the row while the
    // screen tries to save.
    ASSERT_TRUE(other().update({PRODUC::Cosmn_prod(730_dec)}, {PRODUC::Cod_prod(100101002003)}));
    run(Confirm);
    EXPECT_EQ(boxes(), "Registro reservado por otro");
    other().commit();
    EXPECT_EQ(committed({PRODUC::Des_prod, PRODUC::Cosmn_prod}), "CAMISA CELESTE|730");
    // The screen still holds the typed text after the refusal, so a later confirm could save it
    // once the row is free.
    EXPECT_EQ(trimRight(toText(screen->level().value(PRODUC::Des_prod))), "CAMISA AZUL");
}

TEST_F(ProductScreenOnPostgres, ANewCodeThatAnotherIsStoringMeanwhileIsRefusedAsStoredAlready)
{
    openScreen(tprdnew);
    // The code is looked up when its field is left, and at that time no row has it, so the screen
    // takes it as new.
    enter({"100101002003", "", "camisa", "", "1", "10", "0"});
    ASSERT_TRUE(insertProduct(other(), 100101002003, {PRODUC::Des_prod("BUZO")}));
    screen->showPage(2);
    enter({"", "", "", "", "100"});
    // The other row is inserted but not committed. The screen's insert must not wait for it,
    // because that commit comes after this call has returned.
    run(Confirm);
    EXPECT_EQ(boxes(), "Ya existe el registro");
    other().commit();
    EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::Des_prod}), "100101002003|BUZO");
    // The other program's insert makes no depot rows, so 0 shows that the refused product has left
    // none behind either.
    EXPECT_EQ(count("STKDEP"), 0);
}

TEST_F(ProductScreenOnSqlite, WithoutTheRightTheScreenRefusesOrHandsOverToTheAbbreviatedOne)
{
    // This row takes the right away: with it in place the standard screen closes itself with a
    // message as it opens.
    add({OPCION::MenuCod(2150), OPCION::MenuOpt(12)});
    openScreen(tprdnew);
    EXPECT_TRUE(screen->isClosed());
    EXPECT_EQ(boxes(), "El Usuario No Tiene Permiso de Modificar Productos");

    // The double answers with another code, 200101002003, so the argument read at the end shows
    // that the choice travels back to the caller.
    panel("tprodmini", {Decimal(0)}, Decimal(200101002003));
    arguments = {Decimal(100101002003)};
    open(tkwyprdnew(arguments));
    EXPECT_TRUE(screen->isClosed());
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(panelCalls.join(", "), "tprodmini 100101002003");
    EXPECT_EQ(toText(arguments[0]), "200101002003");
}

TEST_F(ProductScreenOnSqlite, AStoredProductIsNeverDeletedAndItsCodeKeepsWhatWasTypedForIt)
{
    insertProduct(db, 100101002003,
                  {PRODUC::Des_prod("CAMISA"), PRODUC::Cod_famili(1), PRODUC::SFamCod(10), PRODUC::ProdFactor(2_dec),
                   PRODUC::PridUPre(1_dec)});
    db.commit();
    openScreen(tprdnew);
    enter({"", "", "camisa celeste"});
    run(Delete);
    EXPECT_EQ(boxes(), "No se Permite Eliminar");
    EXPECT_EQ(screen->mode(), RecordMode::Update);

    // A new code: its typed values stay when the code is left again unchanged.
    type("100101002004");
    run(NextField);
    EXPECT_EQ(boxes(), "");
    enter({"", "pantalon"});
    // Three steps back lead from the abbreviation over the description and the alternative code to
    // the code. Leaving it unchanged must not start the record anew, which would empty PANTALON.
    run(PreviousField, PreviousField, PreviousField);
    EXPECT_EQ(screen->focusedField()->column.name, std::string("Cod_prod"));
    run(NextField, NextField);
    EXPECT_THAT(shown().toStdString(), testing::StartsWith("INS 100101 002 004||[PANTALON]|"));
}

TEST_F(ProductScreenOnSqlite, AChangedFactorIsWarnedOfAndAWeightThatItsRuleRefusesIsNotReplicated)
{
    // Factor 2 gives the later 3 something to differ from, and master 120 is what the filter is
    // opened with.
    insertProduct(db, 100101002003,
                  {PRODUC::Des_prod("CAMISA"), PRODUC::Cod_famili(1), PRODUC::SFamCod(10), PRODUC::ProdFactor(2_dec),
                   PRODUC::PridUPre(1_dec), PRODUC::ProdMastCo(120)});
    db.commit();
    panel("wfiltro", {Decimal(0), QString(), QString()});
    openScreen(tprdnew);
    // With a master, the group is passed over.
    enter({"", "", "", "", "", ""});
    EXPECT_EQ(screen->frontPage(), 1);
    type("-1");
    // The event checks the typed weight before it opens the filter, so -1 gives a box and no panel
    // call.
    press("REPLPESO");
    EXPECT_EQ(boxes(), "Campo Peso del Producto fuera de rango");
    EXPECT_EQ(panelCalls.join(", "), "");
    type("2");
    run(NextField, NextField, NextField);
    // This field refers to a PesoMapa row, and 99 has none. The replication is refused for it too,
    // although the weight is by now a valid 2.
    type("99");
    press("REPLPESO");
    EXPECT_EQ(boxes(), "No existe \"PesoMapa\"..");
    EXPECT_EQ(panelCalls.join(", "), "");
    type("0");
    press("REPLPESO");
    EXPECT_EQ(panelCalls.join(", "), "wfiltro 120  ");

    screen->showPage(2);
    type("3");
    run(NextField);
    EXPECT_EQ(op.messages.join(", "),
              "Cambiar el factor de un producto que ha sido utilizado en comprobantes, puede producir resultados "
              "erróneos en los reportes por unidades de compras, ventas y stock.");
}

TEST_F(ProductScreenOnSqlite, TheDefinitionPageChecksTheAlternativeCodeAndTheMasterAndChoosesFromAMaster)
{
    insertProduct(db, 100101002003, {PRODUC::Des_prod("CAMISA"), PRODUC::ProdCodAlt("7730001001012")});
    insertProduct(db, 120001001001, {PRODUC::Des_prod("BUZO"), PRODUC::ProdMastCo(120)});
    db.commit();
    panel("wselprdmast", {Decimal(0), Decimal(1)}, Decimal(120001001001));
    openScreen(tkwyprdnew);
    type("120");
    // The 120 typed as a code is passed on as the master to choose from. The code that comes back
    // replaces it in the field, and leaving the field then loads that product.
    press("ELEGIR INTELIGENTE");
    EXPECT_EQ(panelCalls.join(", "), "wselprdmast 120 1");
    run(NextField);
    EXPECT_THAT(shown().toStdString(), testing::StartsWith("UPD 120001 001 001|[]|BUZO|"));

    type("7730001001012");
    // The alternative code belongs to the product CAMISA while BUZO is on the screen, so it is
    // refused.
    run(NextField);
    EXPECT_EQ(boxes(), "Código Alternativo ya Utilizado");
    type("");
    // With a master, the group is passed over.
    enter({"", "", "", "1", "10", "50"});
    // No masters are stored here, so 50 fails for lying below 100, while the 100 typed next is the
    // limit itself and passes.
    EXPECT_EQ(boxes(), "Campo ProdMastCod fuera de rango");
    // Without a name among the masters, a master of 100 or more is taken as it is.
    type("100");
    run(NextField);
    EXPECT_EQ(boxes(), "");
    EXPECT_TRUE(screen->isEnabled(*std::ranges::find(screen->definition().events, "REPLPESO", &ScreenEvent::name)));
}

/// The product screens in their real windows, worked by keys, with every page looked at.
template <typename Erp>
class ProductWindowsOn : public ProductScreen<Erp> {
protected:
    ProductWindowsOn()
    {
        // Without a server the tests on PostgreSQL are skipped, and nothing is set up for them.
        if (!this->db.isConnected())
            return;
        // The base fixture has already put a double in place of the prices screen; registering the
        // real screens afterwards is what lets these tests meet its window.
        registerPanels(this->forms);
        registerScreens(this->forms);
        this->add({EMPRES::Cod_empres(0), EMPRES::Des_empres("TIENDAS DEL PLATA S.A.")});
        this->add({ACREED::Nro_acreed(501), ACREED::Nom_acreed("ARAZA"), ACREED::AcreRzSoc("TEXTIL ARAZA S.A.")});
        this->add({GRUPOS::ProdGrupCo(3), GRUPOS::ProdGrupDe("CAMISERIA")});
    }

    /// Types each text and presses Tab.
    static void fill(DrivenWindow& window, const QStringList& texts)
    {
        // An empty text types nothing, so the Tab alone moves on and the field keeps its value.
        for (const QString& text : texts) {
            window.type(text);
            window.press("Tab");
        }
    }

    /// The first four pages of a new selling product, each looked at once filled, up to its notes.
    static void fillCommonPages(DrivenWindow& product, const QString& name)
    {
        // The window has to be at the top of its second page already. The method ends inside the
        // notes box without leaving it, because the next Tab differs between the two screens: on
        // one it confirms, on the other it stops at the following page.
        EXPECT_EQ(product.focus(), "Peso");
        // Eleven texts leave the focus on the page's twelfth stop, so the picture shows the page
        // filled; the Tab after it turns the page.
        fill(product, {"0.5", "", "", "0", "0", "0", "0", "", "", "", "40"});
        product.screenshot(name + "-atributos");
        product.press("Tab");
        EXPECT_EQ(product.focus(), "Factor");
        fill(product, {"", "", "5", "", "100"});
        product.screenshot(name + "-stock");
        product.press("Tab");
        // Enter starts a new line; only Tab leaves the box.
        product.type("Algodón peinado");
        product.press("Enter");
        product.type("Lavar en frío");
        EXPECT_EQ(product.focus(), "ProdComent");
        EXPECT_EQ(product.text("ProdComent"), "Algodón peinado\nLavar en frío");
        product.screenshot(name + "-observaciones");
    }

    /// The prices screen that a new selling product opens, looked at and left before its audit line.
    void expectPrices(const QString& name, qsizetype auditedBefore = 0)
    {
        // This only queues the steps. They run when the window opens, after this method has
        // returned, so the name and the count are captured by value. The count is that of the
        // audit lines before this product, which shows that its own is not yet written while the
        // prices are open.
        user.expect("Precios de un Producto", [this, name, auditedBefore](DrivenWindow& prices) {
            EXPECT_EQ(this->auditTrail().size(), auditedBefore);
            prices.screenshot(name + "-precios");
            prices.click("Vuelve al Dialogo Anterior");
        });
    }

    // Must be given a window's steps before the call or key that opens the window, because that
    // call does not return while the window stays open.
    WindowDriver user;
};

using ProductWindows = ProductWindowsOn<ErpTest>;
using ProductWindowsOnPostgres = ProductWindowsOn<PostgresTest>;

TEST_F(ProductWindows, EachFirmInsertsASellingProductAcrossItsPagesByKeys)
{
    user.expect("Nuevo Producto", [this](DrivenWindow& product) {
        EXPECT_EQ(product.focus(), "Producto");
        fill(product, {"100101002003", "", "camisa", "cam", "1", "10"});
        // The group is typed but not left, which keeps the first page in front for the picture and
        // the checks; the Tab further down leaves it.
        product.type("3");
        product.screenshot("tprdnew-definicion");
        expectFitsTheScreen(product);
        // Only the moves keep their captions.
        expectPictures(product,
                       {"Panel de Selección", "Modelos y Códigos de Fábrica", "Seleccionar producto de maestro",
                        "Replica pesos", "Confirma la Información Ingresada", "Vuelve al Dialogo Anterior",
                        "Elimina Información", "Ayuda sobre este Dialogo", "Sigue"});
        EXPECT_EQ(actionsEntries(product), (QStringList{"Confirmar", "Cerrar", "Eliminar", "Panel Id On/Off", "Modelos",
                                                        "Elegir Inteligente", "ReplPeso", "Sigue", "Inicio"}));
        product.press("Tab");
        fillCommonPages(product, "tprdnew");
        // The page that takes no input is looked at by Ctrl+Tab; Tab passes it and confirms.
        product.press("Ctrl+Tab");
        EXPECT_TRUE(product.shows("Costo de Ventas"));
        expectPictures(product, {"Inicio"});
        product.screenshot("tprdnew-herencia");
        product.press("Shift+Tab");
        EXPECT_EQ(product.focus(), "ProdComent");
        // Queued before the Tab, because that Tab confirms the product and opens the prices.
        expectPrices("tprdnew");
        product.press("Tab");
        EXPECT_EQ(product.focus(), "Producto");
        EXPECT_TRUE(product.shows("Insertar"));
        product.press("Esc");
    });
    openForm(ctx, "tprdnew", 0);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(auditTrail().join(", "), "Alta producto 100101002003 - CAMISA");

    user.expect("Nuevo Producto", [this](DrivenWindow& product) {
        fill(product, {"200101002003", "", "camisa", "cam", "1", "10", "3", "0"});
        product.screenshot("tkwyprdnew-definicion");
        EXPECT_GT(placeIn(product, "Confirma la Información Ingresada").left(), placeIn(product, "Detalle").right())
            << "the commands stand in a column at the right";
        const QStringList column{"Confirma la Información Ingresada",
                                 "Vuelve al Dialogo Anterior",
                                 "Elimina Información",
                                 "Replica pesos",
                                 "Modelos y Códigos de Fábrica",
                                 "Seleccionar producto de maestro",
                                 "Ayuda sobre este Dialogo"};
        expectColumn(product, column);
        expectPictures(product, column + QStringList{"Panel de Selección", "Sigue"});
        EXPECT_EQ(actionsEntries(product),
                  (QStringList{"Confirmar", "Cerrar", "Eliminar", "Panel Id On/Off", "Modelos", "Elegir Inteligente",
                               "ReplPeso", "Sigue", "Inicio", "SelProveedor"}));
        expectBar(product, {"|<", "<", ">", ">|", "Panel de Selección"});
        EXPECT_LT(placeIn(product, "Panel de Selección").bottom(), placeIn(product, "Producto").top())
            << "and the moves in a bar above";
        expectFitsTheScreen(product);
        product.press("Tab");
        fillCommonPages(product, "tkwyprdnew");
        // Here Tab rests on the button of the page that takes no input.
        product.press("Tab");
        EXPECT_EQ(product.focus(), "Sigue");
        product.screenshot("tkwyprdnew-herencia");
        product.press("Tab");
        EXPECT_EQ(product.focus(), "Proveedor ");
        fill(product, {"501", "", "PC-1"});
        expectPictures(product, {"SelProveedor", "Inicio"});
        product.screenshot("tkwyprdnew-parametros");
        // One audit line exists already, from the product that the standard screen saved above.
        expectPrices("tkwyprdnew", 1);
        // Three fields are filled by now; five more Tabs pass the page's other stops, and the last
        // of them confirms.
        product.press("Tab Tab Tab Tab Tab");
        EXPECT_EQ(product.focus(), "Producto");
        product.press("Esc");
    });
    openForm(ctx, "tkwyprdnew", 0);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(
        committed({PRODUC::Cod_prod, PRODUC::DSTK_PROVE, PRODUC::DSTK_CORTA, PRODUC::DSTK_COD_P, PRODUC::DSTK_BAJA_}),
        "100101002003|0||| 200101002003|501|CAM|PC-1|S");
    EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::ProdGrupCo, PRODUC::ProdComent}),
              "100101002003|3|Algodón peinado\nLavar en frío 200101002003|3|Algodón peinado\nLavar en frío");
    EXPECT_EQ(committed({PRODPR::Cod_lista, PRODPR::Cod_prod}),
              "1|100101002003 1|200101002003 2|100101002003 2|200101002003");
    EXPECT_EQ(committed({STKDEP::Cod_deposi, STKDEP::Cod_prod}),
              "1|100101002003 1|200101002003 2|100101002003 2|200101002003");
    EXPECT_EQ(auditTrail().join(", "), "Alta producto 100101002003 - CAMISA, Alta producto 200101002003 - CAMISA");
}

TEST_F(ProductWindows, F7OnAProductNotYetSavedThenConfirmarGiveOneWholeProductAndF8MovesOn)
{
    user.expect("Nuevo Producto", [this](DrivenWindow& product) {
        fill(product, {"100101002003", "", "camisa", "cam", "1", "10"});
        // The models screen stores the product bare, as it does for any product that it has no row of.
        user.expect("Modelos y Cod. de Fabrica",
                    [](DrivenWindow& models) { models.click("Vuelve al Diálogo Anterior"); });
        product.press("F7");
        EXPECT_EQ(count("PRODUC"), 1);
        // A product whose bare row was stored by the models screen still counts as new, so its
        // prices are asked for.
        expectPrices("tkwyprdnew-modelos");
        product.press("Alt+C");
        EXPECT_EQ(product.focus(), "Producto");
        // With a single stored product, going to the first and going on to the next lead to the
        // same one, so the description stays CAMISA both times.
        product.press("Ctrl+Home");
        EXPECT_EQ(product.text("Detalle"), "CAMISA");
        product.press("F8");
        EXPECT_EQ(product.text("Detalle"), "CAMISA");
        product.press("Esc");
    });
    openForm(ctx, "tkwyprdnew", 0);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::Des_prod, PRODUC::DSTK_IVA, PRODUC::DSTK_BAJA_}),
              "100101002003|CAMISA|3|S");
    EXPECT_EQ(count("STKDEP"), 2);
}

TEST_F(ProductWindowsOnPostgres, AnUpdateKeepsTheCostsThatAnotherProgramStoredOnceTheWeightsWereReplicated)
{
    // Of the flags that the selection panel shows, this subfamily has stock alone, so its row
    // reads S where that of subfamily 10 reads CVS T.
    add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(20), SUBFAM::SFamDesc("CALZADO"), SUBFAM::StkActua("S"),
         SUBFAM::VenActua("N"), SUBFAM::Cod_medida(1), SUBFAM::Com_imputa(1141.001_dec),
         SUBFAM::Ven_Imputa(4111.001_dec), SUBFAM::Cst_Imputa(5111.001_dec), SUBFAM::Cmo_imputa(5111.001_dec)});
    add({MASTER::MastCod(120), MASTER::MastDes("CAMISAS"), MASTER::Cod_famili(1), MASTER::ProdGrupCo(0)});
    add({MASTSF::MastCod(120), MASTSF::SFamCod(10)});
    add({MASTSF::MastCod(120), MASTSF::SFamCod(20)});
    const ColumnValues stored{PRODUC::Cod_famili(1),       PRODUC::ProdMastCo(120),   PRODUC::ProdFactor(1_dec),
                              PRODUC::PridUPre(1_dec),     PRODUC::ProdPeso(0.3_dec), PRODUC::Stkmax_pro(1000_dec),
                              PRODUC::Cosmn_prod(690_dec), PRODUC::DSTK_IVA(3)};
    ColumnValues shirt = stored;
    shirt.push_back(PRODUC::Des_prod("CAMISA"));
    shirt.push_back(PRODUC::SFamCod(10));
    ColumnValues shoe = stored;
    shoe.push_back(PRODUC::Des_prod("ZAPATO"));
    shoe.push_back(PRODUC::SFamCod(20));
    insertProduct(db, 100101002003, shirt);
    insertProduct(db, 100101002004, shoe);
    db.commit();

    user.expect("Nuevo Producto", [this](DrivenWindow& product) {
        EXPECT_EQ(product.text("Detalle"), "CAMISA");
        product.press("Tab Enter");
        product.type("camisa celeste");
        product.press("Enter Tab Tab");
        user.expect("Seleccionar SubFamilia", [](DrivenWindow& panel) {
            EXPECT_THAT(panel.rows(), testing::ElementsAre("10||VESTIMENTA|CVS T", "20||CALZADO|  S"));
            panel.screenshot("tkwyprdnew-subfamilias");
            // Row 1 is the second one, subfamily 20, and Enter takes it back into the field. The
            // shoe has that subfamily already, which is why the replication below reaches it.
            panel.clickCell(1, 0);
            panel.press("Enter");
        });
        product.press("F4");
        EXPECT_EQ(product.text("SubFamilia"), "20");
        product.press("Tab");
        EXPECT_EQ(product.focus(), "Maestro") << "a product of a master takes its group from it";
        product.press("Tab Tab");
        product.type("0.5");
        product.press("Tab");
        // The weight on the screen goes to the master's other products of the subfamily on the screen,
        // and that commit ends the product's lock.
        user.expect("Filtrar productos :", [](DrivenWindow& filter) { filter.click("Confirmar Filtro"); });
        product.click("Replica pesos");
        EXPECT_TRUE(other().update({PRODUC::Cosmn_prod(720_dec), PRODUC::Ucomn_prod(735_dec), PRODUC::DSTK_IVA(1)},
                                   {PRODUC::Cod_prod(100101002003)}));
        other().commit();

        product.click("Sigue");
        EXPECT_EQ(product.focus(), "Factor");
        // The button leads from stock to the notes and then to the page without input. There it
        // has the focus itself, so Enter presses it and opens the parameters.
        product.click("Sigue");
        product.click("Sigue");
        product.press("Enter");
        EXPECT_EQ(product.focus(), "Proveedor ");
        product.press("Tab Tab Tab Tab Tab Tab Tab");
        EXPECT_EQ(product.focus(), "Factor de Empaque");
        product.press("Enter");
        EXPECT_EQ(product.focus(), "Producto");
        product.press("Esc");
    });
    openForm(ctx, "tkwyprdnew", 0);
    EXPECT_EQ(boxes(), "");
    // The shoe has taken the weight 0.5 but keeps 690 and 3. The shirt has its description and
    // subfamily from the screen, and its costs and DSTK_IVA from the other program.
    EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::Des_prod, PRODUC::SFamCod, PRODUC::ProdPeso, PRODUC::Cosmn_prod,
                         PRODUC::Ucomn_prod, PRODUC::DSTK_IVA}),
              "100101002003|CAMISA CELESTE|20|0.5|720|735|1 100101002004|ZAPATO|20|0.5|690|0|3");
}

TEST_F(ProductWindowsOnPostgres, TheStandardScreensUpdateByKeysKeepsTheCostsThatAnotherProgramStoredMeanwhile)
{
    add({MASTER::MastCod(120), MASTER::MastDes("CAMISAS"), MASTER::Cod_famili(1), MASTER::ProdGrupCo(0)});
    add({MASTSF::MastCod(120), MASTSF::SFamCod(10)});
    // Both products belong to master 120. The screen opens on the first, and the second is where
    // the replicated weight must arrive.
    for (const auto& [code, name] : {std::pair{120001001001, "CAMISA"}, {120001002001, "CAMISA M"}})
        insertProduct(db, code,
                      {PRODUC::Des_prod(name), PRODUC::Cod_famili(1), PRODUC::SFamCod(10), PRODUC::ProdMastCo(120),
                       PRODUC::ProdFactor(1_dec), PRODUC::PridUPre(1_dec), PRODUC::ProdReUT("N"),
                       PRODUC::Stkmax_pro(100_dec), PRODUC::Cosmn_prod(690_dec)});
    db.commit();

    user.expect("Nuevo Producto", [this](DrivenWindow& product) {
        product.press("Tab Tab");
        product.type("camisa celeste");
        // Four Tabs go from the description to the weight, since the group is skipped for a
        // product with a master.
        product.press("Tab Tab Tab Tab");
        EXPECT_EQ(product.focus(), "Peso");
        // The weight is not left by Tab, so the click on the button has to take it as it stands in
        // the field.
        product.type("2.5");
        // The replication commits, and with that the product's lock is gone.
        user.expect("Filtrar productos :", [](DrivenWindow& filter) { filter.click("Confirmar Filtro"); });
        product.click("Replica pesos");
        EXPECT_TRUE(other().update({PRODUC::Cosmn_prod(720_dec), PRODUC::Ucomn_prod(735_dec)},
                                   {PRODUC::Cod_prod(120001001001)}));
        other().commit();
        product.press("Alt+C");
        EXPECT_EQ(product.focus(), "Producto");
        product.press("Esc");
    });
    openForm(ctx, "tprdnew", 0);
    EXPECT_EQ(boxes(), "");
    // CAMISA M has the weight 2.5 without having been opened on the screen, and it keeps its cost
    // 690.
    EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::Des_prod, PRODUC::ProdPeso, PRODUC::Cosmn_prod, PRODUC::Ucomn_prod}),
              "120001001001|CAMISA CELESTE|2.5|720|735 120001002001|CAMISA M|2.5|690|0");
}

TEST_F(ProductWindows, EditsKeptAfterNoToTheDiscardQuestionAreWrittenUnderTheCodeThatWentBack)
{
    for (const auto& [code, name] : {std::pair{100101002003, "CAMISA"}, {100101002004, "BUZO"}})
        insertProduct(db, code,
                      {PRODUC::Des_prod(name), PRODUC::Cod_famili(1), PRODUC::SFamCod(10), PRODUC::ProdFactor(1_dec),
                       PRODUC::PridUPre(1_dec), PRODUC::ProdReUT("N"), PRODUC::Stkmax_pro(100_dec)});
    db.commit();
    for (const QString& form : {QString("tprdnew"), QString("tkwyprdnew")}) {
        SCOPED_TRACE(form.toStdString());
        const KeptEdits edits{form,           "Nuevo Producto", "Producto", "Detalle",
                              "100101002003", "100101002004",   "camisa m"};
        // Captures by reference are enough here, because openForm runs the steps before this pass
        // of the loop ends.
        user.expect(edits.title,
                    [&](DrivenWindow& product) { keepEditsAfterNo(product, edits, [this] { return boxes(); }); });
        openForm(ctx, form, 0);
        EXPECT_EQ(boxes(), "");
        EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::Des_prod}), "100101002003|CAMISA M 100101002004|BUZO");
        // Puts the first description back, so that the second screen starts from the same two
        // products.
        EXPECT_TRUE(other().update({PRODUC::Des_prod("CAMISA")}, {PRODUC::Cod_prod(100101002003)}));
        other().commit();
    }
}

TEST_F(ProductWindows, ReturnOnSalirOfAMasterPanelThatListsNothingKeepsTheCodeAndTheEditsAndAsks)
{
    // This product has no master, so the panel opened from its code has nothing to list.
    insertProduct(db, 200101002003,
                  {PRODUC::Des_prod("CAMISA"), PRODUC::Cod_famili(1), PRODUC::SFamCod(10), PRODUC::ProdFactor(1_dec),
                   PRODUC::PridUPre(1_dec), PRODUC::ProdReUT("N"), PRODUC::Stkmax_pro(100_dec)});
    db.commit();
    user.expect("Nuevo Producto", [this](DrivenWindow& product) {
        fill(product, {"200101002003", ""});
        product.type("camisa m");
        product.press("Shift+Tab Shift+Tab");
        ASSERT_EQ(product.focus(), "Producto");
        product.press("F12");
        // The panel was left without a choice, yet leaving the code asks about the edit. The text
        // is still there afterwards, so the question did not cost the user the typed description.
        product.press("Tab");
        EXPECT_EQ(product.text("Detalle"), "CAMISA M");
        EXPECT_EQ(boxes(), "¿Descarta modificaciones? (S/N)");
        product.press("Esc");
    });
    // Queued after the product's steps but played in the middle of them: F12 opens this panel
    // while the product window waits.
    user.expect("Seleccionar producto de maestro", [](DrivenWindow& panel) {
        EXPECT_EQ(panel.rows(), QStringList());
        panel.press("Tab Tab");
        ASSERT_EQ(panel.focus(), "Vuelve al Diálogo Anterior");
        panel.press("Enter");
        EXPECT_FALSE(panel.isOpen());
    });
    openForm(ctx, "tkwyprdnew", 0);
    EXPECT_EQ(boxes(), "");
}

TEST_F(ProductWindows, ConfirmingAMasterPanelThatListsNothingAsksBeforeTheEmptyCodeDropsTheEdits)
{
    insertProduct(db, 200101002003,
                  {PRODUC::Des_prod("CAMISA"), PRODUC::Cod_famili(1), PRODUC::SFamCod(10), PRODUC::ProdFactor(1_dec),
                   PRODUC::PridUPre(1_dec), PRODUC::ProdReUT("N"), PRODUC::Stkmax_pro(100_dec)});
    db.commit();
    // Every way of confirming the panel's current row, of which there is none.
    const std::vector<std::pair<QString, std::function<void(DrivenWindow&)>>> confirmations{
        {"Alt+C", [](DrivenWindow& panel) { panel.press("Alt+C"); }},
        {"Return on Confirmar",
         [](DrivenWindow& panel) {
             panel.press("Tab");
             ASSERT_EQ(panel.focus(), "Confirmar el Producto Seleccionado");
             panel.press("Enter");
         }},
        {"Acciones, Confirmar", [](DrivenWindow& panel) { panel.choose("Confirmar"); }},
        {"Return in every cell", [](DrivenWindow& panel) { panel.press("Enter Enter Enter"); }},
    };
    for (const QString& form : {QString("tprdnew"), QString("tkwyprdnew")}) {
        for (const auto& [way, confirm] : confirmations) {
            // Two screens and four ways of confirming make eight passes; the trace names the pass
            // in which a check failed.
            SCOPED_TRACE((form + ", " + way).toStdString());
            user.expect("Nuevo Producto", [this](DrivenWindow& product) {
                fill(product, {"200101002003", ""});
                ASSERT_EQ(product.focus(), "Detalle");
                product.type("camisa m");
                product.press("Shift+Tab Shift+Tab");
                ASSERT_EQ(product.focus(), "Producto");
                const QString code = product.text("Producto");
                product.press("F12");
                // Closing the panel asks nothing yet; the question comes when the code field is
                // left.
                EXPECT_EQ(boxes(), "");
                product.press("Tab");
                EXPECT_EQ(boxes(), "¿Descarta modificaciones? (S/N)");
                // The panel had no row to give, so the field could have been left empty. The
                // product must stand on its former code again, with the edit intact.
                EXPECT_EQ(product.text("Producto"), code);
                EXPECT_EQ(product.text("Detalle"), "CAMISA M");
                product.screenshot("tprdnew-master-panel-kept-edits");
                product.press("Esc");
            });
            user.expect("Seleccionar producto de maestro", [&confirm](DrivenWindow& panel) {
                EXPECT_EQ(panel.rows(), QStringList());
                confirm(panel);
                EXPECT_FALSE(panel.isOpen());
            });
            openForm(ctx, form, 0);
            EXPECT_EQ(boxes(), "");
            // The edit was never saved, so the next pass finds the description CAMISA again.
            EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::Des_prod}), "200101002003|CAMISA");
        }
    }
}

TEST_F(ProductWindows, APanelAddsThroughTheScreenWhoseSelectOpensThatPanelAgainAboveIt)
{
    // Three windows stand on one another: this panel, the screen that F6 opens, and the same panel
    // again. The Esc here is pressed once the two above have closed.
    user.expect("Seleccionar Productos", [](DrivenWindow& outer) { outer.press("F6 Esc"); });
    user.expect("Nuevo Producto", [](DrivenWindow& product) {
        EXPECT_TRUE(product.shows("Insertar"));
        product.click("Panel de Selección");
        product.press("Esc");
    });
    user.expect("Seleccionar Productos", [](DrivenWindow& inner) { inner.press("Esc"); });
    Arguments panel{Decimal(0), QString("   ")};
    forms.open(ctx, "wselprod", panel);
    EXPECT_EQ(boxes(), "");
}

TEST_F(ProductWindows, TheStandardScreensF7OnAProductNotYetSavedThenConfirmarGiveOneWholeProduct)
{
    user.expect("Nuevo Producto", [this](DrivenWindow& product) {
        fill(product, {"100101002003", "7730001001012", "camisa", "cam", "1", "10", ""});
        fillCommonPages(product, "tprdnew-modelos");
        // The button of a page that takes no input holds the focus there, and Enter presses it.
        product.press("Ctrl+Tab");
        EXPECT_EQ(product.focus(), "Inicio");
        // Leads back to the first page, to the group, which was the last field used there, and not
        // to the code.
        product.press("Enter");
        EXPECT_EQ(product.focus(), "Grupo");
        user.expect("Modelos y Cod. de Fabrica",
                    [](DrivenWindow& models) { models.click("Vuelve al Diálogo Anterior"); });
        product.press("F7");
        EXPECT_EQ(count("PRODUC"), 1);
        // The product and its rows are stored before its prices are entered, and audited after.
        user.expect("Precios de un Producto", [this](DrivenWindow& prices) {
            // These checks run while the confirm below is still waiting for the prices window,
            // which is the moment when the rows exist and the audit line does not.
            EXPECT_EQ(committed({STKDEP::Cod_deposi, STKDEP::Cod_prod}), "1|100101002003 2|100101002003");
            EXPECT_EQ(committed({PRODPR::Cod_lista, PRODPR::Cod_prod}), "1|100101002003 2|100101002003");
            EXPECT_EQ(auditTrail().join(", "), "");
            prices.click("Vuelve al Dialogo Anterior");
        });
        product.press("Alt+C");
        EXPECT_EQ(product.focus(), "Producto");
        EXPECT_TRUE(product.shows("Insertar"));
        product.press("Esc");
    });
    openForm(ctx, "tprdnew", 0);
    EXPECT_EQ(boxes(), "");
    // The bare row from F7 must have taken the values typed before it, down to the line break in
    // the notes. On this screen DSTK_BAJA_ stays empty.
    EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::Des_prod, PRODUC::ProdCodAlt, PRODUC::ProdDetAbr, PRODUC::SFamCod,
                         PRODUC::ProdFactor, PRODUC::PridUPre, PRODUC::ProdPeso, PRODUC::ProdReUT, PRODUC::Stkmin_pro,
                         PRODUC::Stkmax_pro, PRODUC::ProdComent, PRODUC::DSTK_BAJA_}),
              "100101002003|CAMISA|7730001001012|CAM|10|1|1|0.5|N|5|100|Algodón peinado\nLavar en frío|");
    EXPECT_EQ(auditTrail().join(", "), "Alta producto 100101002003 - CAMISA");
}

/// How much of a tab's caption is drawn dark: more when it is written in bold.
int inkOfTab(QTabBar& tabs, int tab)
{
    // Draws the tab as it looks at this moment, so the result depends on which page is in front.
    const QImage drawn = tabs.grab(tabs.tabRect(tab)).toImage();
    int ink = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            ink += qGray(drawn.pixel(x, y)) < 128 ? 1 : 0;
    }
    return ink;
}

TEST_F(ProductWindows, EachPageHasItsButtonsInItsLowerRightCornerItsTabStaysPutAndTheBandsDateHasNoTip)
{
    insertProduct(db, 100101002003,
                  {PRODUC::Des_prod("CAMISA"), PRODUC::Cod_famili(1), PRODUC::SFamCod(10), PRODUC::ProdGrupCo(3),
                   PRODUC::ProdFactor(1_dec), PRODUC::PridUPre(1_dec), PRODUC::ProdReUT("N"),
                   PRODUC::Stkmax_pro(100_dec)});
    db.commit();
    for (const QString name : {"tprdnew", "tkwyprdnew"}) {
        SCOPED_TRACE(name.toStdString());
        user.expect("Nuevo Producto", [&](DrivenWindow& product) {
            const auto* date = product.widget()->findChild<QLabel*>("today");
            ASSERT_NE(date, nullptr);
            EXPECT_EQ(date->toolTip(), "");
            auto* pages = product.widget()->findChild<QTabWidget*>();
            // Measured before the first Ctrl+Tab, while the first page is still in front.
            const int firstInk = inkOfTab(*pages->tabBar(), 0);
            // Reads the places afresh at each call; compared with the first reading they show
            // whether a tab shifts when another page comes to the front.
            const auto tabPlaces = [pages] {
                QList<QRect> places;
                for (int tab = 0; tab < pages->count(); ++tab)
                    places << pages->tabBar()->tabRect(tab);
                return places;
            };
            const QList<QRect> firstPlaces = tabPlaces();
            for (int page = 0; page < pages->count(); ++page) {
                SCOPED_TRACE(page);
                // The Ctrl+Tab at the end of each pass must turn exactly one page, or the checks
                // would fall on the wrong one.
                ASSERT_EQ(pages->currentIndex(), page);
                EXPECT_EQ(tabPlaces(), firstPlaces) << "whichever page is in front";
                const QWidget* shown = pages->currentWidget();
                // The last page leads back and the others go on: with five pages, 0 to 3 have
                // Sigue and 4 has Inicio.
                const QString tip = page + 1 < pages->count() ? "Sigue" : "Inicio";
                const auto buttons = shown->findChildren<QAbstractButton*>();
                const auto button = std::ranges::find(buttons, tip, &QAbstractButton::toolTip);
                ASSERT_NE(button, buttons.end());
                const QRect place((*button)->mapTo(shown, QPoint()), (*button)->size());
                // The button must end within 30 pixels of the page's right and lower edges: on a
                // page 800 wide its last column must lie beyond 770.
                EXPECT_GT(place.right(), shown->width() - 30);
                EXPECT_GT(place.bottom(), shown->height() - 30);
                product.screenshot(name + "-pagina-" + QString::number(page + 1));
                product.press("Ctrl+Tab");
            }
            // Back on the first page, which the second firm's screen writes in bold only while it is in front.
            ASSERT_EQ(pages->currentIndex(), 0);
            // One more Ctrl+Tab brings the second page to the front, so the first tab can be
            // measured without its bold.
            product.press("Ctrl+Tab");
            if (name == u"tkwyprdnew") {
                // Asks for more than a tenth more ink, in whole numbers: 120 against 100 passes
                // with 1200 over 1100, while 110 against 100 fails with 1100 on both sides.
                EXPECT_GT(firstInk * 10, inkOfTab(*pages->tabBar(), 0) * 11) << "than when it is not in front";
            }
            product.press("Esc");
        });
        openForm(ctx, name, 0);
    }
}

TEST_F(ProductWindows, TheSecondFirmsScreenRestsOnTheButtonOfThePageInFrontAndGoesBackToItsLastField)
{
    // Made and kept without stock: the stock page takes only its first two fields.
    add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(40), SUBFAM::SFamDesc("CONFECCION"), SUBFAM::StkActua("N"),
         SUBFAM::VenActua("S"), SUBFAM::PdxActua("S"), SUBFAM::Cod_medida(1), SUBFAM::Com_imputa(1141.001_dec),
         SUBFAM::Ven_Imputa(4111.001_dec), SUBFAM::Cst_Imputa(5111.001_dec), SUBFAM::Cmo_imputa(5111.001_dec)});
    user.expect("Nuevo Producto", [](DrivenWindow& product) {
        fill(product, {"200101002003", "", "camisa", "cam", "1", "40", "3", "0"});
        product.press("Tab");
        EXPECT_EQ(product.focus(), "Peso");
        fill(product, {"0.5", "", "", "0", "0", "0", "0", "", "", "", "40"});
        product.press("Tab");
        EXPECT_EQ(product.focus(), "Factor");
        product.press("Tab Tab");
        ASSERT_EQ(product.focus(), "Sigue");
        // Several pages have a button Sigue, so the name of the focus alone does not tell which
        // page it is on; a visible field of the stock page does.
        EXPECT_TRUE(product.field("Múltiplo de")->isVisible()) << "on the page in front";
        product.screenshot("tkwyprdnew-stock-sigue");
        product.press("Shift+Tab");
        EXPECT_EQ(product.focus(), "Múltiplo de");
        product.press("Tab Enter");
        EXPECT_EQ(product.focus(), "ProdComent");
        product.press("Esc");
    });
    openForm(ctx, "tkwyprdnew", 0);
}

TEST_F(ProductWindows, TheStandardScreenPromptsTheSubfamilyAndReplicatesAWeightThroughTheRealPanels)
{
    add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(20), SUBFAM::SFamDesc("ROPA DE CAMA"), SUBFAM::StkActua("N"),
         SUBFAM::VenActua("N"), SUBFAM::PdxActua("N"), SUBFAM::Cod_medida(1), SUBFAM::Com_imputa(1141.001_dec),
         SUBFAM::Ven_Imputa(4111.001_dec), SUBFAM::Cst_Imputa(5111.001_dec), SUBFAM::Cmo_imputa(5111.001_dec)});
    add({MASTER::MastCod(120), MASTER::MastDes("CAMISA"), MASTER::Cod_famili(1), MASTER::ProdGrupCo(0)});
    add({MASTSF::MastCod(120), MASTSF::SFamCod(10)});
    const ColumnValues stored{PRODUC::Cod_famili(1),   PRODUC::SFamCod(10),   PRODUC::ProdFactor(1_dec),
                              PRODUC::PridUPre(1_dec), PRODUC::ProdReUT("N"), PRODUC::Stkmax_pro(100_dec)};
    // Joins a product's own values with the shared ones. It takes its list by value and only reads
    // the shared set, which stays the same for the next product.
    const auto with = [&stored](ColumnValues values) {
        values.insert(values.end(), stored.begin(), stored.end());
        return values;
    };
    // The lowest code has no master, and the screen opens on it. Ctrl+PgDown later leads to the
    // first of the two products of master 120.
    insertProduct(db, 100101002003, with({PRODUC::Des_prod("SABANA")}));
    for (const qint64 code : {120001001001, 120001002001})
        insertProduct(db, code, with({PRODUC::Des_prod("CAMISA"), PRODUC::ProdMastCo(120)}));
    db.commit();

    user.expect("Nuevo Producto", [this](DrivenWindow& product) {
        // Without a master the button is off, and the menu's entry still asks for the filter.
        EXPECT_FALSE(product.field("Replica pesos")->isEnabled());
        user.expect("Filtrar productos :", [](DrivenWindow& filter) { filter.press("Esc"); });
        product.choose("ReplPeso");

        product.press("Tab Tab Tab Tab Tab");
        EXPECT_EQ(product.focus(), "SubFamilia");
        user.expect("Seleccionar SubFamilia", [](DrivenWindow& panel) { panel.press("Down Enter"); });
        product.press("F4");
        EXPECT_EQ(product.focus(), "SubFamilia");
        EXPECT_EQ(product.text("SubFamilia"), "20");
        // Enter travels as Tab does: past the last field of a page onto the next.
        product.press("Enter Enter");
        EXPECT_EQ(product.focus(), "Peso");
        product.press("Alt+C");
        EXPECT_EQ(product.focus(), "Producto");

        product.press("Ctrl+PgDown");
        EXPECT_TRUE(product.field("Replica pesos")->isEnabled());
        // With a master the group is passed over.
        product.press("Enter Enter Enter Enter Enter Enter");
        EXPECT_EQ(product.focus(), "Peso");
        product.type("2.5");
        user.expect("Filtrar productos :", [](DrivenWindow& filter) { filter.press("Alt+C"); });
        product.click("Replica pesos");
        product.press("Esc");
    });
    openForm(ctx, "tprdnew", 0);
    EXPECT_EQ(boxes(), "");
    // The weight 2.5 has reached the master's other product. The one on the screen stays at 0,
    // because it was left with Esc and never confirmed.
    EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::SFamCod, PRODUC::ProdPeso}),
              "100101002003|20|0 120001001001|10|0 120001002001|10|2.5");
}

TEST_F(ProductScreenOnSqlite, ACodeThatTheCallerFixesKeepsTheScreenOnItAndAPageOutOfReachIsNotShown)
{
    insertProduct(db, 100101002003, {PRODUC::Des_prod("CAMISA")});
    db.commit();
    // A code other than 0 fixes the screen on that product. This one is not stored, so the screen
    // starts as an insert.
    arguments = {Decimal(100101002004)};
    open(tprdnew(arguments));
    EXPECT_THAT(shown().toStdString(), testing::StartsWith("INS 100101 002 004|[]|"));
    // With a free code these commands could lead to the stored 100101002003; here the screen has
    // to stay put.
    run(First, Next, Select);
    EXPECT_THAT(shown().toStdString(), testing::StartsWith("INS 100101 002 004|[]|"));

    // "Inicio" from the menu, on a page that has no page four places before it.
    press("INICIO");
    // Page 0 is in front, and four places before it there is no page, so the event leaves the
    // screen where it is.
    EXPECT_EQ(screen->frontPage(), 0);
}

TEST_F(ProductScreenOnSqlite, TheSecondFirmsNewCodesLieAboveAMillionAndHaveNoColour)
{
    openScreen(tkwyprdnew);
    // Both limits are tried from both sides: 1000000 is refused and 1000001 taken, 9999999999001
    // is refused and 9999999999000 taken.
    const std::vector<std::pair<QString, QString>> cases{
        {"1000000", "El Código no puede ser menor de 1000000"},
        {"1000001", ""},
        {"9999999999001", "El producto no puede tener color"},
        {"9999999999000", ""},
    };
    for (const auto& [code, refusal] : cases) {
        type(code);
        run(NextField);
        EXPECT_EQ(boxes(), refusal) << code.toStdString();
        // An accepted code has moved the focus on, so a step back is needed before the next one is
        // typed; a refused code has kept the focus.
        if (refusal.isEmpty())
            run(PreviousField);
    }
}

TEST_F(ProductScreenOnSqlite, OnTheFirstFirmsInstallationsTheSecondFirmsScreenTakesLowCodes)
{
    // This row marks an installation of the first firm. Without it 500 would fall under the limit
    // of 1000000 and be refused.
    add({FOLDER::CarpTipo("BRIV"), FOLDER::CarpNro(1)});
    openScreen(tkwyprdnew);
    enter({"500"});
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(screen->mode(), RecordMode::Insert);
    EXPECT_EQ(screen->focusedField()->column.name, std::string("ProdCodAlt"));
}

TEST_F(ProductScreenOnSqlite, SelProveedorChoosesASupplierOnlyFromTheSuppliersField)
{
    add({ACREED::Nro_acreed(501), ACREED::Nom_acreed("ARAZA"), ACREED::AcreRzSoc("TEXTIL ARAZA S.A.")});
    insertProduct(db, 100101002003,
                  {PRODUC::Des_prod("CAMISA"), PRODUC::Cod_famili(1), PRODUC::SFamCod(10), PRODUC::ProdFactor(1_dec),
                   PRODUC::PridUPre(1_dec), PRODUC::Stkmax_pro(100_dec)});
    db.commit();
    panel("wselacre", {Decimal(0)}, Decimal(501));
    openScreen(tkwyprdnew);
    screen->showPage(5);
    ASSERT_EQ(screen->focusedField()->column, PRODUC::DSTK_PROVE);
    const ScreenEvent& choose = *std::ranges::find(screen->definition().events, "SELPROVEEDOR", &ScreenEvent::name);
    EXPECT_TRUE(screen->isEnabled(choose));
    screen->run(choose);
    // The panel is opened with the supplier on the screen, still 0, and its answer 501 goes into
    // the field.
    EXPECT_EQ(panelCalls.join(", "), "wselacre 0");
    EXPECT_EQ(trimRight(toText(screen->level().value(supplierName))), "") << "the name follows when the field is left";
    run(NextField);
    EXPECT_EQ(trimRight(toText(screen->level().value(supplierName))), "TEXTIL ARAZA S.A.");

    run(NextField);
    EXPECT_EQ(screen->focusedField()->column, PRODUC::DSTK_COD_P);
    // The event stays enabled on other fields as well, so its own run has to look at which field
    // has the focus.
    EXPECT_TRUE(screen->isEnabled(choose));
    screen->run(choose);
    EXPECT_EQ(panelCalls.join(", "), "wselacre 0") << "from any other field it does nothing";
    EXPECT_EQ(boxes(), "");
}

} // namespace
} // namespace telvoran
