#include "platform/os/files.h"
#include "platform/values/text.h"
#include "sandbox/daemon_process.h"
#include "schema/schema.h"
#include "tables/installation.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gmock/gmock.h>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

// Every program that we install, or that the guide has an installer run, crashed in a folder of its own
// after it started with the largest core limit that it may have; and those that can change a table file,
// started where a kill stopped a change of one.

namespace telvoran {
namespace {

struct Started {
    const char* program;
    QStringList arguments;
    int signal;
};

/// How a program that was crashed ended.
struct Crash {
    QString fault;
    QStringList filesLeft;
};

QString coreLimitOf(qint64 processId)
{
    const auto limits = readFile(QString("/proc/%1/limits").arg(processId));
    const QRegularExpression core("^Max core file size +(\\S+) +(\\S+) ", QRegularExpression::MultilineOption);
    const auto match = core.match(QString::fromLatin1(limits.value_or(QByteArray())));
    return match.hasMatch() ? match.captured(1) + u' ' + match.captured(2) : QString();
}

/// Makes a program start in a folder of its own, which has no settings: a window program shows a box there,
/// and waits.
void startsAlone(QProcess& process, const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    sandbox::keepLeakCheckToOurCode(environment);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setStandardErrorFile(QProcess::nullDevice());
}

Crash crashOnceStarted(const Started& started)
{
    const QTemporaryDir folder;
    QProcess process;
    startsAlone(process, folder.path());
    process.setChildProcessModifier([] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        rlimit limit{};
        getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_CORE, &limit);
        // A program that only writes blocks once a page of it is unread, and stays there to be crashed.
        fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 4096);
    });
    // Its standard input stays open and empty, so that a program that reads a password waits for it.
    process.start(QDir(TELVORAN_PROGRAMS).filePath(started.program), started.arguments);
    if (!process.waitForStarted())
        return {"did not start"};

    // Until its limit is nothing, the program has not yet forbidden core dumps.
    QString limit = coreLimitOf(process.processId());
    for (const QDeadlineTimer deadline(sandbox::DaemonProcess::patience);
         limit != "0 0" && process.state() == QProcess::Running && !deadline.hasExpired();
         limit = coreLimitOf(process.processId()))
        QThread::msleep(10);
    if (limit != "0 0") {
        process.kill();
        process.waitForFinished();
        return {"kept the core limit " + limit};
    }

    ::kill(static_cast<pid_t>(process.processId()), started.signal);
    process.waitForFinished();
    Crash crash;
    if (process.exitStatus() != QProcess::CrashExit || process.exitCode() != started.signal)
        crash.fault = QString("ended with %1 before the signal").arg(process.exitCode());
    crash.filesLeft = QDir(folder.path()).entryList({"core*"}, QDir::Files | QDir::Hidden);
    return crash;
}

TEST(Programs, LeaveNoCoreFileWhenTheyCrashWhateverTheirCoreLimit)
{
    const Started programs[] = {
        {"Telvoran", {}, SIGSEGV},
        {"zov-build", {}, SIGABRT},
        {"open-screen", {"tprodgr"}, SIGSEGV},
        {"anewprodpr", {"100101002003"}, SIGABRT},
        {"scramble-password", {}, SIGSEGV},
        {"telvoran-schema", {"postgresql"}, SIGABRT},
        {"telvoran-sandbox", {"make", "company"}, SIGSEGV},
    };
    for (const Started& started : programs) {
        const Crash crash = crashOnceStarted(started);
        EXPECT_EQ(crash.fault, "") << started.program;
        EXPECT_EQ(crash.filesLeft, QStringList()) << started.program;
    }
}

/// An undo copy as the version before left it in the working folder: the file that it names, by its path and
/// its identity, the length to cut it to and the bytes to write at its start.
void plantOldUndoCopy(const QString& file, const QByteArray& bytes, const QDir& workingFolder = QDir())
{
    struct stat entry {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &entry), 0);
    QByteArray copy;
    {
        QDataStream stream(&copy, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_6_0);
        stream.writeRawData("telvoran undo 1\n", 16);
        stream << file << quint64(entry.st_dev) << quint64(entry.st_ino) << qint64(bytes.size()) << quint64(1)
               << qint64(0) << bytes;
    }
    copy += QCryptographicHash::hash(copy, QCryptographicHash::Sha256);
    const QString name = QString(".~%1-%2-%3.undo").arg(12345).arg(entry.st_dev, 0, 16).arg(entry.st_ino, 0, 16);
    ASSERT_TRUE(writeFile(workingFolder.filePath(name), copy));
}

QStringList oldUndoCopies()
{
    return QDir().entryList({".~*.undo"}, QDir::Files | QDir::Hidden);
}

TEST(Programs, WriteNothingAtTheirStartThatAnUndoCopyOfTheVersionBeforeNames)
{
    struct Started {
        const char* program;
        QStringList arguments;
    };
    const Started programs[] = {
        {"Telvoran", {}},
        {"zov-build", {}},
        {"open-screen", {"tprodgr"}},
        {"anewprodpr", {"100101002003"}},
    };
    const QString working = QDir::currentPath();
    for (const Started& started : programs) {
        SCOPED_TRACE(started.program);
        const QTemporaryDir outside;
        const QTemporaryDir folder;
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
        // Files outside the working folder: one that nobody may write, and one reached through a link.
        const QString readOnly = outside.filePath("read-only.dbf");
        const QString linked = outside.filePath("linked.dbf");
        ASSERT_TRUE(writeFile(readOnly, "kept as it was") && writeFile(linked, "kept as it was too"));
        ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        ASSERT_TRUE(QFile::link(linked, outside.filePath("link.dbf")));
        plantOldUndoCopy(readOnly, "written");
        plantOldUndoCopy(outside.filePath("link.dbf"), "written");
        ASSERT_EQ(oldUndoCopies().size(), 2);

        // Each stops at its first box, which no one answers.
        QProcess process;
        startsAlone(process, folder.path());
        process.setStandardErrorFile(outside.filePath("lines"));
        process.start(QDir(TELVORAN_PROGRAMS).filePath(started.program), started.arguments);
        ASSERT_TRUE(process.waitForStarted());
        for (const QDeadlineTimer deadline(sandbox::DaemonProcess::patience);
             !oldUndoCopies().isEmpty() && process.state() == QProcess::Running && !deadline.hasExpired();)
            QThread::msleep(10);
        process.kill();
        process.waitForFinished();

        EXPECT_THAT(oldUndoCopies(), testing::IsEmpty());
        EXPECT_EQ(QDir().entryList({".~*.undo.apartado-*"}, QDir::Files | QDir::Hidden).size(), 2);
        EXPECT_EQ(readFile(readOnly), "kept as it was");
        EXPECT_EQ(readFile(linked), "kept as it was too");
        EXPECT_THAT(readFile(outside.filePath("lines")).value_or("").toStdString(),
                    testing::HasSubstr("Tabla " + readOnly.toStdString() + ": la versión anterior dejó una copia"));
        ASSERT_TRUE(QDir::setCurrent(working));
    }
}

class OldUndoCopy : public testing::TestWithParam<Dialect> {};

INSTANTIATE_TEST_SUITE_P(OnBothEngines, OldUndoCopy, testing::Values(Dialect::Sqlite, Dialect::PostgreSql));

// The daemon's trail is where the operator looks, and the daemon's standard error nobody reads.
TEST_P(OldUndoCopy, IsSetAsideWithALineOnTheTrail)
{
    if (GetParam() == Dialect::PostgreSql && !postgresIsRunning())
        GTEST_SKIP() << "needs PostgreSQL: use ./run test, or tools/with-postgres";
    const QTemporaryDir outside;
    const QTemporaryDir folder;
    sandbox::Company company(folder.path(), GetParam());
    // One that nobody may write, whose copy is never put back.
    const QString table = outside.filePath("ITEMS.DBF");
    ASSERT_TRUE(writeFile(table, "kept as it was"));
    ASSERT_TRUE(QFile::setPermissions(table, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    plantOldUndoCopy(table, "written", company.folder());

    const sandbox::VirtualDisplay display;
    sandbox::DaemonProcess daemon(company, display.name());
    const auto lines = [&] {
        QStringList texts;
        for (const Row& row : company.db().all("SELECT AudiTexto FROM AUDITO"))
            texts << trimBlanks(row[AUDITO::AudiTexto]);
        return texts.filter("copia para deshacer");
    };
    EXPECT_TRUE(daemon.waitUntil([&] { return !lines().isEmpty(); }));
    daemon.kill();
    EXPECT_EQ(lines(), QStringList({"Se apartó la copia para deshacer de la versión anterior de ITEMS.DBF"}));
    EXPECT_EQ(company.folder().entryList({".~*.undo.apartado-*"}, QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(readFile(table), "kept as it was");
}

/// What scramble-password made of one line of input.
struct Scrambled {
    int exitCode = -1;
    QString printed;
    QString complaint;
};

Scrambled scramble(const QByteArray& line)
{
    const QTemporaryDir folder;
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(QDir(TELVORAN_PROGRAMS).filePath("scramble-password"), {});
    process.write(line + '\n');
    process.closeWriteChannel();
    process.waitForFinished();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

TEST(ScramblePassword, SaysWhichColumnAPasswordIsTooLongFor)
{
    using testing::AllOf;
    using testing::HasSubstr;

    // Below 128 each character moves up by 128: "a" becomes "á".
    const Scrambled fits = scramble("abcdefghij");
    EXPECT_EQ(fits.exitCode, 0);
    EXPECT_EQ(fits.printed, "áâãäåæçèéê\n");
    EXPECT_EQ(fits.complaint, "");

    const Scrambled certificateOnly = scramble("abcdefghijk");
    EXPECT_EQ(certificateOnly.exitCode, 0);
    EXPECT_EQ(certificateOnly.printed, "áâãäåæçèéêë\n");
    EXPECT_THAT(certificateOnly.complaint.toStdString(),
                AllOf(HasSubstr("tiene 11 caracteres"), HasSubstr("sirve para el certificado"),
                      HasSubstr("USUARI.UsuaPwd (la del buzón, de 10)")));

    const Scrambled neither = scramble(QByteArray(21, 'a'));
    EXPECT_EQ(neither.exitCode, EXIT_FAILURE);
    EXPECT_EQ(neither.printed, "");
    EXPECT_THAT(neither.complaint.toStdString(),
                AllOf(HasSubstr("tiene 21 caracteres"), HasSubstr("EMPRES.EmprCertPw (la del certificado, de 20)"),
                      HasSubstr("USUARI.UsuaPwd")));
    EXPECT_EQ(scramble(QByteArray(20, 'a')).exitCode, 0);
}

TEST(ScramblePassword, RefusesAPasswordThatWouldNotComeBackAsTyped)
{
    // Latin-1 comes back: "ñ" (241) goes down by 128 to "q", and "ú" (250) to "z".
    const Scrambled latin = scramble("ñandú");
    EXPECT_EQ(latin.exitCode, 0);
    EXPECT_EQ(latin.printed, "qáîäz\n");
    EXPECT_EQ(latin.complaint, "");

    // "€" (U+20AC) would become U+202C, and that U+1FAC.
    const struct {
        const char* password;
        const char* named;
    } refusals[] = {{"pass€2024", "«€»"}, {"clave😀", "«😀»"}};
    for (const auto& each : refusals) {
        const Scrambled refused = scramble(each.password);
        EXPECT_EQ(refused.exitCode, EXIT_FAILURE) << each.password;
        EXPECT_EQ(refused.printed, "") << each.password;
        EXPECT_THAT(refused.complaint.toStdString(), testing::HasSubstr(std::string("el carácter ") + each.named))
            << each.password;
    }

    // The mailbox's password is trimmed once unscrambled, the certificate's while scrambled, and the column
    // loses the blanks at its end, into which a no-break space (160) scrambles. The mail library, and the
    // key's loader, end a password at a null; 128 scrambles into one.
    const struct {
        QByteArray password;
        const char* said;
    } lost[] = {
        {" clave", "su primer carácter, U+0020, se pierde"},
        {"clave ", "su último carácter, U+0020, se pierde"},
        {"clave\xc2\xa0", "su último carácter, U+00A0, se pierde"},
        {"\xc2\xa0"
         "clave",
         "su primer carácter, U+00A0, se pierde"},
        {QByteArray("cla\0ve", 6), "el carácter U+0000 la corta"},
        {"cla\xc2\x80ve", "el carácter U+0080 se guarda como un nulo"},
    };
    for (const auto& each : lost) {
        const Scrambled refused = scramble(each.password);
        EXPECT_EQ(refused.exitCode, EXIT_FAILURE) << each.said;
        EXPECT_EQ(refused.printed, "") << each.said;
        EXPECT_THAT(refused.complaint.toStdString(),
                    testing::AllOf(testing::HasSubstr("no puede guardarse"), testing::HasSubstr(each.said)));
    }
    // Inside the password, both blanks are kept.
    EXPECT_EQ(scramble("cla ve").printed, QString("ãìá") + QChar(0xa0) + "öå\n");
    EXPECT_EQ(scramble("cla\xc2\xa0ve").exitCode, 0);
}

} // namespace
} // namespace telvoran
