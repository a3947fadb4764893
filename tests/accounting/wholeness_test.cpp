/*
 * Posts sales documents and checks the entries they leave: thousands of random ones first, then,
 * on PostgreSQL, identical invoices whose posting is disturbed. A disturbance goes in through
 * db.watch, whose callback gets a statement before it runs and can answer with an error or let
 * another connection act first. As the invoices are identical, expectPosted can tell from sums and
 * counts whether a given number of them was posted whole. postElsewhere plays the second program,
 * with a connection, clock and operator of its own.
 */
#include "books.h"
#include "tables/stock.h"

#include <random>
#include <thread>

// A document is posted whole and once, or not at all, whatever happens meanwhile.

namespace telvoran {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A third of them in dollars, at a rate whose pesos each line rounds apart: each entry balances in pesos and in
// dollars all the same.
TEST_F(BooksTest, ThousandsOfDocumentsInPesosAndDollarsLeaveEveryEntryBalancedInBoth)
{
    constexpr int documents = 3000;
    add({COTIZA::Cod_moneda(dollarCurrency), COTIZA::Fecha_coti(lastMonth + 5), COTIZA::Imp_cotiz(39.8755_dec)});
    std::mt19937 random(20260310);
    const auto upTo = [&random](int most) { return static_cast<int>(random() % static_cast<unsigned>(most + 1)); };
    const auto percent = [&] { return upTo(2) == 0 ? Decimal(upTo(3000) - 500) / 100 : Decimal(); };
    const std::array types{"FCDO", "FCDO", "NCDO", "DCDO", "NCRF"};

    for (int made = 0; made < documents; ++made) {
        prefer({PREFVE::PrefAsient(upTo(1) ? "R" : " "), PREFVE::PrefSepDes(upTo(1) ? "S" : " "),
                PREFVE::PrefCstVta("S")});
        std::vector<ColumnValues> items;
        Decimal net;
        for (int left = upTo(3); left >= 0; --left) {
            const Decimal quantity = Decimal(upTo(9000) - 1000) / 1000;
            const Decimal price = Decimal(upTo(9'999'999)) / 10'000;
            const Decimal discount = percent();
            const Decimal lineNet = (quantity * price * (100 - discount) / 100).rounded(2);
            items.push_back(item(upTo(1) ? shirt : rice, quantity, price,
                                 {DOCULI::DocuDescLi(discount), DOCULI::DocuNetoLi(lineNet),
                                  DOCULI::LogCosMN(price / 3), DOCULI::LogCosUS(price / 120)}));
            net += lineNet;
        }
        const int currency = upTo(2) == 0 ? dollarCurrency : nationalCurrency;
        post(types.at(upTo(4)), net * 1.22_dec, items,
             {DOCUME::DocuFchEmi(lastMonth + upTo(18)), DOCUME::SucuCod(upTo(2)), DOCUME::DocuDto1(percent()),
              DOCUME::DocuDto2(percent()), DOCUME::DocuIva(net * 0.22_dec), DOCUME::DocuCodIva(1),
              DOCUME::DocuMoneda(currency)});
    }

    EXPECT_EQ(count("DOCUME WHERE DocuNAsie > 0"), documents);
    EXPECT_GT(count("DOCUME WHERE DocuMoneda = 2"), documents / 4);
    // 19 dates (lastMonth + 0 to 18) and 3 branches make 57 pairs, and two debited entries for
    // each make 114, however many documents share them.
    EXPECT_EQ(count("CABAST WHERE Tmn_debe > 0"), 19 * 3 * 2);
    EXPECT_EQ(count("CABAST WHERE Tmn_debe <> Tmn_haber"), 0);
    EXPECT_EQ(count("CABAST WHERE Tda_debe <> Tda_haber"), 0);
    EXPECT_EQ(count("LINAST WHERE Imp_mn < 0 OR Dol_ajusta < 0"), 0);
    expectBooksInStep();
}

class SharedBooksTest : public BooksTest {
protected:
    SharedBooksTest() : BooksTest(Dialect::PostgreSql) {}

    void SetUp() override
    {
        BooksTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the rows
        // below would be written all the same.
        if (IsSkipped())
            return;
        prefer({PREFVE::PrefCstVta("S")});
        add({SPRF::SPrfCod(preferencesRow), SPRF::PrefCriter("FIFO")});
        add({STKMOV::Cod_prod(shirt), STKMOV::StkMFech(lastMonth), STKMOV::SisCod("COM"), STKMOV::StkMLogCan(5),
             STKMOV::StkMCMNUCo(60), STKMOV::StkMCUSUCo(1.5_dec)});
    }

    /// It makes every kind of write: new lines, a merged one, `Precio2` and, in a new branch, entries and balances.
    DocumentKey invoice(int branch, bool riceFirst = false)
    {
        // The lines come to 110 and the taxes to 23 (22 on the shirt, 1 on the rice), so a total
        // of 133.01 leaves one cent over, which goes to a line on 5901.
        std::vector items{item(shirt, 1, 100), item(rice, 1, 10)};
        if (riceFirst)
            std::swap(items[0], items[1]);
        return document("FCDO", 133.01_dec, items, {DOCUME::SucuCod(branch)});
    }

    /// The committed books hold exactly that many of those invoices.
    void expectPosted(int invoices)
    {
        // Both sides come to 193.01: 133.01 + 60 in debits, 100 + 10 + 22 + 1 + 0.01 + 60 in
        // credits. An account that is not listed gets a zero from operator[], so any other sum on
        // it fails.
        std::map<QString, Decimal> perInvoice{{"1101D", 133.01_dec}, {"4101H", 100},      {"4102H", 10}, {"2101H", 22},
                                              {"2102H", 1},          {"5901H", 0.01_dec}, {"1301H", 60}, {"5101D", 60}};
        for (const Row& sum : other().all("SELECT Cod_imputa, Debe_haber, SUM(Imp_mn) FROM LINAST GROUP BY 1, 2")) {
            const QString name = sum[LINAST::Cod_imputa].toString() + sum[LINAST::Debe_haber];
            EXPECT_EQ(sum.number(2), perInvoice[name] * invoices) << name.toStdString();
        }
        // The loop above visits only accounts that have lines; this count catches one that is
        // missing. The cents on 5901 matter as a sum, however many lines they take.
        EXPECT_EQ(count("LINAST WHERE Cod_imputa <> 5901"), 7 * invoices);
        EXPECT_EQ(count("DOCUME WHERE DocuNAsie > 0"), invoices);
        EXPECT_EQ(count("DOCULI WHERE Precio2 = 60"), invoices);
    }

    /// Fails the n-th of the statements that `counts` in a posting, for every n: first with an invoice
    /// that opens its branch's entries, then with one that joins them. Each is then posted again.
    void failEachInTurn(const std::function<bool(const QString&)>& counts, const DriverError& error)
    {
        int posted = 0;
        int failures = 0;
        // Starting at -1 lets the first pass run. The loop ends after a pass in which neither
        // invoice reached n statements: with 60 and 50 of them, passes 51 to 60 add one failure
        // each and pass 61 adds none.
        for (int n = 1, failuresBefore = -1; failures > failuresBefore && !HasFailure(); ++n) {
            failuresBefore = failures;
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(testing::Message() << "statement " << n << " of invoice " << round);
                const DocumentKey key = invoice(n);
                int seen = 0;
                // seen goes on counting past n but equals it once, so a single statement fails and
                // whatever the program does to recover runs undisturbed.
                db.watch([&](const QString& statement) {
                    return counts(statement) && ++seen == n ? std::optional(error) : std::nullopt;
                });
                try {
                    pasiven2(ctx, key);
                } catch (const ProgramAborted&) {
                    db.ConnectOnce();
                }
                // The watch goes first, so that it cannot fail the commit. The commit brings out
                // whatever the posting left pending, so that a half-written document would show in
                // expectPosted.
                db.watch({});
                db.commit();
                failures += seen >= n ? 1 : 0;
                // The failure may strike before or after the posting took effect, so DocuNAsie
                // tells which to expect: nothing or the whole invoice. Posting again must then
                // give one more in either case, without doubling an invoice that is already in.
                expectPosted(stored(key)[DOCUME::DocuNAsie] == 0 ? posted : posted + 1);

                pasiven2(ctx, key);
                expectPosted(++posted);
            }
        }
        EXPECT_GT(failures, 50);
        EXPECT_EQ(op.errors.size(), failures);
    }

    /// Runs once, just before our first statement that begins so.
    void before(const QString& beginning, std::function<void()> action)
    {
        // The exchange empties action before running it, so later statements that begin the same
        // way pass by. The empty answer lets the statement itself go ahead.
        db.watch([beginning, action](const QString& statement) mutable {
            if (action && statement.startsWith(beginning))
                std::exchange(action, {})();
            return std::nullopt;
        });
    }

    void postElsewhere(const std::vector<DocumentKey>& keys)
    {
        SteppedClock ownClock;
        ScriptedOperator ownOperator(ownClock);
        RecordingHost ownHost;
        ownHost.name = "CAJA2";
        Database connection(source, ownOperator);
        Context elsewhere{connection, ownClock, ownOperator, ownHost, settings};
        // This may run on a thread of its own, where an exception that left the thread's function
        // would end the whole test program.
        EXPECT_NO_THROW({
            connection.ConnectOnce();
            for (const DocumentKey& key : keys)
                pasiven2(elsewhere, key);
        });
        EXPECT_THAT(ownOperator.errors, IsEmpty());
    }
};

TEST_F(SharedBooksTest, AConnectionBrokenAtAnyWriteLeavesAllOrNothing)
{
    failEachInTurn([](const QString& statement) { return !statement.startsWith("SELECT"); },
                   {"08S01", 0, "connection lost"});
    expectBooksInStep();
}

TEST_F(SharedBooksTest, SoDoesAnyStatementThatTimesOutWhileWorkGoesOn)
{
    failEachInTurn([](const QString&) { return true; }, {"HYT00", 0, "timed out"});
    expectBooksInStep();
}

TEST_F(SharedBooksTest, ADocumentPostedElsewhereWhileWeWorkedItOutIsNotPostedAgain)
{
    const DocumentKey key = invoice(1);
    before("SELECT DocuNroLin", [&] { postElsewhere({key}); });
    pasiven2(ctx, key);

    expectPosted(1);
    EXPECT_THAT(auditTrail(), ElementsAre("(V)Asiento Existente: FCDO         1    150"));
}

TEST_F(SharedBooksTest, AKeyThatAnotherProgramTakesFirstLosesNoAmount)
{
    const auto takenFirst = [this](const Table& table, const ColumnValues& row) {
        before(QString("INSERT INTO ") + table.name, [=, this] {
            other().insert(table, row);
            other().commit();
        });
    };
    takenFirst(COSAME::table, {COSAME::Cod_imputa(1101), COSAME::RubFecha(Date(2026, 3, 31)), COSAME::SucuCod(1),
                               COSAME::RubMnD(1000)});
    post("DCDO", 10);
    takenFirst(LINAST::table, {LINAST::Nro_asient(salesEntry), LINAST::Nro_renglo(3)});
    post("DCDO", 20);

    EXPECT_THAT(lines("Imp_mn = 20", {LINAST::Nro_renglo}), ElementsAre("4", "5"));
    EXPECT_EQ(other().find({COSAME::Cod_imputa(1101)})[COSAME::RubMnD], 1030);
}

TEST_F(SharedBooksTest, TwoPostersAtOncePostEachDocumentOnce)
{
    // Branches 99 and 100 have entries of their own and the same balances, which their lines reach in
    // opposite orders. After those, both posters go through the same documents.
    constexpr int half = 40;
    std::vector<DocumentKey> ours;
    std::vector<DocumentKey> theirs;
    for (int made = 0; made < half; ++made) {
        ours.push_back(invoice(99));
        theirs.push_back(invoice(100, true));
    }
    for (int made = 0; made < half; ++made) {
        ours.push_back(invoice(1));
        theirs.push_back(ours.back());
    }

    {
        // The jthread joins at the end of this block, so the checks wait for both posters. Locks
        // taken in opposite orders can deadlock, and postElsewhere accepts neither an exception
        // nor an operator error on that account.
        const std::jthread second([&] { postElsewhere(theirs); });
        postElsewhere(ours);
    }

    // 40 for branch 99, 40 for branch 100 and 40 that both posters try. Whoever comes second to
    // one of those leaves a line on the trail, hence 40 lines.
    expectPosted(3 * half);
    EXPECT_EQ(count("AUDITO WHERE AudiTexto LIKE '(V)Asiento Existente%'"), half);
    expectBooksInStep();
}

} // namespace
} // namespace telvoran
