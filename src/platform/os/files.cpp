/*
 * Turns a path as given into one the system knows, with backslashes made slashes and names matched
 * without regard to case, and reads, writes, lists and moves files through it. Whole files are
 * written into an unfinished file beside the target, flushed, and then renamed onto it. A second
 * group of functions, for the program's own files, changes only the slashes, refuses links,
 * folders, pipes and the like, and on reading sets them aside by a rename. The listings used to
 * find spellings are shared by the threads behind one mutex, and `FolderWatch` tells from stamps
 * and a steady clock when one must be read again. Failure reasons come from errno or
 * `GetLastError`, so they must be picked up before another system call.
 */
#include "platform/os/files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string_view>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <qt_windows.h>
#include <sys/stat.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace telvoran {

namespace {

/// What `writeFile` writes into until the file is whole: the writer's process number in the name, so that
/// two programs never write into one.
QString unfinishedName(qint64 writer)
{
    return ".~" + QString::number(writer) + ".tmp";
}

/// Only what `unfinishedName` makes, exactly: a name that merely looks like it may be an operator's.
bool isUnfinishedName(const QString& name)
{
    const QString start = QStringLiteral(".~");
    const QString end = QStringLiteral(".tmp");
    // With `<=` at least one character must stand between the two ends: ".~.tmp" has 6 and is
    // refused, ".~7.tmp" has 7 and goes on. This also keeps the length given to `sliced` above
    // zero.
    if (name.size() <= start.size() + end.size() || !name.startsWith(start) || !name.endsWith(end))
        return false;
    bool isNumber = false;
    const qint64 writer =
        QStringView(name).sliced(start.size(), name.size() - start.size() - end.size()).toLongLong(&isNumber);
    // Making the name again from the number refuses its other spellings: ".~007.tmp" reads as 7,
    // but 7 makes ".~7.tmp".
    return isNumber && writer > 0 && name == unfinishedName(writer);
}

// A backslash counts as a separator on Linux too, where it may be part of a name; such a name
// cannot be reached through the functions that call this.
QString withSlashes(QString path)
{
    return path.replace(u'\\', u'/');
}

/// Up to and with the last slash; empty for a bare name.
QString folderOf(const QString& path)
{
    // For a bare name `lastIndexOf` gives -1, so nothing is taken; "a/b.txt" gives "a/".
    return path.left(path.lastIndexOf(u'/') + 1);
}

// An empty folder is right for putting a name after, but the system's calls refuse an empty path,
// so they need the dot.
QString orWorkingFolder(const QString& folder)
{
    return folder.isEmpty() ? QStringLiteral(".") : folder;
}

/// The folder as the system spells it, and a slash, to put a name after.
QString realFolder(const QString& folder)
{
    const QString path = orWorkingFolder(realPath(folder));
    return path.endsWith(u'/') ? path : path + u'/';
}

enum class Entry { None, File, Folder, Other };

/// What is at a path as it is spelt, links followed.
Entry entryAt(const QString& path)
{
#ifdef Q_OS_WIN
    const QFileInfo entry(path);
    if (!entry.exists())
        return Entry::None;
    return entry.isFile() ? Entry::File : entry.isDir() ? Entry::Folder : Entry::Other;
#else
    struct stat entry {};
    // A failure of whatever kind counts as nothing there, also a link whose target is gone or a
    // folder that may not be searched. Where that matters, `seenEntryAt` keeps them apart.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &entry) != 0)
        return Entry::None;
    return S_ISREG(entry.st_mode) ? Entry::File : S_ISDIR(entry.st_mode) ? Entry::Folder : Entry::Other;
#endif
}

/// The same, and nothing where the system cannot tell, as in a folder whose search right is gone.
std::optional<Entry> seenEntryAt(const QString& path)
{
#ifdef Q_OS_WIN
    return entryAt(path);
#else
    struct stat entry {};
    if (path.isEmpty())
        return Entry::None;
    // Only these two errors prove that nothing is there. Others, such as a refused right, leave
    // the question open.
    if (::stat(QFile::encodeName(path).constData(), &entry) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::optional(Entry::None) : std::nullopt;
    return S_ISREG(entry.st_mode) ? Entry::File : S_ISDIR(entry.st_mode) ? Entry::Folder : Entry::Other;
#endif
}

/// Every name in a folder, hidden ones too; nothing when it cannot be read whole.
std::optional<QStringList> namesIn(const QString& folder)
{
#ifdef Q_OS_WIN
    const QDir entries(folder);
    if (!entries.isReadable())
        return std::nullopt;
    return entries.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
#else
    DIR* entries = ::opendir(QFile::encodeName(folder).constData());
    if (entries == nullptr)
        return std::nullopt;
    QStringList names;
    for (;;) {
        // `readdir` gives null both at the end and on an error, and only errno tells them apart,
        // so it is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(entries);
        if (entry == nullptr)
            break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names << QFile::decodeName(entry->d_name);
    }
    // Read before `closedir`, which may change errno. A listing cut short is dropped, since a name
    // absent from it would prove nothing.
    const bool whole = errno == 0;
    ::closedir(entries);
    return whole ? std::optional(std::move(names)) : std::nullopt;
#endif
}

/// The names in a few folders, as last listed. Absent flag files are looked for at every document and every
/// call of a web service, so a folder is listed again only once it may have changed: looking at the folder
/// itself costs a fraction of a listing.
class Spellings {
public:
    /// The name as the folder spells it, or as given where no spelling of it is there; nothing when the folder
    /// could not be listed to tell. `folder` is spelt as the system spells it, and ends with a slash unless it
    /// is empty.
    std::optional<QString> in(const QString& folder, const QString& name)
    {
        const QString path = orWorkingFolder(folder);
        // Held while the folder is listed too, so that a second thread asking about the same
        // folder waits and then uses the fresh names.
        const std::lock_guard lock(m_mutex);
        auto listing = std::ranges::find(m_listings, path, [](const Listing& each) { return each.watch.folder(); });
        if (listing == m_listings.end()) {
            // New listings go in at the front and use does not move them, so the last is the one
            // added longest ago. With four folders kept, a fifth pushes out the first.
            if (m_listings.size() == mostFolders)
                m_listings.pop_back();
            listing = m_listings.insert(m_listings.begin(), Listing{FolderWatch(path)});
        }
        // Asked before `list`, which notes a new stamp and so changes the answer.
        const bool mustList = listing->watch.mayHaveChanged();
        const bool listedNow = mustList && list(*listing);
        // A name read just now is taken at its word, while one from a kept listing is looked at
        // first, as it may have gone since. If "Flag.txt" was kept and then removed, the look
        // fails, the folder is listed again and the name comes back as given.
        if (const auto found = spellingAmong(listing->names, name)) {
            // A listing that failed leaves the one before, which may still serve, and may be out of date.
            if (listedNow || entryAt(folder + *found) != Entry::None)
                return *found;
            if (!list(*listing))
                return std::nullopt;
            return spellingAmong(listing->names, name).value_or(name);
        }
        // The name is not among those kept. That proves its absence if the listing still holds, or
        // was renewed just now, but not if renewing it failed.
        if (mustList && !listedNow)
            return std::nullopt;
        return name;
    }

private:
    /// Kept small, as a folder of archived files may hold thousands.
    static constexpr std::size_t mostFolders = 4;
    // A folder of 4096 names is kept; one of 4097 still answers the look that listed it, but is
    // marked so that the next look lists it again.
    static constexpr qsizetype mostNames = 4096;

    struct Listing {
        FolderWatch watch;
        QStringList names{};
    };

    // Where two names differ only in case, the first in the folder's own order wins, and an exact
    // match has no precedence. `realPath` therefore looks for the exact name before it asks here.
    static std::optional<QString> spellingAmong(const QStringList& names, const QString& name)
    {
        const auto found = std::ranges::find_if(
            names, [&](const QString& each) { return each.compare(name, Qt::CaseInsensitive) == 0; });
        return found == names.end() ? std::nullopt : std::optional(*found);
    }

    /// False when the folder could not be listed; the names listed before are left for what they may be worth.
    static bool list(Listing& listing)
    {
        // The stamp is noted before the names are read. A change made while they are being read
        // then gives the folder a later stamp and a new listing; noted afterwards, the stamp would
        // hide that change.
        listing.watch.listing();
        auto names = namesIn(listing.watch.folder());
        // Too many to keep: such a folder is listed afresh at each look.
        if (!names || names->size() > mostNames)
            listing.watch.listingFailed();
        if (!names)
            return false;
        listing.names = std::move(*names);
        return true;
    }

    std::mutex m_mutex;
    std::vector<Listing> m_listings;
};

/// See `Spellings::in`.
std::optional<QString> seenSpellingIn(const QString& folder, const QString& name)
{
    // Windows has tried every spelling already.
    if constexpr (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)
        return name;
    // One for the whole process, made at the first call; the language makes that safe among
    // threads, and the mutex inside guards the rest.
    static Spellings spellings;
    return spellings.in(folder, name);
}

QString spellingIn(const QString& folder, const QString& name)
{
    // Not being able to tell is treated like not being there: the name stays as given, and the
    // caller's own open or look then fails or succeeds.
    return seenSpellingIn(folder, name).value_or(name);
}

FileEntry entryOf(const QFileInfo& file)
{
    // The time of day is kept as milliseconds since midnight: 01:00:02.500 becomes 3602500.
    const QDateTime modified = file.lastModified();
    return {file.fileName(),
            file.size(),
            {Date(modified.date()), std::chrono::milliseconds(modified.time().msecsSinceStartOfDay())}};
}

// Another volume is told apart because `moveFile` can still copy; the writers, whose two names
// share a folder, count it as a failure.
enum class Renamed { Done, Failed, OtherVolume };

#ifdef Q_OS_WIN

bool flushToDisk(QFile& file)
{
    // `flush` only hands Qt's buffer to the system, and `_commit` then has the system write it to
    // the disk. The other way round, the last bytes could be left out.
    return file.flush() && _commit(file.handle()) == 0;
}

WriteFailure failureOf(DWORD error)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return WriteFailure::NoRoom;
    case ERROR_FILE_TOO_LARGE:
        return WriteFailure::TooLarge;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return WriteFailure::NotAllowed;
    default:
        // A file held open by another program lands here too, and `reasonText` has no words for
        // it.
        return WriteFailure::Other;
    }
}

Renamed renameDurably(const QString& from, const QString& to, IfTaken ifTaken)
{
    // Write-through makes the call wait until the move is on the disk, so no folder is flushed
    // here as on Linux. Copying to another volume is not allowed by these flags, so that case
    // fails and reaches `moveFile` as `OtherVolume`.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (ifTaken == IfTaken::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(QDir::toNativeSeparators(from).toStdWString().c_str(),
                    QDir::toNativeSeparators(to).toStdWString().c_str(), flags))
        return Renamed::Done;
    return GetLastError() == ERROR_NOT_SAME_DEVICE ? Renamed::OtherVolume : Renamed::Failed;
}

#else

WriteFailure failureOf(int error)
{
    switch (error) {
    // A used-up quota is told as a full disk.
    case ENOSPC:
    case EDQUOT:
        return WriteFailure::NoRoom;
    case EFBIG:
        return WriteFailure::TooLarge;
    case EACCES:
    case EPERM:
    case EROFS:
        return WriteFailure::NotAllowed;
    default:
        return WriteFailure::Other;
    }
}

/// A file that nobody else has open. One that a stopped process of the same number left is taken away first.
int createUnfinished(const QByteArray& name)
{
    // `O_EXCL` makes the call fail if the name exists, even as a link, so bytes never go into
    // something already there. The umask narrows 0666, as for an ordinary new file.
    const int handle = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle >= 0 || errno != EEXIST)
        return handle;
    ::unlink(name.constData());
    // Tried once more only. If the name is still taken, errno says so to the caller, which passes
    // it to `failureOf`.
    return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

bool writeWhole(int handle, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        // The system may take fewer bytes than offered: if it takes 6 of 10, the next call starts
        // at 6 and offers 4.
        const ssize_t written = ::write(handle, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written > 0)
            done += written;
        else if (written == 0 || errno != EINTR)
            return false;
    }
    return true;
}

// The name of a new or renamed file is kept in its folder, and flushing the file itself does not
// cover it. Nothing is reported on failure, as the file is in place by then.
void flushFolder(const QString& folder)
{
    const int handle = ::open(QFile::encodeName(orWorkingFolder(folder)).constData(), O_RDONLY | O_CLOEXEC);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
}

Renamed renameDurably(const QString& from, const QString& to, IfTaken ifTaken)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // With this flag the check for a taken name and the rename are one step, so no other program
    // can slip a file in between.
    const unsigned flags = ifTaken == IfTaken::Fail ? RENAME_NOREPLACE : 0;
    int result = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), flags);
    // A network file system may not know the flag.
    if (result != 0 && errno == EINVAL && !QFileInfo::exists(to))
        result = std::rename(source.constData(), target.constData());
    if (result != 0)
        return errno == EXDEV ? Renamed::OtherVolume : Renamed::Failed;
    flushFolder(folderOf(to));
    return Renamed::Done;
}

#endif

} // namespace

// Works from the end of the path back to the part that exists, then puts the rest together with
// the names found. For "/data/IN/Doc.xml" where "/data/in/doc.XML" exists, the whole is not found,
// "/data/" is, "IN" becomes "in", and "Doc.xml" is then matched in "/data/in/". It reports no
// failure: what cannot be matched stays as given.
QString realPath(const QString& path)
{
    QString mapped = withSlashes(path);
    // The recursion ends here: at a part that exists, or at the empty folder of a bare name.
    if (mapped.isEmpty() || entryAt(mapped) != Entry::None)
        return mapped;
    // The slash is taken off so that the folder's own name can be matched, and then put back,
    // since callers add names straight after it.
    if (mapped.endsWith(u'/'))
        return realPath(mapped.chopped(1)) + u'/';

    const QString givenFolder = folderOf(mapped);
    const QString folder = realPath(givenFolder);
    const QString name = mapped.mid(mapped.lastIndexOf(u'/') + 1);
    // Under the folder as given, the name was looked for already.
    const bool isThere = folder != givenFolder && QFileInfo::exists(folder + name);
    return folder + (isThere ? name : spellingIn(folder, name));
}

// For files about to be made: the folder must be found, but the name stays as asked. On Linux,
// writing "A.TXT" beside "a.txt" therefore makes a second file.
QString inRealFolder(const QString& path)
{
    const QString mapped = withSlashes(path);
    return realPath(folderOf(mapped)) + mapped.mid(mapped.lastIndexOf(u'/') + 1);
}

bool fileExists(const QString& path)
{
    // The name is nearly always right as given, and then one look at the system tells.
    const Entry given = entryAt(withSlashes(path));
    // Something else under the exact name, such as a folder, ends the search: the answer is then
    // false without trying other spellings.
    return (given == Entry::None ? entryAt(realPath(path)) : given) == Entry::File;
}

// True and false are given only where the system could tell; nothing means that the file may or
// may not be there. `fileExists` gives false for both.
std::optional<bool> fileSeen(const QString& path)
{
    const QString mapped = withSlashes(path);
    const auto given = seenEntryAt(mapped);
    if (!given)
        return std::nullopt;
    // The exact name settles it if something is there. An empty path, or one with a slash at its
    // end, cannot name a file and needs no listing.
    if (*given != Entry::None || mapped.isEmpty() || mapped.endsWith(u'/'))
        return *given == Entry::File;
    const QString folder = realPath(folderOf(mapped));
    const auto spelt = seenSpellingIn(folder, mapped.mid(mapped.lastIndexOf(u'/') + 1));
    // If the folder itself is missing, the file surely is too. If the folder is there but could
    // not be listed, the question stays open.
    if (!spelt)
        return entryAt(orWorkingFolder(folder)) == Entry::Folder ? std::nullopt : std::optional(false);
    // A spelling is only a name: the entry may be a folder, or a link to nothing, so it is looked
    // at as well.
    const auto found = seenEntryAt(folder + *spelt);
    if (!found)
        return std::nullopt;
    return *found == Entry::File;
}

bool folderExists(const QString& path)
{
    const Entry given = entryAt(withSlashes(path));
    return (given == Entry::None ? entryAt(realPath(path)) : given) == Entry::Folder;
}

std::optional<QByteArray> readFile(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(realPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // `readAll` gives what it had when an error struck, so without this check a part could pass
    // for the whole. An empty file gives empty bytes, not nothing.
    if (file.error() != QFile::NoError)
        return std::nullopt;
    return bytes;
}

bool makeFolder(const QString& path)
{
    const QString folder = realPath(path);
    // One level only: the parent must exist. A folder already there is a success, while a file of
    // that name makes `mkdir` fail.
    return QFileInfo(folder).isDir() || QDir().mkdir(folder);
}

bool writeFile(const QString& path, const QByteArray& bytes, IfTaken ifTaken)
{
    // The optional holds the failure, so an empty one means that the file was written.
    return !writeFileOrSayWhy(path, bytes, ifTaken);
}

std::optional<WriteFailure> writeFileOrSayWhy(const QString& path, const QByteArray& bytes, IfTaken ifTaken)
{
    const QString target = inRealFolder(path);
    // In the target's own folder, as a rename is a single step only within one volume. The name
    // depends on the process alone, so two threads must not write into the same folder at once.
    const QString unfinished = folderOf(target) + unfinishedName(QCoreApplication::applicationPid());
#ifdef Q_OS_WIN
    QFile file(unfinished);
    file.remove(); // left by an earlier process of this number
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return failureOf(GetLastError());
    const bool written = file.write(bytes) == bytes.size() && flushToDisk(file);
    // Kept before the file is closed and removed, as those calls may set another error.
    const DWORD error = GetLastError();
    file.close();
    if (written && file.error() == QFile::NoError && renameDurably(unfinished, target, ifTaken) == Renamed::Done)
        return std::nullopt;
    file.remove();
    return written ? WriteFailure::Other : failureOf(error);
#else
    // By the system's own calls: a document's envelope costs one file made, written, flushed and renamed.
    const QByteArray name = QFile::encodeName(unfinished);
    const int handle = createUnfinished(name);
    if (handle < 0)
        return failureOf(errno);
    // The bytes must be on the disk before the rename. Otherwise a power cut could leave the
    // target's name on a file without its contents.
    bool written = writeWhole(handle, bytes) && ::fsync(handle) == 0;
    // Copied at once, as `close` and `unlink` below may overwrite errno.
    int error = errno;
    // A file system that stores late may refuse only as the file is closed.
    if (::close(handle) != 0 && written) {
        // Only after a good write does the close give the reason; an earlier failure keeps its own
        // error.
        written = false;
        error = errno;
    }
    if (written && renameDurably(unfinished, target, ifTaken) == Renamed::Done)
        return std::nullopt;
    ::unlink(name.constData());
    // Once the bytes are written, a failed rename is told as `Other`, also when the name is taken
    // under `IfTaken::Fail`.
    return written ? WriteFailure::Other : failureOf(error);
#endif
}

// Reads the thread's last error, so it must be called on the thread of the failed call and before
// anything else that may set it.
WriteFailure lastWriteFailure()
{
#ifdef Q_OS_WIN
    return failureOf(GetLastError());
#else
    return failureOf(errno);
#endif
}

// Each text starts with a colon, to be put straight after a message. Where the reason is not known
// it is empty, and the message stands alone.
QString reasonText(WriteFailure failure)
{
    switch (failure) {
    case WriteFailure::NoRoom:
        return ": no queda espacio en el disco";
    case WriteFailure::TooLarge:
        return ": el disco no admite un archivo tan grande";
    case WriteFailure::NotAllowed:
        return ": no hay permiso para escribir allí";
    case WriteFailure::NameTaken:
        return ": otro archivo ocupa el nombre de su diario";
    case WriteFailure::Other:
        break;
    }
    return {};
}

void removeUnfinishedFiles(const QString& folder)
{
    const QString path = realFolder(folder);
    for (const QString& name : namesIn(path).value_or(QStringList())) {
        // `isFile` follows links, so links are ruled out separately. The number in the name is not
        // compared with running processes: call this only while no other program writes into the
        // folder.
        if (const QFileInfo file(path + name); isUnfinishedName(name) && file.isFile() && !file.isSymLink())
            QFile::remove(file.filePath());
    }
}

namespace {

/// A name beside the entry that no mask of ours matches, for what is set aside.
QString asideName(const QString& path, DateTime now)
{
    const QString base = path + ".apartado-" + now.toIso().remove(u'-').remove(u':');
    QString name = base;
    // The plain name is tried first, then "-2", "-3" and so on. Links are asked about separately
    // because `exists` is false for one that points nowhere, and on Linux the rename would
    // overwrite it.
    for (int counter = 2; QFileInfo(name).exists() || QFileInfo(name).isSymLink(); ++counter)
        name = base + u'-' + QString::number(counter);
    return name;
}

OwnFile setAside(const QString& path, StrangeEntry strange, DateTime now)
{
    const QString aside = asideName(path, now);
    // Renames the entry itself, so a link is moved and its target left alone. If the rename fails,
    // the kind still goes back with `Unreadable`, so that the caller can name the cause.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return {.found = OwnFile::Found::Unreadable, .strange = strange};
    return {.found = OwnFile::Found::SetAside, .strange = strange, .setAsideAs = aside};
}

#ifdef Q_OS_WIN

std::optional<StrangeEntry> strangeEntryAt(const QFileInfo& entry)
{
    // Links come first, as `isDir` and `isFile` answer for what they point to.
    if (entry.isSymLink() || entry.isShortcut() || entry.isJunction())
        return StrangeEntry::Link;
    if (entry.isDir())
        return StrangeEntry::Folder;
    if (!entry.isFile())
        return StrangeEntry::Device;
    return std::nullopt;
}

#else

// Needs what `lstat` or `fstat` on an open handle gives: `stat` follows links and would not show
// one.
std::optional<StrangeEntry> strangeEntryOf(const struct stat& entry)
{
    if (S_ISLNK(entry.st_mode))
        return StrangeEntry::Link;
    if (S_ISDIR(entry.st_mode))
        return StrangeEntry::Folder;
    if (S_ISFIFO(entry.st_mode) || S_ISSOCK(entry.st_mode))
        return StrangeEntry::Pipe;
    if (!S_ISREG(entry.st_mode))
        return StrangeEntry::Device;
    // A second name means that the contents can be changed from elsewhere. It is asked only of
    // ordinary files, as folders commonly have a higher count.
    if (entry.st_nlink > 1)
        return StrangeEntry::SharedFile;
    return std::nullopt;
}

#endif

} // namespace

namespace {

/// With `piece`, the bytes go there and none are kept, and no size is too large.
OwnFile readOwnFileAt(const QString& path, qint64 largest, DateTime now,
                      const std::function<void(QByteArrayView)>* piece)
{
    const QString target = withSlashes(path);
    // Half of the largest number, so that adding the size of a read to the total cannot overflow.
    if (piece)
        largest = std::numeric_limits<qint64>::max() / 2;
#ifdef Q_OS_WIN
    const QFileInfo entry(target);
    // A link that points nowhere does not exist for Qt, but it is there, and is set aside below
    // rather than called absent.
    if (!entry.exists() && !entry.isSymLink())
        return {.found = OwnFile::Found::Absent};
    if (const auto strange = strangeEntryAt(entry))
        return setAside(target, *strange, now);
    if (entry.size() > largest)
        return setAside(target, StrangeEntry::TooLarge, now);
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly))
        return {.found = OwnFile::Found::Unreadable};
    QByteArray bytes;
    if (piece) {
        for (QByteArray read; !(read = file.read(1 << 20)).isEmpty();)
            (*piece)(read);
    } else {
        // Asks for one byte more than allowed: with a bound of 100, getting 101 shows that the
        // file has grown since its size was looked at.
        bytes = file.read(largest + 1);
    }
    if (file.error() != QFile::NoError)
        return {.found = OwnFile::Found::Unreadable};
#else
    // Opened without waiting and without following a link, so that a pipe or a link to a device costs nothing.
    const int handle = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        struct stat entry {};
        if (errno == ENOENT)
            return {.found = OwnFile::Found::Absent};
        // A link is refused by `O_NOFOLLOW` and a socket cannot be opened like this, so both end
        // up here, and `lstat` tells which it is. An ordinary file that may not be read yields no
        // kind and is `Unreadable`.
        if (::lstat(QFile::encodeName(target).constData(), &entry) == 0)
            if (const auto strange = strangeEntryOf(entry))
                return setAside(target, *strange, now);
        return {.found = OwnFile::Found::Unreadable};
    }
    // Asked of the handle, not the path, so the answer is about the very file that will be read,
    // even if the name has been given to another meanwhile.
    struct stat entry {};
    std::optional<StrangeEntry> strange;
    if (::fstat(handle, &entry) != 0) {
        ::close(handle);
        return {.found = OwnFile::Found::Unreadable};
    }
    strange = strangeEntryOf(entry);
    if (!strange && entry.st_size > largest)
        strange = StrangeEntry::TooLarge;
    if (strange) {
        ::close(handle);
        return setAside(target, *strange, now);
    }
    QByteArray bytes;
    bool failed = false;
    std::vector<char> buffer(std::size_t(1) << 20);
    for (qint64 total = 0;;) {
        const ssize_t got = ::read(handle, buffer.data(), buffer.size());
        // A file of exactly `largest` bytes passes. A read that would go beyond is neither kept
        // nor handed on.
        if (got > 0 && total + got <= largest) {
            total += got;
            if (piece)
                (*piece)(QByteArrayView(buffer.data(), got));
            else
                bytes.append(buffer.data(), got);
            continue;
        }
        failed = got < 0 ? errno != EINTR : got > 0; // a file that grew past the bound while it was read
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(handle);
    if (failed)
        return {.found = OwnFile::Found::Unreadable};
#endif
    if (bytes.size() > largest)
        return setAside(target, StrangeEntry::TooLarge, now);
    return {.found = OwnFile::Found::Read, .bytes = std::move(bytes)};
}

} // namespace

OwnFile readOwnFile(const QString& path, qint64 largest, DateTime now)
{
    return readOwnFileAt(path, largest, now, nullptr);
}

// Pieces are handed on as they are read, so some may have gone out before `Unreadable` comes back:
// the caller must not use them until it sees `Read`.
OwnFile readOwnFileInPieces(const QString& path, DateTime now, const std::function<void(QByteArrayView)>& piece)
{
    // The bound of 0 is not used: with a piece function it is replaced.
    return readOwnFileAt(path, 0, now, &piece);
}

// Moves the entry whatever its kind, without looking at it. Nothing comes back when the rename
// fails, as it does when there is no entry.
std::optional<QString> setAsideEntry(const QString& path, DateTime now)
{
    const QString target = withSlashes(path);
    const QString aside = asideName(target, now);
    if (std::rename(QFile::encodeName(target).constData(), QFile::encodeName(aside).constData()) != 0)
        return std::nullopt;
    return aside;
}

OwnFileWriter::OwnFileWriter(const QString& path)
    : m_target(withSlashes(path)), m_unfinished(folderOf(m_target) + unfinishedName(QCoreApplication::applicationPid()))
{
#ifdef Q_OS_WIN
    QFile::remove(m_unfinished);
    m_handle = ::_wopen(QDir::toNativeSeparators(m_unfinished).toStdWString().c_str(),
                        _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const QByteArray name = QFile::encodeName(m_unfinished);
    // Readable by its owner alone from the start, unlike the files of `writeFile`; the rename
    // carries these rights to the target.
    m_handle = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_handle < 0 && errno == EEXIST) {
        ::unlink(name.constData()); // left by a stopped process of the same number
        m_handle = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
#endif
    // The constructor reports nothing itself: a failed open shows as false from `write` and
    // `finish`.
    m_failed = m_handle < 0;
}

OwnFileWriter::~OwnFileWriter()
{
    // Reached with an open handle only if `finish` did not get as far as closing it. The
    // unfinished file is then dropped and the target stays as it was.
    if (m_handle >= 0) {
#ifdef Q_OS_WIN
        ::_close(m_handle);
#else
        ::close(m_handle);
#endif
        QFile::remove(m_unfinished);
    }
}

bool OwnFileWriter::write(QByteArrayView bytes)
{
    // One failure is final. Otherwise later bytes could follow a gap, and `finish` would put the
    // damaged file in place.
    if (m_failed)
        return false;
#ifdef Q_OS_WIN
    for (qsizetype done = 0; done < bytes.size() && !m_failed;) {
        const int written = ::_write(m_handle, bytes.data() + done,
                                     static_cast<unsigned>(std::min<qsizetype>(bytes.size() - done, 1 << 30)));
        // A failure gives -1 and spoils `done` on the next line, but the flag ends the loop before
        // it is used again.
        m_failed = written <= 0;
        done += written;
    }
#else
    m_failed = !writeWhole(m_handle, bytes);
#endif
    // Counts only calls whose bytes were written whole.
    m_size += m_failed ? 0 : bytes.size();
    return !m_failed;
}

bool OwnFileWriter::finish()
{
    if (m_failed || m_handle < 0)
        return false;
#ifdef Q_OS_WIN
    const bool flushed = ::_commit(m_handle) == 0;
    const bool closed = ::_close(m_handle) == 0;
#else
    // Kept as two steps, so that the handle is closed even when the flush fails.
    const bool flushed = ::fsync(m_handle) == 0;
    const bool closed = ::close(m_handle) == 0;
#endif
    // The handle is closed whatever came of it. Without this the destructor would close the number
    // again, which may by then belong to another file, and a second `finish` would not be refused.
    m_handle = -1;
    if (flushed && closed && renameDurably(m_unfinished, m_target, IfTaken::Replace) == Renamed::Done)
        return true;
    QFile::remove(m_unfinished);
    m_failed = true;
    return false;
}

bool appendToOwnFile(const QString& path, const QByteArray& bytes, Flush flush)
{
    const QString target = withSlashes(path);
#ifdef Q_OS_WIN
    const QFileInfo entry(target);
    if ((entry.exists() || entry.isSymLink()) && strangeEntryAt(entry))
        return false;
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // `Lazily` leaves the bytes with the system: they outlast the end of this process, but perhaps
    // not a power cut.
    return file.write(bytes) == bytes.size() && (flush == Flush::Lazily ? file.flush() : flushToDisk(file));
#else
    const QByteArray name = QFile::encodeName(target);
    const int handle =
        ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (handle < 0)
        return false;
    struct stat entry {};
    // The order matters: nothing is written until the open file is known to be an ordinary one
    // with a single name. After a failure part of the bytes may already stand at the end of the
    // file.
    bool written = ::fstat(handle, &entry) == 0 && !strangeEntryOf(entry) && writeWhole(handle, bytes)
                   && (flush == Flush::Lazily || ::fsync(handle) == 0);
    // The size is from before the write, so 0 means that the file is new or was empty. Only then
    // may its name not be on the disk yet, and the folder needs flushing.
    const bool made = written && entry.st_size == 0;
    if (::close(handle) != 0)
        written = false;
    if (made && flush == Flush::Durably)
        flushFolder(folderOf(target));
    return written;
#endif
}

QString strangeEntryText(StrangeEntry entry)
{
    switch (entry) {
    case StrangeEntry::Link:
        return QStringLiteral("un enlace");
    case StrangeEntry::Folder:
        return QStringLiteral("una carpeta");
    case StrangeEntry::Pipe:
        return QStringLiteral("una tubería");
    case StrangeEntry::Device:
        return QStringLiteral("un dispositivo");
    case StrangeEntry::SharedFile:
        return QStringLiteral("un archivo con otro nombre más");
    case StrangeEntry::TooLarge:
        return QStringLiteral("un archivo demasiado grande");
    }
    return {};
}

bool moveFile(const QString& from, const QString& to, IfTaken ifTaken)
{
    const QString source = realPath(from);
    const Renamed renamed = renameDurably(source, inRealFolder(to), ifTaken);
    if (renamed != Renamed::OtherVolume)
        return renamed == Renamed::Done;
    // Across volumes the file is read into memory whole and written anew.
    const auto bytes = readFile(source);
    // The source goes only after the copy is complete, so a stop in between leaves two files
    // rather than none. If the source cannot be removed, the answer is false though the copy is
    // there.
    return bytes && writeFile(to, *bytes, ifTaken) && QFile::remove(source);
}

bool removeFile(const QString& path)
{
    return !path.isEmpty() && QFile::remove(realPath(path));
}

// True when rights were taken away, false when there were none to take, and nothing when it is not
// a plain file or the rights could not be changed.
std::optional<bool> keepToItsOwner(const QString& path)
{
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QString file = realPath(path);
    const QFileDevice::Permissions rights = QFile::permissions(file);
    if (!QFileInfo(file).isFile() || QFileInfo(file).isSymLink())
        return std::nullopt;
    if (!(rights & others))
        return false;
    // The owner's own rights stay as they were: 0644 becomes 0600.
    if (!QFile::setPermissions(file, rights & ~others))
        return std::nullopt;
    return true;
}

std::optional<FileEntry> fileEntry(const QString& path)
{
    // Follows a link to its file, whereas `readFolder` leaves links out.
    const QFileInfo file(realPath(path));
    return file.isFile() ? std::optional(entryOf(file)) : std::nullopt;
}

std::optional<std::vector<FileEntry>> readFolder(const QString& folder, const QString& mask)
{
    const QString path = realFolder(folder);
    const auto names = namesIn(path);
    if (!names)
        return std::nullopt;
    // The mask must fit the whole name: "*.xml" takes "A.XML" but not "a.xml.bak".
    const auto pattern = QRegularExpression::fromWildcard(mask, Qt::CaseInsensitive);
    std::vector<FileEntry> files;
    for (const QString& name : *names) {
        // Names are sifted first, so that the system is asked only about those that fit.
        if (!pattern.match(name).hasMatch())
            continue;
        if (const QFileInfo file(path + name); file.isFile() && !file.isSymLink() && !file.isHidden())
            files.push_back(entryOf(file));
    }
    // The folder's own order is not fixed. This one goes by character code, so "B" comes before
    // "a".
    std::ranges::sort(files, {}, &FileEntry::name);
    return files;
}

std::vector<FileEntry> listFiles(const QString& folder, const QString& mask)
{
    // A folder that cannot be read looks empty here; `readFolder` keeps the two apart.
    return readFolder(folder, mask).value_or(std::vector<FileEntry>());
}

std::optional<FolderStamp> folderStamp(const QString& folder)
{
#ifdef Q_OS_WIN
    const QFileInfo entry(folder);
    if (!entry.isDir())
        return std::nullopt;
    constexpr std::int64_t nanosecondsInAMillisecond = 1'000'000;
    const auto at = [&](QFileDevice::FileTime time) {
        return entry.fileTime(time).toMSecsSinceEpoch() * nanosecondsInAMillisecond;
    };
    // The time of making stands in for the inode, so that a folder removed and made again gets
    // another stamp.
    return FolderStamp{.inode = static_cast<std::uint64_t>(at(QFileDevice::FileBirthTime)),
                       .modified = at(QFileDevice::FileModificationTime),
                       .changed = at(QFileDevice::FileMetadataChangeTime)};
#else
    // Straight from the system: a flag file is looked for at every document.
    struct stat entry {};
    if (::stat(QFile::encodeName(folder).constData(), &entry) != 0 || !S_ISDIR(entry.st_mode))
        return std::nullopt;
    constexpr std::int64_t nanosecondsInASecond = 1'000'000'000;
    const auto at = [](const timespec& time) {
        // One number in nanoseconds: 2 seconds and 5 nanoseconds make 2000000005.
        return std::int64_t{time.tv_sec} * nanosecondsInASecond + time.tv_nsec;
    };
    return FolderStamp{
        .device = entry.st_dev, .inode = entry.st_ino, .modified = at(entry.st_mtim), .changed = at(entry.st_ctim)};
#endif
}

FolderWatch::FolderWatch(QString folder, SteadyClock steady, StampOf stampOf)
    : m_folder(std::move(folder)), m_steady(std::move(steady)), m_stampOf(std::move(stampOf))
{}

bool FolderWatch::mayHaveChanged() const
{
    // The first test also guards `*m_listedAt`, which `listing` sets together with `m_hasListing`.
    // Without a stamp there is nothing to compare, and an age of exactly `longestTrust` is already
    // too old.
    if (!m_hasListing || !m_stamp || m_steady() - *m_listedAt >= longestTrust)
        return true;
    // Two changes close together may leave the same stamp. If `coarsestStamp` were 2 seconds, a
    // listing made 1 second after its stamp was first seen would not be trusted, but one made 2
    // seconds after it, with the stamp unchanged, would be.
    if (m_changeSeenAt && *m_listedAt - *m_changeSeenAt < coarsestStamp)
        return true;
    // Last, as it asks the system. A folder that has gone gives no stamp, which differs from the
    // one kept.
    return m_stampOf(m_folder) != m_stamp;
}

void FolderWatch::listing()
{
    // To be called before the folder is read, so that the stamp is no newer than the names.
    const auto stamp = m_stampOf(m_folder);
    const Time now = m_steady();
    // A stamp seen for the first time may be shared by a change made just after this listing.
    if (!m_listedAt || stamp != m_stamp)
        m_changeSeenAt = now;
    m_stamp = stamp;
    m_listedAt = now;
    // Set before the names have been read, so whoever reads them must call `listingFailed` if that
    // goes wrong.
    m_hasListing = true;
}

void FolderWatch::listingFailed()
{
    // Stamp and times stay, so the next listing under the same stamp does not start the wait for
    // `coarsestStamp` afresh.
    m_hasListing = false;
}

} // namespace telvoran
