/*
 * Checks the screen that keeps the models of a product, with their years, in one grid and its
 * factory codes in another. The fixture seeds a shirt with one row in each grid, and openOn passes
 * the product in an argument list. A visit is one transaction that also holds the product's row:
 * changes appear in the grids at once and are committed when the screen is left. The tests
 * therefore compare rows(), the grid, with committed(), the database. Most run commands on the
 * screen; the last works its window by keys.
 */
#include "panels/panels.h"
#include "screens/products/models_screen.h"
#include "screens/screens.h"
#include "support/forms/screen_fixture.h"
#include "support/widgets/window_driver.h"
#include "tables/installation.h"
#include "tables/products.h"

namespace telvoran {
namespace {

using testing::ElementsAre;

// Too large for 32 bits, hence qint64; the window shows it grouped as 100500 002 001.
constexpr qint64 shirt = 100'500'002'001;
const QString rowQuestion = "¿Los datos son correctos? (S/N)";

/// The shirt belongs to model OXF-2024 in 2024, and has one factory code.
template <typename Erp>
class ModelsScreen : public ScreenFixture<Erp> {
protected:
    void SetUp() override
    {
        Erp::SetUp();
        if (this->IsSkipped())
            return;
        // SLIM-25 has a year 1899 so that this value passes the search among the model's years and
        // reaches the range check, which refuses it.
        for (const ColumnValues& row : std::vector<ColumnValues>{
                 {PRODUC::Cod_prod(shirt), PRODUC::Des_prod("Camisa oxford"), PRODUC::ProdCodAlt("7730001"),
                  PRODUC::ProdPeso(0.28_dec)},
                 {COMODE::Cod_modelo("OXF-2024"), COMODE::Des_modelo("Oxford clásica"), COMODE::MarkCod("ARAZÁ")},
                 {COMODE::Cod_modelo("SLIM-25"), COMODE::Des_modelo("OXFORD ENTALLADA")},
                 {ANIOS::Cod_modelo("OXF-2024"), ANIOS::ModeAnio(2024)},
                 {ANIOS::Cod_modelo("OXF-2024"), ANIOS::ModeAnio(2025)},
                 {ANIOS::Cod_modelo("SLIM-25"), ANIOS::ModeAnio(1899)},
                 {ANIOS::Cod_modelo("SLIM-25"), ANIOS::ModeAnio(2026)},
                 {PROMOD::Cod_prod(shirt), PROMOD::Cod_modelo("OXF-2024"), PROMOD::ModeAnio(2024)},
                 {CODFAB::Cod_prod(shirt), CODFAB::Cod_fabric("AZ-210"), CODFAB::Des_fabric("OXFORD"),
                  CODFAB::Fecha_fabr(Date(2025, 8, 1))}})
            this->add(row);
    }

    void openOn(qint64 product)
    {
        // The list is a member because the screen works on it after this call returns, and a test
        // reads the code back from it once the screen has closed.
        arguments = {Decimal(product)};
        this->open(tprdold(arguments));
    }

    /// The nightgown's model, as an earlier version stored its code pasted with the accent apart, in each
    /// table that holds it: its years and the shirt's rows name it so too.
    void addModelStoredApart()
    {
        // The rows go in with the accented letter as one character and are rewritten by plain
        // statements below. All three tables have to change alike, or the years and the shirt's
        // row would no longer match the model.
        this->add({COMODE::Cod_modelo("CAMISÓN"), COMODE::Des_modelo("CAMISÓN DE NOCHE")});
        this->add({ANIOS::Cod_modelo("CAMISÓN"), ANIOS::ModeAnio(2024)});
        this->add({PROMOD::Cod_prod(shirt), PROMOD::Cod_modelo("CAMISÓN"), PROMOD::ModeAnio(2024)});
        for (const char* table : {"COMODE", "ANIOS", "PROMOD"}) {
            const QString statement = QString("UPDATE %1 SET Cod_modelo = ? WHERE Cod_modelo = ?").arg(table);
            // A failed ASSERT returns from this helper alone; the calling test goes on and is
            // still marked as failed.
            ASSERT_TRUE(this->db.execute(statement, {QString("CAMISO\u0301N"), QString("CAMISÓN")}));
        }
        this->db.commit();
        // Proves that the database tells the two spellings apart. If it took them as equal, the
        // checks that follow would pass without testing anything.
        ASSERT_EQ(this->count("COMODE WHERE Cod_modelo = ?", {QString("CAMISÓN")}), 0);
    }

    /// The model stored apart shows its name, and its code typed again reaches its row.
    void checkModelStoredApart()
    {
        addModelStoredApart();
        openOn(shirt);
        EXPECT_EQ(this->boxes(), "");
        QStringList shown = models();
        // The grid gives the code as it is stored, with the accent as a separate mark; joining the
        // two allows a comparison with ordinary literals.
        shown.replaceInStrings("O\u0301", "Ó");
        EXPECT_THAT(shown, ElementsAre("CAMISÓN|CAMISÓN DE NOCHE||2024", "OXF-2024|OXFORD CLÁSICA|ARAZÁ|2024"));

        // Rows count from 0 and two are listed, so 2 is the row for a new entry. The code typed
        // there has its accent in one piece, unlike the stored one.
        this->screen->focus(PROMOD::Cod_modelo, 2);
        this->enter({"camisón"});
        EXPECT_EQ(this->boxes(), "") << "the model is there";
        EXPECT_EQ(this->shown().replace("O\u0301", "Ó"), "UPD CAMISÓN|CAMISÓN DE NOCHE||[2024]")
            << "the code typed again reaches its row";
        this->op.answers = {Answer::Yes};
        this->type("2024");
        this->run(ScreenCommand::Exit);
        EXPECT_EQ(this->count("PROMOD"), 2) << "the code is not taken twice";
        // The row keeps the spelling it was stored with; typing the code the other way does not
        // rewrite it.
        EXPECT_EQ(this->count("PROMOD WHERE Cod_modelo = ?", {QString("CAMISO\u0301N")}), 1);
    }

    QStringList models() { return this->rows(PROMOD::Cod_modelo); }
    QStringList factoryCodes() { return this->rows(CODFAB::Cod_fabric); }
    QString storedModels() { return this->committed({PROMOD::Cod_prod, PROMOD::Cod_modelo, PROMOD::ModeAnio}); }
    QString storedCodes() { return this->committed({CODFAB::Cod_fabric, CODFAB::Des_fabric, CODFAB::Fecha_fabr}); }

    Arguments arguments;
};

using ModelsOfAProduct = ModelsScreen<ErpTest>;
using ModelsOfAProductOfTwoUsers = ModelsScreen<PostgresTest>;

TEST_F(ModelsOfAProduct, OpensInTheModelsWithTheProductWrittenBackAndClosesWhenLeft)
{
    openOn(shirt);
    EXPECT_EQ(screen->level().definition().table.name, QString("PROMOD"));
    EXPECT_EQ(shown(), "UPD [OXF-2024]|OXFORD CLÁSICA|ARAZÁ|2024");
    EXPECT_THAT(factoryCodes(), ElementsAre("AZ-210|OXFORD|01/08/2025"));
    // One product is fixed by the caller, so there is no other to move to or to select.
    for (const ScreenCommand command : {Next, Previous, First, Last, Select})
        EXPECT_FALSE(screen->isEnabled(command));

    // The first Escape goes from the models to the factory codes and the second closes the screen.
    run(Escape);
    EXPECT_EQ(screen->level().definition().table.name, QString("CODFAB"));
    run(Escape);
    EXPECT_TRUE(screen->isClosed());
    // The product comes out as it was seeded, its description still in mixed case, although the
    // grid shows the model's description in capitals.
    EXPECT_EQ(committed({PRODUC::Cod_prod, PRODUC::Des_prod, PRODUC::ProdCodAlt, PRODUC::ProdPeso}),
              QString::number(shirt) + "|Camisa oxford|7730001|0.28");
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(valueAs<qint64>(arguments[0]), shirt);
}

TEST_F(ModelsOfAProduct, ACodeWithoutAProductGetsABareOneAndCodeZeroNothing)
{
    openOn(123);
    // The bare product exists at this moment inside the screen's own transaction, where the other
    // connection cannot see it.
    EXPECT_FALSE(other().find({PRODUC::Cod_prod(123)})) << "nothing is committed before the screen is left";
    run(Exit);
    const Row bare = db.find({PRODUC::Cod_prod(123)});
    EXPECT_TRUE(bare[PRODUC::Des_prod].trimmed().isEmpty() && bare[PRODUC::ProdFactor].isZero());
    EXPECT_EQ(count("PRODUC"), 2);

    openOn(0);
    EXPECT_TRUE(screen->isClosed());
    EXPECT_EQ(boxes(), "El Código no puede ser Nulo");
    // Still the shirt and product 123: code zero closes the screen before anything is added.
    EXPECT_EQ(count("PRODUC"), 2);
}

TEST_F(ModelsOfAProduct, AModelIsStoredWithOneOfItsYearsAfterTheQuestion)
{
    openOn(shirt);
    screen->focus(PROMOD::Cod_modelo, 1);
    enter({"nada"});
    EXPECT_EQ(boxes(), "No existe \"Modelo\"..");
    // The code is accepted in lower case and stays in the row, so the entries that follow are
    // tries at the year alone: 2025 and 3000 are not years of this model, 1899 is one but out of
    // range, and 2026 is good.
    enter({"slim-25", "2025"});
    EXPECT_EQ(boxes(), "No existe \"Años de Modelo\"..");
    enter({"3000"});
    EXPECT_EQ(boxes(), "No existe \"Años de Modelo\"..") << "the model's years are looked at before the range";
    enter({"1899"});
    EXPECT_EQ(boxes(), "Campo Año de Variante del Modelo fuera de rango");
    op.answers = {Answer::No};
    enter({"2026"});
    EXPECT_EQ(boxes(), rowQuestion);
    // The No leaves the row unfinished with the focus on its year.
    EXPECT_EQ(shown(), "INS SLIM-25|OXFORD ENTALLADA||[2026]");
    // With no answer queued the default applies, and for this question it is Yes: the row is
    // stored. The delete question defaults to No.
    enter({""});
    EXPECT_EQ(boxes(), rowQuestion);
    EXPECT_THAT(models(), ElementsAre("OXF-2024|OXFORD CLÁSICA|ARAZÁ|2024", "SLIM-25|OXFORD ENTALLADA||2026"));

    // A listed model's code typed again moves to its row, whose year is then changed.
    enter({"OXF-2024"});
    EXPECT_EQ(shown(), "UPD OXF-2024|OXFORD CLÁSICA|ARAZÁ|[2024]");
    type("2025");
    run(Exit);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(storedModels(), QString("%1|OXF-2024|2024 %1|SLIM-25|2026").arg(shirt))
        << "a row left by Salir is not written";
}

TEST_F(ModelsOfAProduct, TheYearsPanelMayHandBackAnotherModelWhichIsCheckedAgain)
{
    // This panel opens no window: it answers at once with a model and a year, in the order of the
    // two arguments it is registered with.
    forms.add({"wselanio", RegisteredForm::Kind::Panel, {QString(), Decimal(0)}, [](Context&, Arguments& chosen) {
                   chosen = {QString("SLIM-25"), Decimal(2026)};
               }});
    openOn(shirt);
    screen->focus(PROMOD::ModeAnio, 0);
    run(Prompt);
    // Only the code and the year came back from the panel, so the description and the brand are
    // still those of OXF-2024 until the code is checked.
    EXPECT_EQ(shown(), "UPD SLIM-25|OXFORD CLÁSICA|ARAZÁ|[2026]");
    run(NextField);
    EXPECT_EQ(boxes(), "No existe \"Años de Modelo\"..");
    EXPECT_EQ(shown(), "INS SLIM-25|OXFORD ENTALLADA||[0]")
        << "the code came back changed, so it begins a new model rather than give the listed one its year";
    EXPECT_THAT(models(), ElementsAre("OXF-2024|OXFORD CLÁSICA|ARAZÁ|2024"));
}

TEST_F(ModelsOfAProduct, FactoryCodesKeepTheirCaseAndAskBeforeARowIsLeftChanged)
{
    openOn(shirt);
    run(Escape);
    screen->focus(CODFAB::Cod_fabric, 1);
    // The code keeps its lower case while the description goes to capitals. The empty date is
    // allowed and is read back as "  /  /".
    enter({"az-ox-p", "muestra", ""});
    EXPECT_EQ(boxes(), rowQuestion);
    EXPECT_THAT(factoryCodes(), ElementsAre("AZ-210|OXFORD|01/08/2025", "az-ox-p|MUESTRA|"));

    // The code of a listed row typed on the new row reaches that row; a change there is asked about.
    enter({"AZ-210", "de temporada"});
    op.answers = {Answer::Yes};
    // Moving from the listed row to the one for a new entry is what leaves it, so the question
    // about the changed description comes here.
    screen->focus(CODFAB::Cod_fabric, 2);
    EXPECT_EQ(boxes(), rowQuestion);
    run(Exit);
    EXPECT_EQ(storedCodes(), "AZ-210|DE TEMPORADA|01/08/25 az-ox-p|MUESTRA|  /  /");
}

TEST_F(ModelsOfAProduct, AFactoryCodeMayBeBlankOncePerProduct)
{
    openOn(shirt);
    run(Escape);
    op.answers = {Answer::Yes, Answer::Yes};
    for (const char* description : {"sin código", "otra vez"}) {
        // The number of listed rows is also the index of the new-entry row. It is read again on
        // each pass because the first pass adds a row: 1, then 2.
        screen->focus(CODFAB::Cod_fabric, static_cast<int>(factoryCodes().size()));
        enter({"", description, ""});
    }
    EXPECT_EQ(boxes(), rowQuestion + " / " + rowQuestion);
    run(Exit);
    EXPECT_EQ(storedCodes(), "|OTRA VEZ|  /  / AZ-210|OXFORD|01/08/25")
        << "the second blank code reaches the row of the first";
}

TEST_F(ModelsOfAProduct, EliminarTakesTheCurrentRowOfTheGridAloneAndLeavingCommitsIt)
{
    openOn(shirt);
    // No answer is queued, so the default No keeps the row. boxes() reports what has appeared
    // since it was last read, which is why the later check finds a single question.
    run(Delete);
    EXPECT_EQ(boxes(), deleteQuestion) << "No is preselected";
    op.answers = {Answer::Yes};
    run(Delete);
    EXPECT_THAT(models(), ElementsAre());
    // The grid is already empty while the database still has the row; the delete is committed on
    // leaving.
    EXPECT_EQ(storedModels(), QString("%1|OXF-2024|2024").arg(shirt));
    run(Delete);
    EXPECT_EQ(boxes(), deleteQuestion) << "nothing is asked on the new-entry row";
    run(Exit);
    EXPECT_EQ(storedModels(), "");
    EXPECT_EQ(count("PRODUC"), 1);
}

TEST_F(ModelsOfAProduct, AModelThatAnEarlierVersionStoredWithItsAccentApartIsFoundAndNotTakenAgain)
{
    checkModelStoredApart();
}

TEST_F(ModelsOfAProductOfTwoUsers, AModelThatAnEarlierVersionStoredWithItsAccentApartIsFoundAndNotTakenAgain)
{
    // The same steps as above, on the PostgreSQL fixture.
    checkModelStoredApart();
}

TEST_F(ModelsOfAProductOfTwoUsers, AProductThatAnotherHoldsClosesTheScreenAndTheVisitHoldsItsRows)
{
    // This lock makes the first opening fail. It is released by the commit below, after which the
    // screen can open and take the row itself.
    other().findForUpdate({PRODUC::Cod_prod(shirt)});
    openOn(shirt);
    EXPECT_TRUE(screen->isClosed());
    EXPECT_EQ(boxes(), "Registro reservado por otro");
    other().commit();

    openOn(shirt);
    EXPECT_EQ(other().findForUpdate({PRODUC::Cod_prod(shirt)}, {}, OnLock::Report).status(), DataStatus::Locked);
    screen->focus(PROMOD::ModeAnio, 0);
    op.answers = {Answer::Yes};
    enter({"2025"});
    // Leaves the models for the factory codes. The year is changed in the open transaction, so the
    // committed one is still 2024.
    run(Escape);
    EXPECT_EQ(storedModels(), QString("%1|OXF-2024|2024").arg(shirt));
    run(Escape);
    EXPECT_EQ(storedModels(), QString("%1|OXF-2024|2025").arg(shirt));
    // With the visit over, the product's row is free again for the other connection.
    EXPECT_TRUE(other().findForUpdate({PRODUC::Cod_prod(shirt)}, {}, OnLock::Report));
}

TEST_F(ModelsOfAProduct, InItsWindowAModelAndAFactoryCodeAreTypedAndEscStoresThem)
{
    registerPanels(forms);
    registerScreens(forms);
    add({EMPRES::Cod_empres(0), EMPRES::Des_empres("TIENDAS DEL PLATA S.A.")});
    add({LOGIN::LogiWkSt("CAJA1"), LOGIN::WkstUsua(417), LOGIN::SucuCod(23)});
    // Without its row the models grid opens empty, and the keys below begin a new model straight
    // away.
    db.remove({PROMOD::Cod_prod(shirt)});
    db.commit();
    WindowDriver user;
    user.expect("Modelos y Cod. de Fabrica", [](DrivenWindow& window) {
        EXPECT_EQ(window.text("Producto"), "100500 002 001");
        EXPECT_EQ(window.focus(), "Código");
        window.press("F2");
        EXPECT_TRUE(window.shows("TPrdOld") && window.shows("417") && window.shows("23"))
            << "the user's and the branch's codes come and go with the screen id";
        window.press("F2");
        // Opens the models panel, whose handler is queued further down, before the form opens; its
        // Enter picks the first model listed.
        window.press("F4");
        window.press("Tab Tab Tab");
        window.type("2025");
        window.press("Tab");
        window.press("Esc");
        // AZ-210 is the listed factory code, so one step down reaches the row for a new one.
        window.press("Down");
        window.type("fx-9");
        window.press("Tab");
        window.type("reposición");
        window.press("Tab Tab");
        window.screenshot("tprdold");
        window.press("Esc");
    });
    user.expect("Seleccionar Modelos", [](DrivenWindow& panel) { panel.press("Enter"); });
    // One Yes for the model's row and one for that of the factory code.
    op.answers = {Answer::Yes, Answer::Yes};
    openForm(ctx, "tprdold", shirt);
    EXPECT_EQ(storedModels(), QString("%1|OXF-2024|2025").arg(shirt));
    EXPECT_EQ(storedCodes(), "AZ-210|OXFORD|01/08/25 fx-9|REPOSICIÓN|  /  /");
}

} // namespace
} // namespace telvoran
