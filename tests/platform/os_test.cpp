/*
 * Exercises the file helpers against a real file system, together with the settings reader, the
 * ban on core dumps and the check for a cancelling key. Names are looked up without regard to case
 * through folder listings that are kept for a while, and many cases here try to make such a kept
 * listing lie: by stamps set back, folders swapped, clocks that lag, handles used up or rights
 * taken away. Others cut a write short or kill a child in the middle of one, then look at what is
 * left on disk. Crashes, kills and changes of user happen in child processes, which report back
 * through their exit status.
 */
#include "platform/os/core_dumps.h"
#include "platform/os/file_in_place.h"
#include "platform/os/files.h"
#include "support/fixture.h"
#include "support/traced_child.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace telvoran {
namespace {

// The relative names in these cases land in the working folder, which each case gets anew, so "."
// is that folder and no case sees the files of another.
class Files : public testing::Test {
protected:
    // Hidden entries are asked for because temporary files start with a dot, such as ".~123.tmp";
    // without the flag a leftover would go unnoticed.
    static QStringList everythingIn(const QString& path) { return QDir(path).entryList(QDir::Files | QDir::Hidden); }

    WorkingFolder folder;
};

TEST_F(Files, PathsComeWithBackslashesAndInAnyCase)
{
    // The second call must find EFACTUR under its other spelling and make Aceptads inside it, not
    // a second folder "efactur" beside it.
    ASSERT_TRUE(makeFolder("EFACTUR") && makeFolder("efactur\\Aceptads\\"));
    // Two files whose names differ only in case may stand side by side. An exact spelling then
    // picks its own file, as the two reads below show.
    ASSERT_TRUE(writeFile("Efactur\\ACEPTADS\\Sob_1.xml", "one"));
    ASSERT_TRUE(writeFile("Efactur\\ACEPTADS\\sob_1.xml", "other"));
    ASSERT_TRUE(writeFile("EFACTUR/Aceptads/Rep_1.xml", "report"));

    EXPECT_EQ(realPath(folder.path() + "\\efactur\\aceptads\\REP_1.XML"), folder.path("EFACTUR/Aceptads/Rep_1.xml"));
    // The part of the path that exists takes its spelling on disk; the rest, which is not there
    // yet, stays as the caller wrote it, with slashes turned round.
    EXPECT_EQ(realPath("efactur\\New\\x"), "EFACTUR/New/x");
    EXPECT_EQ(readFile("efactur\\aceptads\\Sob_1.xml"), "one");
    EXPECT_EQ(readFile("efactur\\aceptads\\sob_1.xml"), "other");
    EXPECT_FALSE(readFile("EFACTUR"));
    // A file is no folder, and the other way round, spelt as it is or not.
    EXPECT_TRUE(fileExists("EFACTUR/Aceptads/Rep_1.xml") && fileExists("efactur\\aceptads\\REP_1.XML"));
    EXPECT_FALSE(folderExists("EFACTUR/Aceptads/Rep_1.xml") || folderExists("efactur\\aceptads\\REP_1.XML"));
    EXPECT_TRUE(folderExists("EFACTUR/Aceptads") && folderExists("efactur\\ACEPTADS\\"));
    EXPECT_FALSE(fileExists("EFACTUR") || fileExists("efactur\\aceptads") || fileExists(""));

    // The pattern ignores case as well: "SOB*.xml" takes both Sob_1.xml and sob_1.xml and leaves
    // Rep_1.xml out. The size of 5 is that of "other", so the capital comes first in the order.
    const auto listed = listFiles("efactur\\aceptads\\", "SOB*.xml");
    ASSERT_EQ(listed.size(), 2U);
    EXPECT_EQ(listed[0].name, "Sob_1.xml");
    EXPECT_EQ(listed[1].size, 5);
}

TEST_F(Files, AnAbsentNameIsLookedForAgainOnceItsFolderHasChanged)
{
    // A folder unchanged for an hour has its listing kept, until it changes.
    const auto settle = [] {
        // Only the times of access and modification can be set this way; the system moves the
        // folder's time of change by itself.
        const timespec anHourAgo{time(nullptr) - 3600, 0};
        const std::array times{anHourAgo, anHourAgo};
        return utimensat(AT_FDCWD, ".", times.data(), 0) == 0;
    };
    ASSERT_TRUE(settle());
    // This look has to come before the file is made: it is what could leave a remembered absence
    // behind.
    EXPECT_FALSE(fileExists("_Flag.txt"));

    ASSERT_TRUE(writeFile("_flag.TXT", "x"));
    EXPECT_TRUE(fileExists("_Flag.txt"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(realPath("_FLAG.txt"), "_flag.TXT");

    // A rename within the folder must drop the old name and bring in the new one at the next look,
    // with no help from the caller.
    ASSERT_TRUE(moveFile("_flag.TXT", "_Flag.old"));
    EXPECT_FALSE(fileExists("_Flag.txt"));
    EXPECT_EQ(realPath("_FLAG.OLD"), "_Flag.old");
}

/// Leaves the process no file handle to open while it lasts, as a moment of many files open elsewhere would.
class NoFreeHandles {
public:
    NoFreeHandles()
    {
        getrlimit(RLIMIT_NOFILE, &m_before);
        // POSIX hands out the lowest free number, so every number below this one is in use at this
        // moment.
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowestFree);
        // The limit is one more than the highest number allowed. With 0 to 4 open, the lowest free
        // is 5, and a limit of 5 leaves nothing to hand out. Handles already open go on working,
        // but closing one of them would free a number again. The hard limit stays as it was, or
        // the destructor could not raise the soft one back without privileges.
        const rlimit none{static_cast<rlim_t>(lowestFree), m_before.rlim_max};
        setrlimit(RLIMIT_NOFILE, &none);
    }
    ~NoFreeHandles() { setrlimit(RLIMIT_NOFILE, &m_before); }
    // A copy would put the limit back when it went, while the first object still counted on it.
    NoFreeHandles(const NoFreeHandles&) = delete;
    NoFreeHandles& operator=(const NoFreeHandles&) = delete;

    // Proves that the shortage is real before a case relies on it: an open must fail, and with
    // EMFILE rather than for another reason.
    static bool hold()
    {
        const int handle = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (handle < 0)
            return errno == EMFILE;
        ::close(handle);
        return false;
    }

private:
    rlimit m_before{};
};

// Gives a folder the time of modification that the case wants, as copying tools do. The time of
// change cannot be chosen, and moves with this very call.
bool stampFolder(const char* folder, timespec modified)
{
    const std::array times{modified, modified};
    return utimensat(AT_FDCWD, folder, times.data(), 0) == 0;
}

// Worked out once for the whole run, so that every folder stamped with it carries exactly the same
// time, down to the nanosecond.
const timespec anHourAgo{time(nullptr) - 3600, 0};

TEST_F(Files, ALookThatCannotListTheFolderLeavesNothingForTheNext)
{
    ASSERT_TRUE(writeFile("_DGIPRUEBA.TXT", "x"));
    ASSERT_TRUE(stampFolder(".", anHourAgo));
    {
        // The inner block matters: the limit is lifted at its end, and the looks after it run with
        // handles to spare.
        const NoFreeHandles none;
        ASSERT_TRUE(NoFreeHandles::hold());
        // Where the absence decides, it is not taken for granted.
        EXPECT_EQ(fileSeen("_dgiprueba.txt"), std::nullopt);
        // The answer does not matter here, only that asking leaves no absence remembered. The next
        // look, with handles again, must find the file.
        std::ignore = fileExists("_dgiprueba.txt");
    }
    EXPECT_TRUE(fileExists("_dgiprueba.txt"));
    EXPECT_EQ(fileSeen("_dgiprueba.txt"), true);
    EXPECT_EQ(fileSeen("_dgihomologacion.txt"), false);

    // What the listing before found still counts, as long as it is there.
    ASSERT_TRUE(writeFile("other.txt", "y"));
    // The new file has changed the folder since it was last listed, and from here on it cannot be
    // listed again.
    ASSERT_TRUE(stampFolder(".", anHourAgo));
    const NoFreeHandles none;
    ASSERT_TRUE(NoFreeHandles::hold());
    // The spelling _DGIPRUEBA.TXT is known from the earlier listing, and checking that one name
    // takes no handle.
    EXPECT_TRUE(fileExists("_dgiprueba.txt"));
    ASSERT_TRUE(QFile::remove("_DGIPRUEBA.TXT"));
    // A remembered name is checked on disk before it counts, so a removal shows even while no
    // listing can be made.
    EXPECT_FALSE(fileExists("_dgiprueba.txt"));
    EXPECT_EQ(fileSeen("missing/_dgiprueba.txt"), false) << "a folder that is not there holds nothing";
}

/// What a look for a flag file finds, as a user without root's rights would: nothing (0) when it cannot tell,
/// 1 absent, 2 there.
int seenByAnotherUser(const QString& path)
{
    // The change of user is made in a child because it cannot be undone; the parent keeps its own
    // rights for the rest of the case.
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first: once the user is changed, the right to change the group is gone.
        // It takes a parent with the right to switch users; otherwise the child ends with 9, which
        // is none of the three answers.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(9);
        const auto seen = fileSeen(path);
        // _exit skips destructors and buffers inherited from the parent, so the child does not
        // clean up the working folder that the parent is still using.
        _exit(!seen ? 0 : *seen ? 2 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives -1, again unlike any real answer.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Files, AFolderWhoseSearchRightIsGoneCannotTellWhetherAFlagIsThere)
{
    // The other user has to get through the outer folder, or every answer below would be about
    // that folder and not about "flags".
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    ASSERT_TRUE(makeFolder("flags") && writeFile("flags/_dgiprueba.txt", "x"));
    // With full rights both certain answers come out, 2 and 1, which shows that the zeros further
    // down are due to the rights alone.
    ASSERT_EQ(seenByAnotherUser("flags/_dgiprueba.txt"), 2);
    ASSERT_EQ(seenByAnotherUser("flags/_dgihomologacion.txt"), 1);
    // Names may be listed, but not looked at; and neither.
    for (const mode_t rights : {0644, 0600}) {
        SCOPED_TRACE(rights);
        ASSERT_EQ(::chmod("flags", rights), 0);
        for (const char* name : {"flags/_dgiprueba.txt", "flags/_DGIPRUEBA.TXT", "flags/_dgihomologacion.txt"})
            EXPECT_EQ(seenByAnotherUser(name), 0) << name;
    }
    // A right to search without one to list still tells the exact name.
    ASSERT_EQ(::chmod("flags", 0711), 0);
    // The exact name is found by asking for it directly, which needs only the right to search. A
    // name not found that way stays undecided, since other spellings show up only in a listing.
    EXPECT_EQ(seenByAnotherUser("flags/_dgiprueba.txt"), 2);
    EXPECT_EQ(seenByAnotherUser("flags/_dgihomologacion.txt"), 0) << "it may be there under another spelling";
}

TEST_F(Files, AFolderStampedBackOrReplacedByACopyIsListedAgain)
{
    // The folder is made to look long unchanged before the first look, so that its empty listing
    // is one worth keeping.
    ASSERT_TRUE(makeFolder("EFACTUR") && stampFolder("EFACTUR", anHourAgo));
    EXPECT_FALSE(fileExists("efactur\\_dgiprueba.txt"));

    // As `rsync -a` leaves it.
    ASSERT_TRUE(writeFile("EFACTUR/_DGIPRUEBA.TXT", "x"));
    // The time of modification is now the same as before the file came. Only something else, such
    // as the time of change, can tell that the folder is different.
    ASSERT_TRUE(stampFolder("EFACTUR", anHourAgo));
    EXPECT_TRUE(fileExists("efactur\\_dgiprueba.txt"));

    // As a copy made with `cp -a` and put in its place leaves it: another folder of the same name and stamp.
    ASSERT_TRUE(makeFolder("copy") && writeFile("copy/_dgiPrueba.txt", "x") && stampFolder("copy", anHourAgo));
    // The name EFACTUR now leads to another folder, whose file is spelt _dgiPrueba.txt. The
    // expected path below has that spelling, so it can only come from a fresh listing.
    ASSERT_TRUE(QDir().rename("EFACTUR", "old") && QDir().rename("copy", "EFACTUR"));
    EXPECT_EQ(realPath("efactur\\_DGIPRUEBA.TXT"), "EFACTUR/_dgiPrueba.txt");
}

TEST_F(Files, AFileMadeIsSeenAtOnceThoughTheFolderIsStampedByAClockThatLags)
{
    // The file server's clock is an hour behind this one, and stamps so coarsely that every change leaves the
    // folder the same time of change.
    ASSERT_TRUE(stampFolder(".", anHourAgo));
    EXPECT_FALSE(fileExists("_f0.txt"));
    ASSERT_TRUE(stampFolder(".", {anHourAgo.tv_sec - 1, 0}));
    EXPECT_FALSE(fileExists("_f0.txt"));

    QStringList missed;
    for (int round = 1; round <= 1000; ++round) {
        // The file is made with QFile and not with writeFile, so nothing in the helpers is told
        // about it; the look has only the folder to go by.
        ASSERT_TRUE(QFile(QString("_F%1.TXT").arg(round)).open(QIODevice::WriteOnly));
        ASSERT_TRUE(stampFolder(".", anHourAgo));
        // Rounds that miss are gathered instead of ending the loop, so a fault that shows only now
        // and then is reported with all its rounds.
        if (!fileExists(QString("_f%1.txt").arg(round)))
            missed << QString::number(round);
    }
    EXPECT_EQ(missed, QStringList());
}

TEST_F(Files, AListingIsTrustedForASecondAtMostAndNotRightAfterAChange)
{
    using namespace std::chrono_literals;
    // The watch reads this variable as its clock, so seconds pass at once and the bounds can be
    // tried to the millisecond.
    std::chrono::steady_clock::time_point now{};
    FolderWatch watch(".", [&] { return now; });
    EXPECT_TRUE(watch.mayHaveChanged()) << "never listed";
    watch.listing();
    EXPECT_TRUE(watch.mayHaveChanged()) << "right after the first listing, whose stamp a change may share";
    now += 2s;
    // The stamp that this listing finds was already there two seconds ago, so no later change can
    // share it, and the listing is trusted from here on.
    watch.listing();
    EXPECT_FALSE(watch.mayHaveChanged());
    // Trust runs from the listing just made: at 999 ms it still holds, and at exactly 1000 ms it
    // ends, even with the folder untouched.
    now += 999ms;
    EXPECT_FALSE(watch.mayHaveChanged());
    now += 1ms;
    EXPECT_TRUE(watch.mayHaveChanged()) << "however still the folder stands";

    watch.listing();
    // A failure takes back the trust that a good listing had earned, whatever the clock and the
    // stamp say.
    watch.listingFailed();
    EXPECT_TRUE(watch.mayHaveChanged()) << "after a listing that failed";

    ASSERT_TRUE(writeFile("a.txt", "a"));
    // No time has passed on the watch's clock since the last listing, so this doubt does not come
    // from the listing's age.
    EXPECT_TRUE(watch.mayHaveChanged());
    watch.listing();
    EXPECT_TRUE(watch.mayHaveChanged()) << "right after a change, which another may follow under the same stamp";
    now += 2s;
    watch.listing();
    EXPECT_FALSE(watch.mayHaveChanged());
}

TEST_F(Files, AFlagMadeInTheSecondOfAListingIsSeenWhereTheFolderIsStampedToTheSecond)
{
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now{};
    // The document was made, then the folder listed, then the flag made, all in one second of the file
    // system, which gave the folder one stamp for the two.
    constexpr std::int64_t second = 1'767'225'600'000'000'000;
    FolderStamp stamp{.device = 1, .inode = 2, .modified = second, .changed = second};
    // The third argument replaces the reading of the folder's stamp. It captures the variable by
    // reference, so a change to it further down is what the watch sees next.
    FolderWatch watch(
        "EFACTUR", [&] { return now; }, [&](const QString&) { return std::optional(stamp); });
    // Ten looks at steps of 100 ms list the folder at 0, 100 and so on up to 900 ms, all within
    // the stamp's own second. None of these listings may be trusted, though the stamp stays the
    // same throughout.
    for (int look = 1; look <= 10; ++look) {
        SCOPED_TRACE(look);
        watch.listing();
        now += 100ms;
        EXPECT_TRUE(watch.mayHaveChanged());
    }
    // Once that second is past, a change moves the stamp, and a listing that finds it still is trusted.
    now += FolderWatch::coarsestStamp;
    watch.listing();
    // Half a second is well within the one second of trust, so the answer depends on the stamp
    // alone; moving it by three seconds then ends the trust at once.
    now += 500ms;
    EXPECT_FALSE(watch.mayHaveChanged());
    stamp.modified = stamp.changed = second + 3'000'000'000;
    EXPECT_TRUE(watch.mayHaveChanged());
}

TEST_F(Files, AWriteTakesThePlaceOfOneThatAnEarlierProcessOfTheSameNumberLeft)
{
    // The temporary name holds only the process number, and numbers are used again. A write that
    // insisted on a new temporary file would fail for ever on such a leftover.
    ASSERT_TRUE(QFile(QString(".~%1.tmp").arg(QCoreApplication::applicationPid())).open(QIODevice::WriteOnly));

    EXPECT_TRUE(writeFile("a.xml", "new"));
    EXPECT_EQ(readFile("a.xml"), "new");
    EXPECT_EQ(everythingIn("."), QStringList{"a.xml"});
}

TEST_F(Files, AShortWriteLeavesTheOldFileAndNothingElse)
{
    ASSERT_TRUE(writeFile("a.xml", "old"));

    const bool written = [] {
        // The shortage lasts only as long as the lambda, so that the checks after it read the
        // folder under normal conditions.
        const FullDisk full(1000);
        return writeFile("a.xml", QByteArray(5000, 'x'));
    }();

    EXPECT_FALSE(written);
    EXPECT_EQ(readFile("a.xml"), "old");
    EXPECT_EQ(everythingIn("."), QStringList{"a.xml"});
}

TEST_F(Files, AFileChangedWhereItStandsIsWholeAfterAKillWhetherItGrowsOrShrinks)
{
    const DateTime now{Date(2026, 3, 10), std::chrono::hours(9)};
    QByteArray before(4000, 'a');
    // The letters run in a cycle of 26, so bytes that end up in the wrong place show, which a file
    // of one letter would hide.
    for (int at = 0; at < before.size(); ++at)
        before[at] = static_cast<char>('a' + at % 26);
    // One target is shorter and differs in the middle too, the other only grows: 4000 bytes become
    // 1500 or 7000. The two ways put the cut or the growth at different points among the writes.
    QByteArray shorter = before.first(1500);
    shorter.replace(100, 5, "Nuevo");
    const QByteArray longer = before + QByteArray(3000, 'z');
    for (const QByteArray& after : {shorter, longer}) {
        SCOPED_TRACE(after.size());
        const auto change = [&] {
            auto opened = FileInPlace::open("a.dat", now);
            auto* file = std::get_if<FileInPlace>(&opened);
            // change gives back something that is false on success, hence the negation.
            return file && !file->change(after);
        };
        // The child is killed at its first write, then at its second, and so on, until a run gets
        // through with no write left to be killed at. Every point between two writes is tried
        // without knowing how many there are.
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            // The file is laid down afresh each round, since the last one may have left it either
            // old or new.
            ASSERT_TRUE(writeFile("a.dat", before));
            const Child child = killedAtWrite(n, change);
            ASSERT_NE(child, Child::Failed);
            // This has to come before the plain read: it is the step that brings a half-made
            // change to a whole state. The plain read then shows that the state is on disk and not
            // only in the answer.
            const auto read = readBetweenChanges("a.dat", now);
            ASSERT_TRUE(std::holds_alternative<QByteArray>(read));
            const QByteArray found = readFile("a.dat").value();
            EXPECT_EQ(std::get<QByteArray>(read), found);
            EXPECT_TRUE(found == before || found == after) << found.size();
            // Whatever the change needs for its recovery must not remain beside the file, for a
            // killed run no less than for a finished one.
            EXPECT_EQ(everythingIn("."), QStringList{"a.dat"});
            if (child == Child::Finished)
                break;
        }
    }
}

TEST_F(Files, NothingIsReplacedUnaskedOrWrittenThroughALink)
{
    ASSERT_TRUE(writeFile("a", "A") && writeFile("b", "B") && QFile::link("b", "link"));
    EXPECT_FALSE(writeFile("a", "new", IfTaken::Fail));
    EXPECT_FALSE(moveFile("a", "b", IfTaken::Fail));
    EXPECT_FALSE(moveFile("a", "missing\\a"));
    // The link itself is replaced by a plain file, and b keeps its "B". Following the link would
    // have changed b instead.
    EXPECT_TRUE(writeFile("link", "new"));
    EXPECT_EQ(readFile("b"), "B");

    // Without IfTaken::Fail a move replaces what is there. The listing below shows a gone, so this
    // is a move and not a copy.
    EXPECT_TRUE(moveFile("a", "b"));
    EXPECT_EQ(readFile("b"), "A");
    EXPECT_EQ(everythingIn("."), QStringList({"b", "link"}));
}

// What stands at the name of one of the program's own files is set aside unless it is a plain file of its own,
// and nothing outside is read or written through it.
TEST_F(Files, AnOwnFileIsReadAndWrittenOnlyAsAPlainFileOfItsOwn)
{
    const DateTime now = DateTime::fromIso(u"2026-12-30T10:11:12");
    // Each case puts one kind of entry at own.txt and says what the reader must call it. A link to
    // /dev/zero would never come to an end if read, and opening a pipe with nobody at the other
    // end could wait for ever.
    struct Case {
        const char* what;
        std::function<void()> make;
        StrangeEntry strange;
    };
    const std::vector<Case> cases{
        {"a link to another file", [] { ASSERT_TRUE(QFile::link("other", "own.txt")); }, StrangeEntry::Link},
        {"a link to /dev/zero", [] { ASSERT_TRUE(QFile::link("/dev/zero", "own.txt")); }, StrangeEntry::Link},
        {"a named pipe", [] { ASSERT_EQ(::mkfifo("own.txt", 0600), 0); }, StrangeEntry::Pipe},
        {"a folder", [] { ASSERT_TRUE(QDir().mkdir("own.txt")); }, StrangeEntry::Folder},
        {"a hard link", [] { ASSERT_EQ(::link("other", "own.txt"), 0); }, StrangeEntry::SharedFile},
        {"a file past the bound", [] { ASSERT_TRUE(writeFile("own.txt", QByteArray(101, 'x'))); },
         StrangeEntry::TooLarge},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // A fresh folder for each case, so that no own.txt or file set aside is left over from the
        // one before.
        const WorkingFolder inner;
        ASSERT_TRUE(writeFile("other", "kept"));
        each.make();

        // The bound is given to the reader alone. A file of 101 bytes is still a plain file of the
        // program's own, so nothing is claimed about appending to it.
        if (each.strange != StrangeEntry::TooLarge) {
            EXPECT_FALSE(appendToOwnFile("own.txt", "line\n"));
        }
        const OwnFile found = readOwnFile("own.txt", 100, now);
        EXPECT_EQ(found.found, OwnFile::Found::SetAside);
        EXPECT_EQ(found.strange, each.strange);
        // The new name ends in the time passed in, here 10:11:12 on 30 December, so what was found
        // is kept and can be traced.
        EXPECT_EQ(found.setAsideAs, "own.txt.apartado-20261230T101112");
        // Once set aside the name is free, and the next append starts a new file there.
        EXPECT_EQ(readOwnFile("own.txt", 100, now).found, OwnFile::Found::Absent);

        EXPECT_TRUE(appendToOwnFile("own.txt", "one\n", Flush::Durably) && appendToOwnFile("own.txt", "two\n"));
        EXPECT_EQ(readOwnFile("own.txt", 100, now).bytes, "one\ntwo\n");
        EXPECT_EQ(readFile("other"), "kept");
        // The new file must give no right to read to the group or to others.
        EXPECT_EQ(QFileInfo("own.txt").permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    }
}

TEST_F(Files, SettingsStandAsWrittenAndErrorsNameThem)
{
    using testing::HasSubstr;
    using testing::ThrowsMessage;

    EXPECT_THAT([] { Settings::load(); }, ThrowsMessage<SettingError>(HasSubstr("telvoran.ini")));
    // One file holds many traps: a byte order mark, a comment, a section line, both kinds of line
    // end and a key in another case. The value starts after the first "=" and loses only the
    // blanks around it, so its later "=", ";", "\" and "#" stay.
    ASSERT_TRUE(
        writeFile("telvoran.ini", "\xEF\xBB\xBF# note\r\n[Db]\r\ndbpassword = a=B;c\\ñ#\r\nDbUser =\nPort=x\n"));
    const Settings settings = Settings::load();
    EXPECT_EQ(settings.text("DbPassword"), "a=B;c\\ñ#");
    // An absent key gives the default, here 7, whereas a key that is there with nothing after "="
    // counts as missing and throws, as DbUser does below.
    EXPECT_EQ(settings.integer("Other", 7, 1, 9), 7);
    EXPECT_THAT([&] { return settings.text("DbUser"); },
                ThrowsMessage<SettingError>(HasSubstr("Falta el parámetro DbUser")));
    EXPECT_THAT([&] { return settings.integer("Port", 1, 1, 9); }, ThrowsMessage<SettingError>(HasSubstr("Port")));

    // The second line has no "=". Its message names the line by number and must not quote it,
    // since what stands there may be a password.
    ASSERT_TRUE(writeFile("telvoran.ini", "A = 1\nDbPassword secret\n"));
    EXPECT_THAT([] { Settings::load(); },
                ThrowsMessage<SettingError>(testing::AllOf(HasSubstr("línea 2"), testing::Not(HasSubstr("secret")))));
}

/// How a child process that crashed in a folder of its own ended.
struct Crash {
    /// The child's own finding, when it exited instead of crashing.
    std::optional<int> exitCode;
    // Taken from the wait status, so it holds even where the system hands the core to a program
    // and no file appears.
    bool dumped = false;
    QStringList filesLeft;
};

/// A child that allows itself as large a core file as it may, then perhaps forbids core dumps, and aborts.
Crash crashInFolder(bool forbiddingCoreDumps)
{
    // Numbered from 10, so that a failed expectation shows at a glance which step the child
    // stopped at.
    enum Finding { WasNotDumpable = 10, StillDumpable, KeptACoreLimit, RaisedItAgain };
    const QTemporaryDir folder;
    const QByteArray path = folder.path().toLocal8Bit();
    const pid_t child = fork();
    if (child == 0) {
        // The soft limit goes up to the hard one first. Started under a soft limit of zero, the
        // crash would leave no core whether or not dumps were forbidden.
        rlimit limit{};
        getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_CORE, &limit);
        if (chdir(path.constData()) != 0 || prctl(PR_GET_DUMPABLE) != 1)
            _exit(WasNotDumpable);
        if (forbiddingCoreDumps) {
            forbidCoreDumps();
            if (prctl(PR_GET_DUMPABLE) != 0)
                _exit(StillDumpable);
            if (getrlimit(RLIMIT_CORE, &limit) != 0 || limit.rlim_cur != 0 || limit.rlim_max != 0)
                _exit(KeptACoreLimit);
            // With the hard limit at zero only a privileged process can raise it again, so success
            // here counts as a finding for any user but root.
            const rlimit raised{RLIM_INFINITY, RLIM_INFINITY};
            if (setrlimit(RLIMIT_CORE, &raised) == 0 && getuid() != 0)
                _exit(RaisedItAgain);
        }
        // Ends the child by a signal whose default action is to dump core, and runs no
        // destructors, so the folder stays for the parent to look into.
        std::abort();
    }
    int status = 0;
    waitpid(child, &status, 0);
    Crash crash;
    if (WIFEXITED(status))
        crash.exitCode = WEXITSTATUS(status);
    crash.dumped = WIFSIGNALED(status) && WCOREDUMP(status);
    // Read before the return, when the temporary folder is removed with all that it holds.
    crash.filesLeft = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    return crash;
}

TEST(CoreDumps, AreForbiddenWhateverTheLimitThatTheProgramWasStartedWith)
{
    const Crash forbidden = crashInFolder(true);
    EXPECT_EQ(forbidden.exitCode, std::nullopt) << "the child's finding";
    EXPECT_FALSE(forbidden.dumped);
    EXPECT_EQ(forbidden.filesLeft, QStringList());

    // Without the call the same crash must leave a core, or the system dumps nothing anyway.
    const Crash allowed = crashInFolder(false);
    EXPECT_EQ(allowed.exitCode, std::nullopt) << "the child's finding";
    if (!allowed.dumped)
        GTEST_SKIP() << "this system writes no core for any crash (see /proc/sys/kernel/core_pattern)";
    // A pattern that starts with "|" names a program that receives the core, so no file is then
    // expected in the child's folder.
    const bool patternIsAFile = !QString::fromLatin1(*readFile("/proc/sys/kernel/core_pattern")).startsWith(u'|');
    EXPECT_EQ(!allowed.filesLeft.isEmpty(), patternIsAFile) << allowed.filesLeft.join(", ").toStdString();
}

TEST(CancelCheck, AsksOnlyAfterEscAndForgetsTheAnswer)
{
    SteppedClock clock;
    ScriptedOperator op(clock);
    // Each call uses up one key. The "6" raises no question, the first Esc is answered No and the
    // second Yes; the fourth call finds no key, and the earlier Yes must not count again.
    op.keys = QString("6") + escapeKey + escapeKey;
    op.answers = {Answer::No, Answer::Yes};
    EXPECT_FALSE(cancelCheck(op));
    EXPECT_TRUE(op.questions.isEmpty());
    EXPECT_FALSE(cancelCheck(op));
    EXPECT_TRUE(cancelCheck(op));
    EXPECT_FALSE(cancelCheck(op));
}

} // namespace
} // namespace telvoran
