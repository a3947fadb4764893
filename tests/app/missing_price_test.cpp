/*
 * Checks what posting a sale does when the shirt it sold has no cost price: a dialog asks for one,
 * and the answer decides which cost lines are written. The NightJob tests run the loop in this
 * process and script its windows beforehand with user.expect, in the order in which they will
 * open. The last test starts the daemon as a process and presses keys on its windows. The outcome
 * is read with costLines once the queued job is done.
 */
#include "app/all_forms.h"
#include "daemon/scheduling_loop.h"
#include "library/controls/application.h"
#include "panels/missing_price.h"
#include "sandbox/daemon_process.h"
#include "sandbox/outside_world.h"
#include "sandbox/sales.h"
#include "sandbox/seed.h"
#include "support/widgets/form_fixture.h"
#include "tables/entries.h"
#include "tables/jobs.h"
#include "tables/preferences.h"
#include "tables/prices.h"

// The invented company costs its sales by list price, and the list of costs does not exist yet. A cost
// is looked up twice: in pesos, and in dollars at the day's 39.98.

namespace telvoran {
namespace {

using namespace std::chrono_literals;

const QString prompt = "Prompt para altas de Precios";
const QString listScreen = "Precios Parametrizada";
const QString occasionalEntry = "Ingreso Ocasional de un Precio";

void queueTwoShirts(Database& db, Date sold)
{
    db.update({SPRF::PrefCriter("PREC")}, {SPRF::SPrfCod(preferencesRow)});
    sandbox::addSale(db, sold, {.key = {"FCTIC A", 48211}, .lines = {{100101002003, 2}}});
    sandbox::queuePostingJobs(db, sold);
}

bool isJobDone(Database& db)
{
    return db.exists({COBOL::TaskTipo("ASIE"), COBOL::CoboStat(JobState::Done)});
}

/// "account side pesos dollars"
QStringList costLines(Database& db)
{
    QStringList lines;
    // The condition on Asto_actua keeps the cost entries and leaves out the sale's own, so a sale
    // posted without a cost gives an empty list.
    for (const Row& line : db.all("SELECT Cod_imputa, Debe_haber, Imp_mn, Dol_ajusta FROM LINAST L, CABAST C"
                                  " WHERE L.Nro_asient = C.Nro_asient AND Asto_actua = 'X' ORDER BY Cod_imputa"))
        lines << QStringList{line[LINAST::Cod_imputa].toString(), line[LINAST::Debe_haber],
                             line[LINAST::Imp_mn].toString(), line[LINAST::Dol_ajusta].toString()}
                     .join(u' ');
    return lines;
}

class NightJob : public FormTest {
protected:
    NightJob()
    {
        forms = allForms();
        ctx.missingPriceDialog = &window;
        clock.time.sinceMidnight = 5h;
        sandbox::loadSeed(db, clock.today());
        queueTwoShirts(db, clock.today() - 1);
    }

    /// The real loop and job queue, on a night on which the outside world has nothing to say.
    void runLoop()
    {
        LoopSteps steps = daemonSteps(ctx);
        // The steps that would reach outside are replaced by ones that return at once; the rest of
        // daemonSteps stays as it is.
        steps.probeAuthority = steps.workOutbox = [] { return true; };
        steps.issueDocument = [](const DocumentKey&) {};
        steps.loadCertificate = steps.fetchDollarRate = steps.readMailbox = steps.sendDailyReports =
            steps.answerSuppliers = steps.mailFirms = [] {};
        // The clock starts at five, so a job that never finishes stops the loop at six and fails
        // the check below instead of hanging.
        PDemZovBvo(ctx, steps, [this] { return isJobDone(db) || clock.now().hour() > 5; });

        EXPECT_TRUE(isJobDone(other()));
        EXPECT_EQ(count("DOCUME WHERE DocuNAsie > 0"), 1);
    }

    SpanishTexts spanish;
    MissingPriceWindow window;
};

TEST_F(NightJob, PostsWithThePriceThatIsEnteredIntoTheList)
{
    user.expect(prompt, [](DrivenWindow& dialog) {
        EXPECT_TRUE(dialog.shows("CAMISA DE ALGODÓN CELESTE M"));
        EXPECT_EQ(dialog.text("a la Fecha"), "09/03/2026");
        dialog.screenshot("wnewpriz");
        dialog.press("Down Enter");
    });
    user.expect(listScreen, [](DrivenWindow& screen) {
        screen.screenshot("tnewpri_new");
        // The -5856 is stored as 4800, which is 5856 / 1.22. Two shirts then cost 4800 / 12 * 2 =
        // 800 pesos, and 800 / 39.98 = 20.01 dollars. With the price in the list the second lookup
        // has no need to ask, so one prompt is expected.
        for (const char* typed : {"costos", "4111.001", "1", "12", "", "", "-5856"}) {
            screen.type(typed);
            screen.press("Enter");
        }
        EXPECT_EQ(screen.rows().front(), "09/03/2026|4800.0000");
        screen.screenshot("tnewpri");
        screen.press("Esc Esc Esc");
    });
    runLoop();

    EXPECT_EQ(costLines(other()), QStringList({"1141.001 H 800 20.01", "5111.001 D 800 20.01"}));
    EXPECT_EQ(other().find({PRODPR::Cod_lista(0)})[PRODPR::Precio_vig], 4800);
    EXPECT_EQ(op.errors, QStringList());
}

TEST_F(NightJob, PostsWithThePriceThatIsTypedOnceInEachCurrency)
{
    for (const auto& [currency, price] : {std::pair{"PESOS", "410.5"}, {"DÓLARES", "10.25"}}) {
        user.expect(prompt, [](DrivenWindow& dialog) { dialog.press("Enter"); });
        user.expect(listScreen, [](DrivenWindow& screen) { screen.press("Esc"); });
        // The handlers run later, inside runLoop, so they hold copies of the loop's variables.
        user.expect(occasionalEntry, [currency = currency, price = price](DrivenWindow& dialog) {
            EXPECT_EQ(dialog.text("Moneda"), currency);
            dialog.type(price);
            dialog.screenshot("wingpriz");
            dialog.press("Enter");
        });
    }
    runLoop();

    // 2 * 410.5 = 821 and 2 * 10.25 = 20.5. Converting the pesos would give 821 / 39.98 = 20.54,
    // so the dollars do come from the second answer.
    EXPECT_EQ(costLines(other()), QStringList({"1141.001 H 821 20.5", "5111.001 D 821 20.5"}));
    EXPECT_EQ(count("LISTA WHERE Cod_lista = 0"), 0);
    EXPECT_EQ(op.errors, QStringList(2, "El Producto debe darse de Alta en la Lista con Precio Nulo"));
}

TEST_F(NightJob, PostsWithoutACostAfterEsc)
{
    // Each of the two lookups asks, so each needs its own Esc; runLoop still checks that the
    // document is posted.
    for (int lookup = 0; lookup < 2; ++lookup)
        user.expect(prompt, [](DrivenWindow& dialog) { dialog.press("Esc"); });
    runLoop();

    EXPECT_EQ(costLines(other()), QStringList());
}

TEST(RunningProgramWithoutAPrice, AsksForItAndPostsWhatIsTyped)
{
    const QTemporaryDir folder;
    sandbox::Company company(folder.path());
    const sandbox::OutsideWorld world(company);
    Database& db = company.db();
    // Here the list and the product's row exist but hold no price, so the prompt leads straight to
    // the occasional entry, without the list screen.
    db.insert(LISTA::table, {});
    db.insert(PRODPR::table, {PRODPR::Cod_prod(100101002003)});
    queueTwoShirts(db, company.today() - 1);

    const sandbox::VirtualDisplay display;
    const DateTime night{company.today(), 5h};
    company.beatForSiblings(night);
    sandbox::DaemonProcess daemon(company, display.name(), night);

    QString window;
    const auto isOpen = [&](const QString& title) {
        return [&] { return !(window = daemon.windowTitled(title)).isEmpty(); };
    };
    for (const char* digit : {"8", "2"}) {
        ASSERT_TRUE(daemon.hurryUntil(isOpen(prompt)));
        // isOpen overwrites window, so the prompt is remembered here to tell it from the next one,
        // which has the same title. Without the wait at the end of the pass, the second pass could
        // press keys on the old prompt.
        const QString asking = window;
        daemon.press(asking, {"Return"});
        ASSERT_TRUE(daemon.waitUntil(isOpen(occasionalEntry)));
        daemon.press(window, {digit, "Return"});
        ASSERT_TRUE(daemon.waitUntil([&] { return daemon.windowTitled(prompt) != asking; }));
    }
    ASSERT_TRUE(daemon.hurryUntil([&] { return isJobDone(db); }));
    EXPECT_EQ(costLines(db), QStringList({"1141.001 H 16 4", "5111.001 D 16 4"}));
}

} // namespace
} // namespace telvoran
