#include "drill/lockstep.h"
#include "platform/os/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <ostream>
#include <unistd.h>

namespace telvoran::drill {

void PrintTo(Act act, std::ostream* out)
{
    constexpr std::array names{"send", "create", "write", "flush", "rename", "remove", "refused file", "refused row"};
    *out << names.at(static_cast<std::size_t>(act));
}

namespace {

/// Names the folder in which this program, started again as a child, does what the daemon does to a file.
constexpr const char* childFolderVariable = "TELVORAN_TRIPWIRE_TEST_FOLDER";

/// The child does its work before any test could start, and ends.
[[maybe_unused]] const bool isChild = [] {
    const QString folder = qEnvironmentVariable(childFolderVariable);
    if (folder.isEmpty())
        return false;
    const bool done = writeFile(folder + "/a.xml", "<CFE/>") && moveFile(folder + "/a.xml", folder + "/b.xml")
                      && removeFile(folder + "/b.xml");
    _exit(done ? EXIT_SUCCESS : EXIT_FAILURE);
}();

struct Life {
    std::vector<Act> acts;
    bool wasKilled = false;
    QStringList filesLeft;
};

/// Runs the child under the tripwire, and kills it at the first act of the kind given.
Life liveUnderTheTripwire(std::optional<Act> killAt)
{
    std::mutex mutex;
    Life life;
    const QTemporaryDir folder;
    {
        Lockstep lockstep([&](const Step& step) {
            const std::scoped_lock lock(mutex);
            life.acts.push_back(step.act);
            return step.act == killAt ? Fate::IsKilled : Fate::GoesOn;
        });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : lockstep.environment())
            environment.insert(name, value);
        environment.insert(childFolderVariable, folder.path());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        EXPECT_TRUE(child.waitForFinished(-1));
        life.wasKilled = child.exitStatus() == QProcess::CrashExit;
        EXPECT_TRUE(life.wasKilled || child.exitCode() == EXIT_SUCCESS) << "the child could not do its work";
    }
    life.filesLeft = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    return life;
}

TEST(Tripwire, StandsBeforeEveryCallByWhichTheProgramMakesWritesFlushesRenamesOrRemovesAFile)
{
    const Life life = liveUnderTheTripwire(std::nullopt);
    EXPECT_FALSE(life.wasKilled);
    // Written under a temporary name, flushed, renamed and its folder flushed; moved and its folder flushed; removed.
    EXPECT_EQ(life.acts, (std::vector{Act::Create, Act::Write, Act::Flush, Act::Rename, Act::Flush, Act::Rename,
                                      Act::Flush, Act::Remove}));
    EXPECT_EQ(life.filesLeft, QStringList());
}

TEST(Tripwire, LetsAKillLandOnAFilesCreate)
{
    const Life life = liveUnderTheTripwire(Act::Create);
    EXPECT_TRUE(life.wasKilled);
    EXPECT_EQ(life.acts, std::vector{Act::Create});
    EXPECT_EQ(life.filesLeft, QStringList()) << "killed before the file was made";
}

} // namespace
} // namespace telvoran::drill
