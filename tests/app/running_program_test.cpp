#include "einvoice/exchange/daily_report.h"
#include "einvoice/signing/certificate.h"
#include "platform/os/files.h"
#include "sandbox/daemon_process.h"
#include "sandbox/inspection.h"
#include "sandbox/outside_world.h"
#include "sandbox/sales.h"
#include "schema/schema.h"
#include "support/fixture.h"
#include "support/mail_proxy.h"
#include "tables/installation.h"
#include "tables/jobs.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

#include <sstream>

// The real programs, on an X server of their own.

namespace telvoran::sandbox {
namespace {

using namespace std::chrono_literals;

class RunningProgram : public testing::Test {
protected:
    // The user that the first row of LOGIN names; it is 0 again once a daemon has been stopped in
    // good order.
    int loggedIn() { return company.db().first("SELECT WkstUsua FROM LOGIN")[LOGIN::WkstUsua]; }

    /// Starts the daemon, dismisses each box that it shows, and gives their texts.
    QString failedStart(int boxes = 1, const QString& program = "Telvoran")
    {
        DaemonProcess daemon(company, display.name(), {}, program);
        // One Return for each box, so the caller has to give the right number: an expired
        // certificate, for one, shows two. Their texts come back joined by line breaks.
        for (int box = 0; box < boxes; ++box)
            EXPECT_TRUE(daemon.answer("Return"));
        EXPECT_EQ(daemon.exitCode(), EXIT_FAILURE);
        return daemon.complaints();
    }

    // The order matters: the company is built from the folder's path, and each daemon, a local of
    // its test, is gone before the display and the folder are.
    QTemporaryDir folder;
    Company company{folder.path()};
    VirtualDisplay display;
};

TEST_F(RunningProgram, StopsAt666AndLogsOutOnlyAfterNo)
{
    OutsideWorld world(company);
    // Each run asks the Issuer service once as it begins here, so the number of these calls tells
    // how many runs there have been.
    const auto probes = [&] { return world.standIn.received(Service::Issuer).size(); };
    DaemonProcess daemon(company, display.name());

    ASSERT_TRUE(daemon.interrupt());
    // While the question stands the daemon is still logged in; the login goes back to 0 after the
    // stop further down.
    EXPECT_EQ(loggedIn(), erpDaemonUser);
    EXPECT_TRUE(folderExists(company.pathOf("EFACTUR/RECIBIDS")));
    ASSERT_EQ(probes(), 1);

    daemon.press(daemon.openBox(), {"Return"});
    EXPECT_TRUE(daemon.waitUntil([&] { return probes() == 2; })) << "Yes begins a new run";
    EXPECT_EQ(loggedIn(), erpDaemonUser);

    EXPECT_TRUE(daemon.stop());
    EXPECT_EQ(loggedIn(), 0);
    EXPECT_EQ(daemon.complaints(), "");
}

TEST_F(RunningProgram, ClearsAtItsStartTheWritesThatAStopLeftUnfinished)
{
    const QStringList folders{company.pathOf("."), company.pathOf("EFACTUR")};
    // The two names differ in what follows the tilde: the one with a number is cleared, the one
    // with a word has to stay. Both folders are tried, since clearing one says nothing of the
    // other.
    for (const QString& each : folders) {
        for (const char* name : {".~4711.tmp", ".~lock.tmp"})
            ASSERT_TRUE(writeFile(each + '/' + name, "L 1"));
    }
    OutsideWorld world(company);
    DaemonProcess daemon(company, display.name());
    // By the first call to the authority the clearing has to be over, so the files can be looked
    // at from here on.
    ASSERT_TRUE(daemon.waitUntil([&] { return !world.standIn.received(Service::Issuer).empty(); }));

    for (const QString& each : folders) {
        EXPECT_FALSE(fileExists(each + "/.~4711.tmp")) << each.toStdString();
        EXPECT_TRUE(fileExists(each + "/.~lock.tmp")) << each.toStdString();
    }
    EXPECT_TRUE(daemon.stop());
}

TEST_F(RunningProgram, NamesAFileOfAuthoritiesThatItCannotReadWhileTheAuthorityCannotBeReached)
{
    OutsideWorld world(company);
    company.configure({{"CaFile", company.pathOf("nada.crt")}});
    // Reads the whole audit table anew at each call, without the blanks at the end of each text,
    // so that the comparison below also fails on a second line.
    const auto trail = [&] {
        QStringList texts;
        for (const Row& row : company.db().all("SELECT AudiTexto FROM AUDITO"))
            texts << trimRight(row[AUDITO::AudiTexto]);
        return texts;
    };
    DaemonProcess daemon(company, display.name());
    EXPECT_TRUE(daemon.waitUntil([&] { return !trail().isEmpty(); }));
    EXPECT_EQ(trail(), QStringList{"La conexión con DGI no puede usar TLS: no se puede leer el archivo de CaFile"});
    EXPECT_TRUE(world.standIn.received(Service::Issuer).empty());
    EXPECT_TRUE(daemon.stop());
}

TEST_F(RunningProgram, AKeyHeldDownCutsOneRestShort)
{
    OutsideWorld world(company);
    // The sibling daemons never ran, so each pass counts them late once more.
    company.db().execute("UPDATE USUARI SET UsuaPwdFec = ? WHERE UsuaCod IN (?, ?)",
                         {Date(), posDaemonUser, labelsDaemonUser});
    company.db().commit();
    // EscaCod serves as the count of passes that found that sibling late, so it grows by one with
    // each pass.
    const auto latePasses = [&](int user) {
        return company.db().first("SELECT EscaCod FROM USUARI WHERE UsuaCod = ?", {user})[USUARI::EscaCod];
    };
    // In the morning, when a rest leads straight to the next pass.
    DaemonProcess daemon(company, display.name(), DateTime{company.today(), 10h});
    ASSERT_TRUE(daemon.waitUntil([&] { return latePasses(labelsDaemonUser) == 1; }));
    // The watchdog waits two seconds after each late daemon, and what follows it takes moments here; then the
    // daemon rests for a minute.
    QThread::sleep(4);

    // A key held for a second and a half repeats many times. The first press ends the rest and
    // begins the second pass; the repeats must not cut the next rest too.
    daemon.hold(daemon.mainWindow(), "period", 1500ms);
    // Waits for two or more but then asks for exactly two: a third pass, begun by the leftover key
    // presses, would get through the wait and fail the checks below.
    EXPECT_TRUE(daemon.waitUntil([&] { return latePasses(labelsDaemonUser) >= 2; }));
    EXPECT_EQ(latePasses(posDaemonUser), 2);
    EXPECT_EQ(latePasses(labelsDaemonUser), 2);
    EXPECT_TRUE(daemon.stop());
}

TEST_F(RunningProgram, CerrarLeadsToTheQuestionAlsoWhileTheAuthorityIsSilent)
{
    OutsideWorld world(company);
    // Set before the daemon starts, so that already its first call gets no answer and the menu is
    // used while the daemon waits for one.
    world.standIn.alwaysAtAuthority(Behaviour::Silence);
    DaemonProcess daemon(company, display.name(), {}, "zov-build");
    ASSERT_TRUE(daemon.waitUntil([&] { return !world.standIn.received(Service::Issuer).empty(); }));

    daemon.press(daemon.mainWindow(), {"alt+a", "Down", "Return"});
    // The menu, while it closes, looks like a box from outside.
    while (daemon.answer("n")) {}
    // Leaving through the menu and answering with n is an orderly end: the exit code says success,
    // and the login is given up as after a stop.
    EXPECT_EQ(daemon.exitCode(), EXIT_SUCCESS);
    EXPECT_EQ(loggedIn(), 0);
}

TEST_F(RunningProgram, DoesNotStartWithoutACertificateAndSaysWhereItLooked)
{
    // The folder EFACTUR goes as well as the certificate, yet the box speaks of the certificate:
    // that check comes before the one on the folders.
    removeFile(company.pathOf("nandubay.pem"));
    // Both the certificate and the folder are gone, yet the box speaks of the certificate: that
    // check comes before the one on the folder.
    QDir(company.pathOf("EFACTUR")).removeRecursively();
    // The file that the company names, and then the one named after its first word.
    EXPECT_EQ(failedStart(), "No se encontró Certificado Digital, Imposible Iniciar Demonio:"
                             " no existe 'nandubay.pem' ni 'almacenes.pem'");
    // The login is written before the certificate is looked for, and a start that fails here
    // leaves it standing.
    EXPECT_EQ(loggedIn(), erpDaemonUser);

    // Without the company's row there is no name to look for, so the text gives the missing row as
    // the reason instead of two file names.
    company.db().execute("DELETE FROM EMPRES");
    company.db().commit();
    EXPECT_EQ(failedStart(), "No se encontró Certificado Digital, Imposible Iniciar Demonio: no hay fila 0 en EMPRES");
}

TEST_F(RunningProgram, DoesNotStartWithAnExpiredCertificate)
{
    // Valid through the last second of 31 January 2020 in UTC, as the text shows. The expiry has a
    // box of its own before the refusal, hence two boxes.
    company.renewCertificate(Date(2020, 1, 31));
    EXPECT_EQ(failedStart(2), "Este Certificado caducó en 2020-01-31T23:59:59Z\n"
                              "No se encontró Certificado Digital, Imposible Iniciar Demonio");
}

TEST_F(RunningProgram, StartsInMontevideoWithACertificateIssuedTwoMinutesAgo)
{
    OutsideWorld world(company);
    // The validity begins 120 seconds ago in UTC. Montevideo's clock is three hours behind, so a
    // daemon that held its local time against that UTC time would take the certificate for one not
    // yet valid.
    company.renewCertificate(company.today() + 730, QDateTime::currentDateTimeUtc().addSecs(-120));
    DaemonProcess daemon(company, display.name(), {}, "Telvoran", {{"TZ", "America/Montevideo"}});
    ASSERT_TRUE(daemon.interrupt());
    EXPECT_TRUE(daemon.stop());
    EXPECT_EQ(daemon.complaints(), "");
}

TEST_F(RunningProgram, DoesNotStartWithoutItsFolders)
{
    // A plain file under the folder's name makes creating the folder fail, whatever rights the
    // user has.
    ASSERT_TRUE(writeFile(company.pathOf("EFACTUR/ENVIADS"), "in the way"));
    EXPECT_THAT(failedStart().toStdString(),
                testing::MatchesRegex("No se pudo crear el Directorio .*ENVIADS, Imposible Iniciar Demonio"));

    // A missing EFACTUR is not created, unlike the folders inside it: it has a refusal of its own,
    // which gives the full path.
    QDir(company.pathOf("EFACTUR")).removeRecursively();
    EXPECT_EQ(failedStart(), "No se encontró Directorio EFACTUR, Imposible Iniciar Demonio: "
                                 + QDir::toNativeSeparators(company.pathOf("EFACTUR")));
}

TEST_F(RunningProgram, DoesNotStartWithoutItsOwnDataSource)
{
    // Read once and kept whole: each turn alters a copy, so the second turn has the first one's
    // source back and lacks just its own.
    const QByteArray sources = readFile(company.pathOf("odbc.ini")).value();
    // Each program has its own section. The closing bracket is part of the name, so replacing
    // [zov] leaves [zov2] as it is.
    for (const auto& [program, name] : {std::pair{"Telvoran", "[zov2]"}, {"zov-build", "[zov]"}}) {
        ASSERT_TRUE(writeFile(company.pathOf("odbc.ini"), QByteArray(sources).replace(name, "[otra]")));
        EXPECT_THAT(failedStart(1, program).toStdString(), testing::EndsWith(" Aborting."));
    }
}

TEST_F(RunningProgram, NamesTheSettingThatItLacks)
{
    // No OutsideWorld is built here, unlike in the tests whose daemon comes up, and the setting is
    // missing. The tests without a certificate or a folder build none either and get their own
    // refusal, so those checks come earlier.
    EXPECT_THAT(failedStart().toStdString(), testing::HasSubstr("DgiRutSondeo"));
}

// A mail setting is read first in the middle of a pass, after the day's documents are signed: the program
// checks every one as it starts.
TEST_F(RunningProgram, SignsNothingWithAMailSettingOutOfRange)
{
    // Needed although the daemon is to fail: without it the start could be refused for the missing
    // DgiRutSondeo instead of the mail setting.
    OutsideWorld world(company);
    const auto sales = addManySales(company.db(), company.today(), 1);
    const QString number = "un número entero entre %1 y %2";
    // Values just past an end of their range, such as 0 where 1 is the least and 65536 where 65535
    // is the most, and one that is no number at all.
    const std::vector<std::tuple<QString, QString, QString>> cases{
        {"MailTimeout", "0", number.arg(1).arg(3600)},        {"MailAnswerTimeout", "0", number.arg(1).arg(3600)},
        {"MailResendWait", "diez", number.arg(1).arg(86400)}, {"MailWithoutTls", "2", number.arg(0).arg(1)},
        {"Pop3Port", "65536", number.arg(1).arg(65535)},      {"MailAnswerTimeout", "3601", number.arg(1).arg(3600)},
    };
    for (const auto& [name, value, expected] : cases) {
        SCOPED_TRACE(name.toStdString() + " = " + value.toStdString());
        company.configure({{name, value}});
        EXPECT_EQ(failedStart(), "El parámetro " + name + " de telvoran.ini debe ser " + expected + ".");
        // Emptied again, so that the next case is refused for its own setting and not for this
        // one.
        company.configure({{name, ""}});
    }
    ASSERT_EQ(sales.size(), 1U);
    // The one sale is still in its first state after six refused starts, and no sob* file was
    // written for it.
    EXPECT_EQ(company.db().first("SELECT DocuStatDG FROM DOCUME")[DOCUME::DocuStatDG], 0);
    EXPECT_EQ(listFiles(company.pathOf("EFACTUR"), "sob*").size(), 0U);
}

// An installation of the version before may have left the keys and the settings readable by everyone.
TEST_F(RunningProgram, MakesTheKeysAndTheSettingsItsOwnersAloneAsItStarts)
{
    OutsideWorld world(company);
    const QStringList secrets{"nandubay.pfx", "kwynd7.pfx", "telvoran.ini"};
    constexpr auto forEveryone =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    for (const QString& secret : secrets)
        ASSERT_TRUE(QFile::setPermissions(company.pathOf(secret), forEveryone));
    DaemonProcess daemon(company, display.name());
    // Reaching the question shows that the start is over, and with it the change of permissions.
    ASSERT_TRUE(daemon.interrupt());
    EXPECT_TRUE(daemon.stop());

    QStringList lines;
    for (const Row& row : company.db().all("SELECT AudiTexto FROM AUDITO WHERE AudiTexto LIKE 'Ahora solo%'"))
        lines << trimRight(row[AUDITO::AudiTexto]);
    // The query asks for no order, so the lines are sorted before they are compared.
    lines.sort();
    EXPECT_EQ(lines,
              (QStringList{"Ahora solo su dueño puede leer kwynd7.pfx", "Ahora solo su dueño puede leer nandubay.pfx",
                           "Ahora solo su dueño puede leer telvoran.ini"}));
    // Qt also reports the rights of the current user as flags of their own; the mask drops these
    // and leaves the four bits that were set above.
    for (const QString& secret : secrets)
        EXPECT_EQ(QFile::permissions(company.pathOf(secret)) & forEveryone,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            << secret.toStdString();
    EXPECT_TRUE(QFile::permissions(company.pathOf("nandubay.pem")) & QFileDevice::ReadOther)
        << "a certificate is public";

    // A second start finds nothing to change and writes no further line, so the count stays at
    // three.
    DaemonProcess again(company, display.name());
    ASSERT_TRUE(again.interrupt());
    EXPECT_TRUE(again.stop());
    EXPECT_EQ(company.db().all("SELECT AudiTexto FROM AUDITO WHERE AudiTexto LIKE 'Ahora solo%'").size(), 3U);
}

TEST_F(RunningProgram, LeavesNoCoreFileWhenItCrashesWhateverItsCoreLimit)
{
    rlimit before{};
    getrlimit(RLIMIT_CORE, &before);
    // The soft limit goes up to the hard one, the most that a process may give itself without
    // privileges. The daemon inherits it when it is started, so this has to come first.
    const rlimit raised{before.rlim_max, before.rlim_max};
    setrlimit(RLIMIT_CORE, &raised);
    OutsideWorld world(company);
    DaemonProcess daemon(company, display.name());
    // The daemon has its copy of the limits by now, so the test's own process goes back to what it
    // had.
    setrlimit(RLIMIT_CORE, &before);
    ASSERT_TRUE(daemon.waitUntil([&] { return !world.standIn.received(Service::Issuer).empty(); }));

    // Read from the running process, since the search for core files below proves less where the
    // system sends them elsewhere. Both the soft and the hard limit have to be 0.
    const QString limits = QString::fromLatin1(*readFile(QString("/proc/%1/limits").arg(daemon.processId())));
    EXPECT_THAT(limits.toStdString(), testing::ContainsRegex("Max core file size +0 +0 "));
    ::kill(static_cast<pid_t>(daemon.processId()), SIGSEGV);
    // A process ended by a signal has no exit code to give, so an empty value shows that it did
    // crash.
    EXPECT_EQ(daemon.exitCode(), std::nullopt);
    EXPECT_EQ(QDir(company.pathOf(".")).entryList({"core*"}, QDir::Files), QStringList());
}

TEST_F(RunningProgram, MailsTheCustomersCopiesWhileTheServerHoldsOnToTheSuppliersAddress)
{
    OutsideWorld world(company);
    // Stands between the daemon and the mail server, and holds back for an hour the command that
    // names the supplier's address; other mail passes through.
    const MailProxy tarpit(world.smtp.port(),
                           Tampering{.way = Tampering::Way::Delay,
                                     .command = QByteArray("RCPT TO:<") + OutsideWorld::supplierMail + ">",
                                     .delay = 1h});
    // After two seconds the daemon gives up on the held address; the hour's delay would otherwise
    // outlast the test.
    company.configure({{"MailTimeout", "2"}, {"MailAnswerTimeout", "2"}});
    // EmprWeb gives the mail server's host and port, so this sends the daemon's mail through the
    // proxy.
    company.db().update({EMPRES::EmprWeb("127.0.0.1:" + QString::number(tarpit.port()))},
                        {EMPRES::Cod_empres(ownCompany)});
    // The supplier's envelope is answered by two files for its address; every fifth sale is a copy's.
    world.mailSupplierInvoice(1, company.today());
    addManySales(company.db(), company.today(), 10);
    const auto copies = [&] { return world.mailTo(OutsideWorld::customerMail).size(); };
    const auto waitingAnswers = [&] {
        return QDir(company.pathOf("EFACTUR")).entryList({"M*_*.xml"}, QDir::Files).size();
    };

    DaemonProcess daemon(company, display.name());
    // Ten sales with a copy for every fifth make two copies. Both answers to the supplier must
    // still lie in the folder, waiting for a later try.
    EXPECT_TRUE(daemon.hurryUntil([&] { return copies() == 2 && waitingAnswers() == 2; }));
    EXPECT_TRUE(daemon.stop());

    EXPECT_EQ(tarpit.spoilt(), 1) << "the address is tried once a wait";
    EXPECT_EQ(world.mailTo(OutsideWorld::supplierMail).size(), 0U);
    EXPECT_EQ(daemon.complaints(), "");
}

// The authority hangs on the state questions of the first two documents in the loop's order, which the first pass
// finds out by hanging on all: every other document gets its state, and the invoice among them its copy.
TEST_F(RunningProgram, AsksEveryOtherDocumentsStateWhileTheAuthorityHangsOnTwoStateQuestions)
{
    OutsideWorld world(company);
    // A question that hangs costs two seconds, so the pass gets on to its other work within the
    // test's patience.
    company.configure({{"SoapTimeout", "2"}});
    // Of these, three invoices, which come first in the loop's order, and twelve tickets.
    addManySales(company.db(), company.today(), 15);
    world.standIn.always(Service::EnvelopeState, Behaviour::Hang);

    DaemonProcess daemon(company, display.name());
    ASSERT_TRUE(daemon.waitUntil([&] { return world.standIn.received(Service::EnvelopeState).size() == 2; }));
    // The inner document travels as escaped text, so its tags end in &gt; and begin with &lt;:
    // from IdReceptor&gt;123&lt; the match takes 123.
    static const QRegularExpression receipt("IdReceptor&gt;([0-9]+)&lt;");
    // The two receipts are pinned before the service goes back to normal; the other way round, a
    // question asked in between could be answered and its document accepted.
    for (const Call& call : world.standIn.received(Service::EnvelopeState))
        world.standIn.alwaysFor(Service::EnvelopeState, receipt.match(call.message).captured(), Behaviour::Hang);
    world.standIn.always(Service::EnvelopeState, Behaviour::Normal);
    const auto accepted = [&] { return company.db().all("SELECT DocuNro FROM DOCUME WHERE DocuStatDG = 2").size(); };
    const auto copies = [&] { return world.mailTo(OutsideWorld::customerMail).size(); };

    // Fifteen documents less the two that hang make 13. Those two are invoices, being first in the
    // order, so one of the three invoices is left to be mailed.
    EXPECT_TRUE(daemon.hurryUntil([&] { return accepted() == 13 && copies() == 1; }));
    EXPECT_TRUE(daemon.stop());
    EXPECT_EQ(accepted(), 13U);
    EXPECT_EQ(daemon.complaints(), "");
}

// The reports of two days that the authority always hangs on keep no other day's report from it.
TEST_F(RunningProgram, SendsEveryOtherDaysReportWhileTheAuthorityHangsOnTwo)
{
    OutsideWorld world(company);
    company.configure({{"SoapTimeout", "2"}});
    const Date today = company.today();
    {
        // Written as the nights before would have, in the company's working folder.
        const QString before = QDir::currentPath();
        // The report is written relative to the current folder, which belongs to the whole test
        // process; the guard below puts it back even when an assertion leaves the test early.
        ASSERT_TRUE(QDir::setCurrent(company.pathOf(".")));
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        ASSERT_FALSE(pgetcertemp(company.context()).isEmpty());
        for (const int daysAgo : {4, 3, 2, 1})
            ASSERT_EQ(prepdiar(company.context(), today - daysAgo).outcome, ReportOutcome::Written) << daysAgo;
        company.context().cfeRecord.reset();
    }
    // Picks out the two oldest days by the date inside the escaped report, so the days that must
    // get through come after the ones that hang.
    for (const int daysAgo : {4, 3})
        world.standIn.alwaysFor(Service::Report, "FechaResumen&gt;" + (today - daysAgo).toIso() + "&lt;",
                                Behaviour::Hang);
    // All reports that the authority has of a day, in one text: comparing it with a single entry
    // also fails if the day was reported twice.
    const auto reported = [&](int daysAgo) { return world.standIn.authority().reportsOf(today - daysAgo).join(u' '); };

    DaemonProcess daemon(company, display.name());
    EXPECT_TRUE(daemon.hurryUntil([&] { return reported(2) == "1 AR" && reported(1) == "1 AR"; }));
    EXPECT_EQ(reported(4) + reported(3), "");
    EXPECT_EQ(daemon.complaints(), "");
}

TEST(RunningProgramOnPostgreSql, RefusesASecondDaemonUntilTheFirstIsKilled)
{
    if (!postgresIsRunning())
        GTEST_SKIP() << "needs PostgreSQL: use ./run test, or tools/with-postgres";
    const QTemporaryDir folder;
    Company company(folder.path(), Dialect::PostgreSql);
    OutsideWorld world(company);
    const VirtualDisplay display;
    Database& db = company.db();
    const auto loggedIn = [&] { return db.first("SELECT WkstUsua FROM LOGIN")[LOGIN::WkstUsua]; };
    // What a daemon writes as it starts: its login, its heartbeat and its audit lines.
    const auto written = [&] {
        // Taken before and after a refused start, these four texts show whether the second daemon
        // wrote anything.
        const Row beat = db.first("SELECT UsuaPwdFec, Escalon FROM USUARI WHERE UsuaCod = ?", {erpDaemonUser});
        return QStringList{QString::number(loggedIn()), beat.text(0), beat.text(1),
                           db.first("SELECT COUNT(*) FROM AUDITO").text()};
    };

    DaemonProcess first(company, display.name());
    // At the question the first holds its place, and writes nothing.
    ASSERT_TRUE(first.interrupt());
    const QString workstation = trimBlanks(db.first("SELECT LogiWkSt FROM LOGIN")[LOGIN::LogiWkSt]);
    // Takes the first daemon's name out of LOGIN while it still runs. The refusal must then rest
    // on the lock that its database session holds, and not on this row.
    db.update({LOGIN::WkstUsua(0)}, {LOGIN::WkstUsua(erpDaemonUser)});
    db.commit();
    const QStringList before = written();
    for (const char* program : {"Telvoran", "zov-build"}) {
        DaemonProcess second(company, display.name(), {}, program);
        EXPECT_TRUE(second.answer("Return")) << program;
        EXPECT_EQ(second.exitCode(), EXIT_FAILURE) << program;
        EXPECT_EQ(second.complaints(),
                  "Ya hay un Demonio trabajando en la estación " + workstation + ", Imposible Iniciar Demonio");
        EXPECT_EQ(written(), before) << program;
    }

    first.kill();
    // The server lets the dead session go as soon as it notices.
    for (const QDeadlineTimer deadline(DaemonProcess::patience);
         db.first("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory'").number() > 0 && !deadline.hasExpired();)
        QThread::msleep(10);
    DaemonProcess second(company, display.name());
    // LOGIN was set to 0 above and the killed daemon wrote nothing after that, so the user seen
    // here is the second daemon's own login.
    EXPECT_TRUE(second.waitUntil([&] { return loggedIn() == erpDaemonUser; }));
    EXPECT_TRUE(second.stop());
    EXPECT_EQ(second.complaints(), "");
}

TEST(RunningProgramOnPostgreSql, IssuesAndPostsADaysSales)
{
    if (!postgresIsRunning())
        GTEST_SKIP() << "needs PostgreSQL: use ./run test, or tools/with-postgres";
    const QTemporaryDir folder;
    Company company(folder.path(), Dialect::PostgreSql);
    OutsideWorld world(company);
    for (const Sale& sale : salesOfADay())
        addSale(company.db(), company.today(), sale);
    addManySales(company.db(), company.today(), 20);
    queuePostingJobs(company.db(), company.today());
    // Five in the morning of the day after the sales, the hour at which the daemon's clock starts;
    // the siblings get their heartbeat for the same hour just below.
    const DateTime dawn{company.today() + 1, std::chrono::hours(5)};
    company.beatForSiblings(dawn);

    const VirtualDisplay display;
    DaemonProcess daemon(company, display.name(), dawn);
    // Looks for a job that is not done: no such row means that all the queued posting jobs are
    // finished.
    EXPECT_TRUE(daemon.hurryUntil(
        [&] { return !company.db().first("SELECT CoboStat FROM COBOL WHERE CoboStat <> ?", {JobState::Done}); }));
    // Stopped before the inspection, so that no row or file changes while it is read.
    EXPECT_TRUE(daemon.stop());

    std::ostringstream report;
    // The faults of all three inspections are gathered before the one check, so a failure shows
    // them together with the report.
    QStringList faults = inspectDocuments(company, world, company.today(), report);
    faults += inspectEntries(company, report);
    faults += inspectFiles(company, report);
    EXPECT_EQ(faults.join(u'\n'), "") << report.str();
    EXPECT_EQ(daemon.complaints(), "");
}

} // namespace
} // namespace telvoran::sandbox
