/*
 * Checks the order in which PDemZovBvo runs its steps, and when it rests, waits or stops. The loop
 * gets its steps as a LoopSteps object: the first fixture passes steps that write their names to a
 * list, which a test compares with the pass it expects. The second passes the real ones from
 * daemonSteps, against an authority and mail servers played on this machine, many of which hang.
 * op.onWait sees the waits of the loop and can type the keys that end a run.
 */
#include "daemon/scheduling_loop.h"

#include "einvoice/exchange/daily_report.h"
#include "einvoice/issuing/document_rules.h"
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "sandbox/mail_servers.h"
#include "support/einvoice/invoicing_fixture.h"
#include "support/fixture.h"
#include "support/listener.h"
#include "support/mail_proxy.h"
#include "tables/events.h"
#include "tables/installation.h"
#include "tables/jobs.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>

#include <atomic>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace telvoran {
namespace {

using namespace std::chrono_literals;

/// The loop with steps that only note that they ran, on a clock that only its waits move.
class SchedulingLoop : public ErpTest {
protected:
    /// Runs until "666" is typed in that rest or wait for the authority, counted from 1.
    void runUntilRest(int last)
    {
        // The handler refers to this call's counter and limit, so it is good only until run()
        // returns, and a later run needs a handler of its own. The waits of 600 seconds at night
        // and of one second after a job are not counted.
        int rests = 0;
        op.onWait = [&](std::chrono::milliseconds wait) {
            if ((wait == 60s || wait == 120s) && ++rests == last)
                op.keys = "666";
        };
        run();
    }

    void run()
    {
        // closed is not reset here, so a test that runs again after closing the loop must clear
        // it. The loop asks through the lambda, so a step can set it in mid-pass.
        ran.clear();
        PDemZovBvo(ctx, steps, [this] { return closed; });
    }

    void addDocument(const QString& type, int number, int daysAgo, DgiState state, ColumnValues more = {})
    {
        // A negative daysAgo dates the document in the future: -1 is tomorrow.
        more.insert(more.end(), {DOCUME::DocuTip(type), DOCUME::DocuNro(number), DOCUME::DocuFchEmi(today - daysAgo),
                                 DOCUME::DocuStatDG(state)});
        add(more);
    }

    void addJob(int daysAgo, JobState state, std::chrono::seconds queued)
    {
        add({COBOL::CoboFech(today - daysAgo), COBOL::CoboTStamp({today - 9, queued}), COBOL::CoboStat(state),
             COBOL::TaskTipo("ASIE")});
    }

    /// Notes the step with its argument, and gives what `succeeds` holds at that moment.
    auto noting(const QString& name, const bool* succeeds = nullptr)
    {
        // The flag is read through its pointer at each call, so a test can change the answer
        // between two runs without building the steps anew. A step without a flag gives false.
        return [=, this](const auto&... argument) {
            ran << QStringList{name, describe(argument)...}.join(u' ');
            return succeeds && *succeeds;
        };
    }
    // In the list a document is its number, a date its day of the month and a job the second at
    // which it was queued. With today on 10 March, "close 9" is yesterday's report.
    static QString describe(const DocumentKey& key) { return QString::number(key.number); }
    static QString describe(Date date) { return QString::number(date.day()); }
    static QString describe(const JobKey& job) { return QString::number(job.queued.sinceMidnight / 1s); }

    LoopSteps notingSteps()
    {
        // Filled by position, in the order of the members of LoopSteps. The lambda from noting
        // accepts different arguments, so a name in the wrong place can still compile and would
        // then note another step's calls.
        return {
            noting("certificate"), noting("probe", &probeAnswered),
            noting("rate"),        noting("issue"),
            noting("mailbox"),     noting("outbox", &outboxAnswered),
            noting("query"),       noting("adjust", &adjustmentAnswered),
            noting("reports"),     noting("suppliers"),
            noting("mail"),        noting("close", &reportWritten),
            noting("refund"),      noting("fees"),
            noting("purge"),       noting("review"),
            noting("annul"),       noting("job"),
        };
    }

    const Date today = clock.today();
    QStringList ran;
    bool closed = false;
    bool probeAnswered = true;
    bool outboxAnswered = true;
    bool adjustmentAnswered = true;
    bool reportWritten = true;
    LoopSteps steps = notingSteps();
};

TEST_F(SchedulingLoop, APassTakesItsDocumentsAndStepsInOrder)
{
    using enum DgiState;
    const auto filed = [this](int signedDaysAgo) {
        return ColumnValues{DOCUME::DocuSobre("x"), DOCUME::DocuFirmaF(today - signedDaysAgo)};
    };
    // Unsigned documents are issued up to 4 days back, and tomorrow's too, oldest first; 3 is too
    // old, 5 has a two-letter series and 6 a status of -1. Document 7 is signed but has no
    // envelope, so it is issued as well. One signed today or yesterday is queried, one signed 2 to
    // 31 days ago is adjusted, and 32 days is past the limit.
    addDocument("FCTIC A", 1, 0, Unsigned);
    addDocument("FCTIC A", 2, 4, Unsigned);
    addDocument("FCTIC A", 3, 5, Unsigned);
    addDocument("FCTIC A", 4, -1, Unsigned);
    addDocument("FCTICAB", 5, 0, Unsigned);
    addDocument("FCTIC A", 6, 0, Unsigned, {DOCUME::DocuStatus(-1)});
    addDocument("FCTIC A", 7, 1, Signed, {DOCUME::DocuFirmaF(today)});
    addDocument("FCTIC A", 8, 2, Signed, filed(1));
    addDocument("FCTIC A", 9, 3, Signed, filed(2));
    addDocument("FCTIC A", 10, 31, Signed, filed(31));
    addDocument("FCTIC A", 11, 32, Signed, filed(32));
    addDocument("FCTIC A", 12, 0, Rejected);

    runUntilRest(1);
    EXPECT_EQ(ran.join(", "), "certificate, probe, rate, issue 2, issue 7, issue 1, issue 4, mailbox, outbox, "
                              "adjust 10, adjust 9, query 8, query 7, reports, suppliers, mail");

    // One adjustment without an answer ends the adjustments, but the queries still run.
    adjustmentAnswered = false;
    runUntilRest(1);
    EXPECT_TRUE(ran.join(", ").endsWith("outbox, adjust 10, query 8, query 7, reports, suppliers, mail"));

    // Without the outbox's answer both adjustments and queries are left out, and the steps after
    // them run as before.
    outboxAnswered = false;
    runUntilRest(1);
    EXPECT_TRUE(ran.join(", ").endsWith("outbox, reports, suppliers, mail"));
}

// A step that a service given up by another kept from its work goes first in the next pass, the reports first of all,
// and each step runs once in a pass; the step whose own calls hung keeps its place. The states wait for the outbox's
// answers only at their own place.
TEST_F(SchedulingLoop, WhatAGivenUpServiceLeftGoesFirstInTheNextPass)
{
    addDocument("FCTIC A", 7, 1, DgiState::Signed, {DOCUME::DocuFirmaF(today), DOCUME::DocuSobre("x")});
    WebCallTally calls;
    int pass = 0;
    steps.webCalls = [&] { return calls; };
    steps.readMailbox = [&] {
        ran << "mailbox";
        ++pass;
    };
    // The outbox answers in passes 2 and 4. Its silence in pass 1 leaves the query undone, so that
    // goes ahead in pass 2; pass 3 leaves it again, and it goes ahead in pass 4. The reports are
    // held up in passes 1 and 2, so they go first in 2 and 3 and are back in their own place in 4.
    steps.workOutbox = [&] {
        ran << "outbox";
        calls.timedOut += pass == 1 ? 2 : 0;
        return pass == 2 || pass == 4;
    };
    steps.sendDailyReports = [&] {
        ran << "reports";
        calls.heldUp += pass <= 2 ? 1 : 0;
    };
    runUntilRest(4);
    EXPECT_EQ(ran.join(", "), "certificate, probe, rate, mailbox, outbox, reports, suppliers, mail, "
                              "mailbox, reports, query 7, outbox, suppliers, mail, "
                              "mailbox, reports, outbox, suppliers, mail, "
                              "mailbox, query 7, outbox, reports, suppliers, mail");
}

TEST_F(SchedulingLoop, WithoutTheAuthorityOnlyTodaysDocumentsAreIssued)
{
    add({USUARI::UsuaCod(erpDaemonUser)});
    // A two-letter series keeps a document out of a normal pass, but not out of this one, where
    // being dated today is what counts.
    addDocument("FCTICAB", 1, 0, DgiState::Unsigned);
    addDocument("FCTIC A", 2, 1, DgiState::Unsigned);
    clock.time.sinceMidnight = 2h + 10min;
    probeAnswered = false;

    runUntilRest(2);
    EXPECT_EQ(ran.join(", "), "certificate, probe, issue 1, probe");
    EXPECT_EQ(op.statuses.last(), "El Demonio no puede trabajar porque no hay respuesta de DGI");
    // The daemon's row gets no beat while the authority does not answer.
    EXPECT_EQ(count("USUARI WHERE UsuaPwdFec = ?", {today}), 0);

    // With this file in the working folder the loop makes no probe, so it works although
    // probeAnswered is still false.
    ASSERT_TRUE(writeFile("_dgicertificacion.txt", ""));
    runUntilRest(1);
    EXPECT_FALSE(ran.contains("probe"));
    EXPECT_EQ(count("USUARI WHERE UsuaPwdFec = ?", {today}), 1);
}

TEST_F(SchedulingLoop, AFlagOfACertificationThatCannotBeSeenHasTheProbeMadeAndSaysWhy)
{
    add({USUARI::UsuaCod(erpDaemonUser)});
    // A name that leads nowhere, as a folder without its search right leaves every name.
    ASSERT_TRUE(QFile::link("_dgicertificacion.txt", "_dgicertificacion.txt"));
    // The link leads to itself, so the search for the file ends in an error and not in a plain no.
    // The loop then probes as it does without the flag.
    runUntilRest(1);
    EXPECT_TRUE(ran.contains("probe"));
    EXPECT_TRUE(auditTrail().contains("No se puede leer la carpeta de trabajo para buscar _dgicertificacion.txt"));
}

TEST_F(SchedulingLoop, OfATwoLetterSeriesAPassFilesOnlyWhatWeSigned)
{
    const auto log = [](const QString& text) {
        return DOCUME::DocuXML("<InfoAdicionalDoc>" + text + "</InfoAdicionalDoc>");
    };
    const QString ours = additionalText({"FCTICAB", 1}, 7);
    addDocument("FCTICAB", 1, 1, DgiState::Signed, {log(ours)});
    addDocument("FCTICAB", 2, 1, DgiState::Signed, {log(ours), DOCUME::DocuSobre("x")});
    // The text is not the one that additionalText writes, so the document counts as signed by
    // another. Document 2 is ours but already has its envelope.
    addDocument("FCTICAB", 3, 1, DgiState::Signed, {log("FCTICAB       3      7 [ caja 2.1 ] ZOV Consultores")});

    runUntilRest(1);
    EXPECT_EQ(ran.filter("issue").join(", "), "issue 1");
}

TEST_F(SchedulingLoop, ADocumentOfATwoLetterSeriesWaitsWithOneAuditLineADay)
{
    addDocument("FCTICAB", 4, 1, DgiState::Unsigned);
    addDocument("FCTICA ", 5, 1, DgiState::Unsigned);
    addDocument("OTRASAB", 6, 1, DgiState::Unsigned);
    // Two passes, one line for each document. The series is the last two characters of the type,
    // so document 5 has an A followed by a blank, which is refused like AB. The type OTRASAB gets
    // no line.
    runUntilRest(2);
    EXPECT_FALSE(ran.contains("issue 4"));
    EXPECT_EQ(auditTrail(),
              QStringList({"Sin Firmar FCTICA        5: serie 'A ': solo se firma una letra a la derecha",
                           "Sin Firmar FCTICAB       4: serie 'AB': solo se firma una letra a la derecha"}));
}

TEST_F(SchedulingLoop, ADayThatBeganUnansweredGetsNoRate)
{
    // The first probe, at 23:55, fails; the second, after the wait of 120 seconds, answers at
    // 23:57. The rate is not fetched then but in the first pass of the new day, three rests of 60
    // seconds later.
    steps.probeAuthority = [probes = 0]() mutable { return ++probes > 1; };
    steps.fetchDollarRate = [this] { ran << "rate " + clock.now().toText(); };
    clock.time.sinceMidnight = 23h + 55min;
    runUntilRest(8);
    EXPECT_EQ(ran.filter("rate").join(", "), "rate 11/03/26 00:00:00");
}

TEST_F(SchedulingLoop, AFailedCommitSendsItBackToTheProbe)
{
    steps.answerSuppliers = [this] {
        // Leaves something to commit. The failure is set after it, so that the commit meets the
        // error and not this statement.
        db.execute("DELETE FROM AUDITO");
        db.watch([](const QString&) { return DriverError{"HYT00", 0, "timed out"}; });
    };
    // The comma answers true to the loop, while closed is set at the second probe. Nothing else
    // ends this run, so it ends because the loop goes back to the probe.
    steps.probeAuthority = [&, probes = 0]() mutable { return closed = ++probes == 2, true; };
    op.onWait = [this](auto) { db.watch({}); };
    run();
    EXPECT_EQ(ran.count("mailbox"), 1);
}

TEST_F(SchedulingLoop, TheClockAfterTheRestChoosesTheWindow)
{
    addJob(0, JobState::Waiting, 1s);
    const QString night = "refund 9, fees 9, purge, review, annul";
    // The report of the day runs from 02:00:01 to 02:59:59, the night's steps from 03:00:01 to
    // 03:59:59 and the jobs from 05:00:00 to 07:59:59. Parts of a second are dropped, so
    // 02:00:00.999 still counts as 02:00:00.
    const std::pair<std::chrono::milliseconds, QString> cases[] = {
        {2h + 999ms, ""},
        {2h + 1s, "close 9"},
        {3h - 1s, "close 9"},
        {3h, ""},
        {3h + 1s, night},
        {4h - 1s, night},
        {4h, ""},
        {5h - 1s, ""},
        {5h, "job 1"},
        {8h - 1s, "job 1"},
        {8h, ""},
    };
    for (const auto& [time, expected] : cases) {
        // Starts a minute early, because the first rest of 60 seconds brings the clock to the time
        // of the case.
        clock.time = {today, time - 60s};
        runUntilRest(2);
        // What lies between the first pass's mail and the second pass's mailbox are the steps of
        // the window. With no window the two are neighbours, and the text is empty.
        const qsizetype passEnd = ran.indexOf("mail") + 1;
        EXPECT_EQ(ran.mid(passEnd, ran.lastIndexOf("mailbox") - passEnd).join(", "), expected) << time.count();
    }
}

TEST_F(SchedulingLoop, TwoNightsEachGetOneRateOneReviewAndAReportOnEveryPassOfItsHour)
{
    clock.time.sinceMidnight = 23h;
    steps.answerSuppliers = [this] { closed = clock.now() > DateTime{today + 2, 9h}; };
    run();

    EXPECT_EQ(ran.count("probe"), 1);
    // One for each of the 10th, 11th and 12th. The reports below come every 11 minutes because of
    // the 600 seconds after a report and the 60 of the pass's rest: 02:01, 02:12, 02:23, 02:34,
    // 02:45 and 02:56.
    EXPECT_EQ(ran.count("rate"), 3);
    // 02:01 and every 11 minutes after it.
    EXPECT_EQ(ran.count("close 10"), 6);
    EXPECT_EQ(ran.filter("refund").join(", "), "refund 10, refund 11");
    // Skips five of the first night's six report lines, so the list starts at the last of them.
    EXPECT_EQ(
        auditTrail().mid(5, 7),
        QStringList({"Completado Reporte Diario", "Procesa Devolución de IVA",
                     "Completada Devolución de IVA->Fact Gest.", "Completada Facturación Gestoría (3)-> Dep. Sobres.",
                     "Completada Depuración de Sobres -> RepDiarios.", "Completada Revisión de Reportes Diarios.",
                     "Completada Anulación de Preventas sin Levantar"}));
}

TEST_F(SchedulingLoop, AReportThatWasNotWrittenIsNotAuditedAsCompleted)
{
    clock.time.sinceMidnight = 2h;
    reportWritten = false;
    runUntilRest(2);
    EXPECT_TRUE(ran.contains("close 9"));
    EXPECT_EQ(auditTrail(), QStringList());
}

TEST_F(SchedulingLoop, TheJobWindowTakesDueAndAbandonedJobs)
{
    addJob(0, JobState::Waiting, 1s);
    addJob(-1, JobState::Waiting, 2s);
    addJob(1, JobState::Done, 3s);
    addJob(1, JobState::Running, 4s);
    clock.time.sinceMidnight = 6h;
    runUntilRest(2);
    // Job 4 was left running yesterday, so it goes back to the queue and, by its date, ahead of
    // today's. Job 2 is dated tomorrow, and 3 is done.
    EXPECT_EQ(ran.filter("job").join(", "), "job 4, job 1");
}

TEST_F(SchedulingLoop, OnlyThreeSixesInARowStopIt)
{
    clock.time.sinceMidnight = 2h + 30min;
    reportWritten = false;
    // One entry for each rest. The 6 that closeDay types is there for the wait after the report,
    // so it does not make three with the 66 of the rest before. The fourth rest stops the loop
    // ahead of its window, hence four passes and three reports. A fifth rest would find the list
    // empty, which takeFirst does not allow.
    QStringList typed{"66", "6x", "x", "666"};
    op.onWait = [&](std::chrono::milliseconds wait) {
        if (wait == 60s)
            op.keys = typed.takeFirst();
    };
    steps.closeDay = [this](Date) {
        ran << "close";
        op.keys = "6";
        return false;
    };
    run();
    EXPECT_EQ(ran.count("mailbox"), 4);
    EXPECT_EQ(ran.count("close"), 3);
}

TEST_F(SchedulingLoop, ThreeSixesStopItInTheRestsOfTheNightAndInTheWaitAfterAJob)
{
    addJob(0, JobState::Waiting, 1s);
    addJob(0, JobState::Waiting, 2s);
    const struct {
        std::chrono::milliseconds time;
        std::chrono::seconds wait;
        const char* lastStep;
    } cases[] = {{2h + 30min, 600s, "close 9"}, {3h + 30min, 600s, "annul"}, {6h, 1s, "job"}};
    for (const auto& [time, wait, lastStep] : cases) {
        clock.time = {today, time};
        closed = false;
        bool typed = false;
        op.onWait = [&](std::chrono::milliseconds waited) {
            // The exchange types the keys at the first matching wait only, so a stop that was
            // missed is not made up for by a later wait. The run then goes on to a second mailbox
            // and fails the count below.
            if (waited == wait && !std::exchange(typed, true))
                op.keys = "666";
        };
        // Without the stop, the window that closes it.
        steps.mailFirms = [this] { closed = ran.count("mailbox") > 1; };
        run();
        EXPECT_EQ(ran.count("mailbox"), 1) << time.count();
        EXPECT_TRUE(ran.last().startsWith(lastStep)) << ran.join(", ").toStdString();
    }
}

TEST_F(SchedulingLoop, AConfirmedCancelFinishesTheIterationWithOneRowOfEachLoop)
{
    for (const int number : {1, 2}) {
        addDocument("FCTIC A", number, 0, DgiState::Unsigned);
        addDocument("FCFAC A", number + 2, 0, DgiState::Signed, {DOCUME::DocuSobre("x"), DOCUME::DocuFirmaF(today)});
    }
    db.update({DOCUME::DocuFchEmi(today - 1)}, {DOCUME::DocuTip("FCTIC A")});
    clock.time.sinceMidnight = 2h + 30min;
    // After the confirmed escape each loop over documents stops at one row, so 2 is not issued and
    // 4 is not queried. The other steps, the rest and the report window still run before the end.
    op.keys = escapeKey;
    op.answers = {Answer::Yes};
    run();
    EXPECT_EQ(ran.join(", "),
              "certificate, probe, rate, issue 1, mailbox, outbox, query 3, reports, suppliers, mail, close 9");
}

/// The loop with its real steps, on a company that issues every kind, with the stand-in for the outside world.
class LoopOfACompany : public InvoicingTest {
protected:
    /// Runs until "666" is typed in that rest, counted from 1. `atRest` runs at each rest before it.
    void runUntilRest(
        int last, const std::function<void()>& atRest = [] {})
    {
        int rests = 0;
        op.onWait = [&](std::chrono::milliseconds wait) {
            if (wait != 60s)
                return;
            // Comes before the count, so the rest that stops the loop is noted too: with 4 as the
            // last rest there are four notes.
            atRest();
            if (++rests == last)
                op.keys = "666";
        };
        const LoopSteps steps = daemonSteps(ctx);
        PDemZovBvo(ctx, steps, [] { return false; });
    }

    /// Four tickets, two of whose envelopes the authority always hangs on, and yesterday's report, which it gives.
    Date hangOnTwoOfFourEnvelopesBeforeTheNightsReport()
    {
        settings.set("SoapTimeout", "1");
        for (const int number : {1, 2, 3, 4})
            addDocument({"FCTIK A", number}, personCustomer);
        // The envelope travels as escaped text inside the call, hence the escaped brackets in the
        // pattern. The one after the number keeps a longer number with the same start from
        // matching.
        for (const QString number : {"1010000001", "1010000002"})
            standIn.alwaysFor(sandbox::Service::Envelope, "Idemisor&gt;" + number + "&lt;", sandbox::Behaviour::Hang);
        const Date yesterday = clock.today() - 1;
        // Written here but not yet sent, so the loop finds a report waiting for the authority.
        EXPECT_EQ(prepdiar(ctx, yesterday).outcome, ReportOutcome::Written);
        return yesterday;
    }

    /// As the program does when it starts again: it knows only what the working folder and the tables hold.
    void startAgain()
    {
        // Anything else that ctx comes to keep between passes must be reset here too, or the tests
        // with a start at every pass would still profit from it.
        ctx.soap.reset();
        ctx.slowCalls.reset();
        ctx.unansweredMail.reset();
        ctx.cfeRecord.reset();
        ctx.auditedToday.reset();
    }
};

TEST_F(LoopOfACompany, ADocumentDatedAfterTodayWaitsWithALineADayWhileTheClockIsBehind)
{
    const Date today = clock.today();
    const DocumentKey ahead{"FCTIK A", 5};
    addDocument(ahead, personCustomer, {TestLine()}, {DOCUME::DocuFchEmi(today + 1)});
    const QString line =
        "Sin Firmar FCTIK A       5: la firma del " + today.toText() + " precede a su emisión " + (today + 1).toText();

    runUntilRest(2);
    EXPECT_EQ(auditTrail().filter("Sin Firmar"), QStringList{line});
    EXPECT_EQ(stored(ahead).as<DgiState>(DOCUME::DocuStatDG), DgiState::Unsigned);

    clock.time.date = today + 1;
    runUntilRest(1);
    EXPECT_EQ(stored(ahead).as<DgiState>(DOCUME::DocuStatDG), DgiState::Accepted) << "signed, sent and accepted";
    EXPECT_EQ(stored(ahead)[DOCUME::DocuFirmaF], today + 1);
}

TEST_F(LoopOfACompany, AnAuthorityThatFallsSilentCostsAPassTwoTimeOutsAndSigningGoesOn)
{
    // The calls that are answered take a tenth of the bound at the most, however loaded the machine.
    settings.set("SoapTimeout", "5");
    for (const int number : {1, 2, 3})
        addDocument({"FCTIK A", number}, personCustomer);
    standIn.always(sandbox::Service::Envelope, sandbox::Behaviour::Hang);

    runUntilRest(2);
    // Three envelopes are waiting, but the service is given up after the second time-out, so the
    // third is not called for: two calls in each of two passes.
    EXPECT_EQ(standIn.received(sandbox::Service::Envelope).size(), 4U) << "two calls a pass";
    for (const int number : {1, 2, 3})
        EXPECT_EQ(stored({"FCTIK A", number}).as<DgiState>(DOCUME::DocuStatDG), DgiState::Signed) << number;
    EXPECT_EQ(auditTrail().filter("no respondió"),
              QStringList{"El servicio 127.0.0.1 no respondió a tiempo: se lo deja hasta la próxima pasada"});

    // The envelopes that hung go last in the pass, after its state questions, and their states come in the next.
    standIn.always(sandbox::Service::Envelope, sandbox::Behaviour::Normal);
    addDocument({"FCTIK A", 4}, personCustomer);
    runUntilRest(1);
    EXPECT_EQ(stored({"FCTIK A", 4}).as<DgiState>(DOCUME::DocuStatDG), DgiState::Accepted);
    runUntilRest(1);
    for (const int number : {1, 2, 3, 4})
        EXPECT_EQ(stored({"FCTIK A", number}).as<DgiState>(DOCUME::DocuStatDG), DgiState::Accepted) << number;
}

TEST_F(LoopOfACompany, TheNoticesOfALateDaemonGoAfterTheEnvelopesHoweverSilentTheMailServer)
{
    // A mail server that takes the connection and never says a word.
    const LoopbackListener listener;
    // Tells "no connection came" apart from a connection made before the authority had an
    // envelope, which would give 0.
    std::atomic<int> envelopesBefore = -1;
    std::thread server([&] {
        if (const int connection = accept(listener.descriptor(), nullptr, nullptr); connection >= 0) {
            envelopesBefore = static_cast<int>(standIn.received(sandbox::Service::Envelope).size());
            close(connection);
        }
    });
    // Declared after the thread, so it runs before the thread is destroyed, whatever way the test
    // ends. It wakes the blocked accept and joins; a std::thread that is destroyed while still
    // joinable ends the program.
    const auto joining = qScopeGuard([&] {
        shutdown(listener.descriptor(), SHUT_RDWR);
        server.join();
    });
    settings.set("MailTimeout", "1");
    setCompany({EMPRES::Email_empr("]avisos@tienda.example"), EMPRES::EmprWeb(listener.address())});
    // The labels daemon has been late for eight passes, so this one raises its event.
    add({EVENTOS::EvenCod("DEMONIO"), EVENTOS::EvenNom("Atraso")});
    add({USUARI::UsuaCod(labelsDaemonUser), USUARI::UsuaPwdFec(clock.today() - 2), USUARI::EscaCod(8)});
    add({USUARI::UsuaCod(1), USUARI::UsuaNom("ANA"), USUARI::UsuaeMail("ana@tienda.example")});
    add({SUSCRIP::EvenCod("DEMONIO"), SUSCRIP::UsuaCod(1)});
    addDocument({"FCTIK A", 1}, personCustomer);

    runUntilRest(1);

    EXPECT_EQ(count("INSTAN"), 1);
    EXPECT_EQ(envelopesBefore, 1) << "the authority had the envelope before the mail server was called";
    EXPECT_EQ(stored({"FCTIK A", 1}).as<DgiState>(DOCUME::DocuStatDG), DgiState::Accepted);
    EXPECT_EQ(auditTrail().filter("Falló Notificación").size(), 1U);
}

// Once the pass's mail found its server silent, the notice of a late daemon waits for the next pass with it.
TEST_F(LoopOfACompany, TheNoticesOfALateDaemonWaitNoMoreForAMailServerThatThePassFoundSilent)
{
    const sandbox::SmtpServer smtp;
    // Holds back for an hour the dot that ends a message, so the mail seems to go through and then
    // gets no answer within MailAnswerTimeout.
    const MailProxy silent(smtp.port(), Tampering{.way = Tampering::Way::Delay, .command = ".", .delay = 1h});
    settings.set("MailTimeout", "1");
    settings.set("MailAnswerTimeout", "2");
    const QString server = "127.0.0.1:" + QString::number(silent.port());
    setCompany({EMPRES::Email_empr("]avisos@tienda.example"), EMPRES::EmprEMailC("]efactura@tienda.example"),
                EMPRES::EmprWeb(server)});
    authority.listIssuer("217777770011", Date(2019, 1, 2), "cfe@proveedor.example");
    // Gives the pass a mail of its own to send before the notice, to the address listed for the
    // same tax number.
    ASSERT_TRUE(writeFile(folder.path("EFACTUR/M_1_sob_a.xml"),
                          "<ACKSobre><Caratula><RUCEmisor>217777770011</RUCEmisor></Caratula></ACKSobre>"));
    add({EVENTOS::EvenCod("DEMONIO"), EVENTOS::EvenNom("Atraso")});
    add({USUARI::UsuaCod(labelsDaemonUser), USUARI::UsuaPwdFec(clock.today() - 2), USUARI::EscaCod(8)});
    add({USUARI::UsuaCod(1), USUARI::UsuaNom("ANA"), USUARI::UsuaeMail("ana@tienda.example")});
    add({SUSCRIP::EvenCod("DEMONIO"), SUSCRIP::UsuaCod(1)});

    runUntilRest(1);

    // The one connection belongs to the mail of the pass. The notice fails without opening
    // another, and the event is stored all the same.
    EXPECT_EQ(silent.connections(), 1) << "the notice did not wait for the server again";
    EXPECT_EQ(auditTrail().filter("Correo sin respuesta").size(), 1U);
    EXPECT_EQ(auditTrail().filter("Falló Notificación").size(), 1U);
    EXPECT_EQ(count("INSTAN"), 1);
}

// Two envelopes that the authority hangs on at every sending give it up for the rest of each pass, and what that
// leaves goes first in the next: the day's report in the second pass, the other envelopes too, and their states in
// the third, as the envelopes that hung go last in each pass, after the state questions.
TEST_F(LoopOfACompany, EnvelopesThatTheAuthorityAlwaysHangsOnKeepNothingElseFromItForMoreThanAPass)
{
    const Date yesterday = hangOnTwoOfFourEnvelopesBeforeTheNightsReport();

    QStringList rests;
    runUntilRest(4, [&] {
        QStringList states;
        for (const int number : {1, 2, 3, 4})
            states << QString::number(int(stored({"FCTIK A", number}).as<DgiState>(DOCUME::DocuStatDG)));
        rests << states.join(u' ') + " | " + standIn.authority().reportsOf(yesterday).join(u' ');
    });
    // Each note holds the four states and what the authority has of the report. Pass 1 is spent on
    // the envelopes of 1 and 2; pass 2 sends the report and the envelopes of 3 and 4; pass 3 gets
    // the states of those two; pass 4 changes nothing more.
    EXPECT_EQ(rests, QStringList({"1 1 1 1 | ", "1 1 1 1 | 1 AR", "1 1 2 2 | 1 AR", "1 1 2 2 | 1 AR"}));
    // Two that hang in each of four passes, and one sending each for 3 and 4: 8 + 2 = 10.
    EXPECT_EQ(standIn.received(sandbox::Service::Envelope).size(), 10U) << "two a pass for those that hang";
    EXPECT_EQ(auditTrail().filter("Queda para la próxima pasada"),
              QStringList({"Queda para la próxima pasada, antes que lo demás: la consulta de estados",
                           "Queda para la próxima pasada, antes que lo demás: el envío de Reportes Diarios"}));
}

// The same with a start of the program at every pass: what a pass left is kept in the working folder.
TEST_F(LoopOfACompany, EnvelopesThatTheAuthorityAlwaysHangsOnKeepTheNightsReportFromItNoLongerWithAStartAtEveryPass)
{
    const Date yesterday = hangOnTwoOfFourEnvelopesBeforeTheNightsReport();

    QStringList reports;
    for (int start = 0; start < 3; ++start) {
        startAgain();
        runUntilRest(1);
        reports << standIn.authority().reportsOf(yesterday).join(u' ');
    }
    // The first start leaves the report unsent, the second sends it, and the third does not send
    // it again.
    EXPECT_EQ(reports, QStringList({"", "1 AR", "1 AR"}));
    EXPECT_EQ(standIn.received(sandbox::Service::Report).size(), 1U);
}

/// The receipt ids that the state questions of those calls carry.
QStringList receiptsAskedIn(const std::vector<sandbox::Call>& calls)
{
    // Takes the bracket escaped or plain. A call without a receipt adds an empty text, so the list
    // stays as long as the calls.
    static const QRegularExpression receipt("IdReceptor(?:&gt;|>)([0-9]+)");
    QStringList receipts;
    for (const sandbox::Call& call : calls)
        receipts << receipt.match(call.message).captured(1);
    return receipts;
}

// The authority always hangs on the state questions of the first two documents in the loop's order, which the first
// pass finds out by hanging on all: every other document's state comes in the next pass, and its copy goes. So after
// each start.
TEST_F(LoopOfACompany, StateQuestionsThatTheAuthorityAlwaysHangsOnKeepNoOtherDocumentsStateFromIt)
{
    using sandbox::Behaviour;
    using sandbox::Service;
    settings.set("SoapTimeout", "1");
    const sandbox::SmtpServer smtp;
    setCompany({EMPRES::EmprEMailC("]efactura@casa.example"), EMPRES::EmprWeb(smtp.hostAndPort())});
    authority.listIssuer(customerTaxId, Date(2020, 5, 4), "cfe@cliente.example");
    for (const int number : {1, 2, 3, 4, 5})
        addDocument({"FCFAC A", number}, companyCustomer);
    standIn.always(Service::EnvelopeState, Behaviour::Hang);

    // The second round works on what the first left: 3, 4 and 5 are settled and their copies sent,
    // while 1 and 2 still hang. That is why its two notes are the same.
    for (const bool startsAgain : {false, true}) {
        SCOPED_TRACE(startsAgain ? "a start at every pass" : "one run");
        QStringList rests;
        const auto note = [&] {
            QStringList states;
            for (const int number : {1, 2, 3, 4, 5})
                states << QString::number(int(stored({"FCFAC A", number}).as<DgiState>(DOCUME::DocuStatDG)));
            rests << states.join(u' ') + " | " + QString::number(smtp.messages().size());
        };
        if (startsAgain) {
            for (int start = 0; start < 2; ++start) {
                startAgain();
                runUntilRest(1);
                note();
            }
        } else {
            runUntilRest(2, [&] {
                // At the first rest the hang on all questions is narrowed to the two receipts that
                // were asked, before the second pass begins.
                if (rests.isEmpty()) {
                    const QStringList hung = receiptsAskedIn(standIn.received(Service::EnvelopeState));
                    ASSERT_EQ(hung.size(), 2);
                    for (const QString& receipt : hung)
                        standIn.alwaysFor(Service::EnvelopeState, "IdReceptor&gt;" + receipt + "&lt;", Behaviour::Hang);
                    standIn.always(Service::EnvelopeState, Behaviour::Normal);
                }
                note();
            });
        }
        EXPECT_EQ(rests, QStringList({startsAgain ? "1 1 2 2 2 | 3" : "1 1 1 1 1 | 0", "1 1 2 2 2 | 3"}));
    }
    // One line for each document, although they go on hanging in the second round and startAgain
    // resets auditedToday.
    EXPECT_EQ(auditTrail().filter("Va al final"),
              QStringList({"Va al final, DGI no contestó a tiempo: estado de FCFAC A       1",
                           "Va al final, DGI no contestó a tiempo: estado de FCFAC A       2"}));
}

// Two days' reports that the authority always hangs on keep no other day's report from it.
TEST_F(LoopOfACompany, ReportsThatTheAuthorityAlwaysHangsOnKeepNoOtherDaysReportFromIt)
{
    settings.set("SoapTimeout", "1");
    const Date today = clock.today();
    for (const int daysAgo : {4, 3, 2, 1})
        ASSERT_EQ(prepdiar(ctx, today - daysAgo).outcome, ReportOutcome::Written) << daysAgo;
    for (const int daysAgo : {4, 3})
        standIn.alwaysFor(sandbox::Service::Report, "FechaResumen&gt;" + (today - daysAgo).toIso() + "&lt;",
                          sandbox::Behaviour::Hang);

    QStringList rests;
    runUntilRest(2, [&] {
        QStringList reports;
        for (const int daysAgo : {4, 3, 2, 1})
            reports << standIn.authority().reportsOf(today - daysAgo).join(u' ');
        rests << reports.join(u'|');
    });
    // Two calls that hang use up the first pass, so no report arrives. In the second the two that
    // hung go last, and the reports of the last two days get through.
    EXPECT_EQ(rests, QStringList({"|||", "||1 AR|1 AR"}));
    EXPECT_EQ(auditTrail().filter("Va al final").size(), 2);
}

} // namespace
} // namespace telvoran
