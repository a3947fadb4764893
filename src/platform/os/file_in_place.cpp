#include "platform/os/file_in_place.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <vector>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace telvoran {

namespace {

/// Which file a path led to, whatever its names.
struct Identity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const Identity&) const = default;
};

/// To be read or changed by this opening alone, or to be read beside other readers.
enum class Access { ReadOnly, ReadWrite, ReadShared };

/// The system's own handle of an open file, with the lock that excludes every other program.
struct Handle {
#ifdef Q_OS_WIN
    HANDLE file = INVALID_HANDLE_VALUE;
#else
    int file = -1;
#endif
    Access access = Access::ReadOnly;
    Identity identity{};
};

/// Whether anyone at all may write the file by its rights. Root may write a file that nobody may, and would
/// otherwise change a table that its own user has made read-only.
bool mayBeWritten(const QString& path)
{
    // By the rights that the file carries: what Qt calls the user's is what this process may do.
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return (QFile::permissions(path) & anyWrite) != 0;
}

#ifdef Q_OS_WIN

/// Opened with no sharing, which is how a program here opens a table exclusively: one that another program
/// has open, or opens, is refused. A reader shares the file with other readers alone.
std::variant<Handle, InPlaceRefusal> openLocked(const QString& path, Access access)
{
    const DWORD rights = access == Access::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD sharing = access == Access::ReadShared ? FILE_SHARE_READ : 0;
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), rights,
                                    sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return InPlaceRefusal::Absent;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return InPlaceRefusal::Locked;
        default:
            return InPlaceRefusal::Unreadable;
        }
    }
    BY_HANDLE_FILE_INFORMATION information{};
    GetFileInformationByHandle(file, &information);
    const Identity identity{information.dwVolumeSerialNumber,
                            (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
    return Handle{file, access, identity};
}

void closeHandle(Handle& handle)
{
    if (handle.file != INVALID_HANDLE_VALUE)
        CloseHandle(handle.file);
    handle.file = INVALID_HANDLE_VALUE;
}

bool isOpen(const Handle& handle)
{
    return handle.file != INVALID_HANDLE_VALUE;
}

OVERLAPPED at(qint64 offset)
{
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(offset);
    place.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return place;
}

std::optional<QByteArray> readAll(const Handle& handle)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle.file, &size))
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(size.QuadPart), '\0');
    for (qsizetype done = 0; done < bytes.size();) {
        OVERLAPPED place = at(done);
        DWORD read = 0;
        if (!ReadFile(handle.file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read, &place)
            || read == 0)
            return std::nullopt;
        done += read;
    }
    return bytes;
}

bool writeAt(const Handle& handle, qint64 offset, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        OVERLAPPED place = at(offset + done);
        DWORD written = 0;
        if (!WriteFile(handle.file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, &place)
            || written == 0)
            return false;
        done += written;
    }
    return true;
}

bool resize(const Handle& handle, qint64 size)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    return SetFileInformationByHandle(handle.file, FileEndOfFileInfo, &end, sizeof end);
}

bool flush(const Handle& handle)
{
    return FlushFileBuffers(handle.file);
}

#else

/// Locked as a whole by both kinds of lock that programs here take, each of its open file rather than of the
/// process: one that another program holds refuses the file, and so does one that another opening of ours
/// holds. A reader's locks are shared with other readers, and refuse only those that change or open alone.
bool lockWhole(int file, Access access)
{
    struct flock range {};
    range.l_type = access == Access::ReadWrite ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    while (::fcntl(file, F_OFD_SETLK, &range) != 0) {
        if (errno != EINTR)
            return false;
    }
    while (::flock(file, (access == Access::ReadShared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

std::variant<Handle, InPlaceRefusal> openLocked(const QString& path, Access access)
{
    const int flags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    const int file = ::open(QFile::encodeName(path).constData(), flags);
    if (file < 0)
        return errno == ENOENT || errno == ENOTDIR ? InPlaceRefusal::Absent : InPlaceRefusal::Unreadable;
    struct stat entry {};
    if (::fstat(file, &entry) != 0 || !S_ISREG(entry.st_mode)) {
        ::close(file);
        return InPlaceRefusal::Unreadable;
    }
    if (!lockWhole(file, access)) {
        const bool taken = errno == EAGAIN || errno == EACCES || errno == EWOULDBLOCK;
        ::close(file);
        return taken ? InPlaceRefusal::Locked : InPlaceRefusal::Unreadable;
    }
    return Handle{file, access, {entry.st_dev, entry.st_ino}};
}

void closeHandle(Handle& handle)
{
    if (handle.file >= 0)
        ::close(handle.file);
    handle.file = -1;
}

bool isOpen(const Handle& handle)
{
    return handle.file >= 0;
}

std::optional<QByteArray> readAll(const Handle& handle)
{
    struct stat entry {};
    if (::fstat(handle.file, &entry) != 0)
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(entry.st_size), '\0');
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t read = ::pread(handle.file, bytes.data() + done, static_cast<size_t>(bytes.size() - done),
                                     static_cast<off_t>(done));
        if (read > 0)
            done += read;
        else if (read == 0 || errno != EINTR)
            return std::nullopt;
    }
    return bytes;
}

bool writeAt(const Handle& handle, qint64 offset, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::pwrite(handle.file, bytes.data() + done, static_cast<size_t>(bytes.size() - done),
                                         static_cast<off_t>(offset + done));
        if (written > 0)
            done += written;
        else if (written == 0 || errno != EINTR)
            return false;
    }
    return true;
}

bool resize(const Handle& handle, qint64 size)
{
    return ::ftruncate(handle.file, static_cast<off_t>(size)) == 0;
}

bool flush(const Handle& handle)
{
    return ::fsync(handle.file) == 0;
}

#endif

/// The bytes of a file that a change overwrites, as they were, and its length before it.
struct Undo {
    QString path; ///< the file itself, with no link on the way
    Identity identity;
    qint64 size = 0;
    struct Piece {
        qint64 offset = 0;
        QByteArray bytes;
    };
    std::vector<Piece> pieces;
};

constexpr QByteArrayView undoMark = "telvoran undo 1\n";
constexpr QDataStream::Version undoFormat = QDataStream::Qt_6_0;
/// As large as a table file read whole can be.
constexpr qint64 largestUndo = std::numeric_limits<int>::max();

QString undoStart()
{
    return QStringLiteral(".~");
}

QString undoEnd()
{
    return QStringLiteral(".undo");
}

/// How the name of an undo copy ends for each file, whichever process made it.
QString undoNameEnd(const Identity& identity)
{
    return u'-' + QString::number(identity.device, 16) + u'-' + QString::number(identity.file, 16) + undoEnd();
}

/// One name for the change of one file by one process, which changes one file at a time.
QString undoName(const Identity& identity)
{
    return undoStart() + QString::number(QCoreApplication::applicationPid()) + undoNameEnd(identity);
}

bool isUndoName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.~[1-9][0-9]*-[0-9a-f]+-[0-9a-f]+\\.undo$"));
    return pattern.match(name).hasMatch();
}

QString inFolder(const QString& folder, const QString& name)
{
    const QString path = realPath(folder.isEmpty() ? QStringLiteral(".") : folder);
    return path.endsWith(u'/') ? path + name : path + u'/' + name;
}

QByteArray undoBytes(const Undo& undo)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(undoFormat);
        stream.writeRawData(undoMark.data(), static_cast<int>(undoMark.size()));
        stream << undo.path << quint64(undo.identity.device) << quint64(undo.identity.file) << qint64(undo.size)
               << quint64(undo.pieces.size());
        for (const Undo::Piece& piece : undo.pieces)
            stream << qint64(piece.offset) << piece.bytes;
    }
    // A copy that something else has damaged is recognised, and never written into a file.
    return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

std::optional<Undo> undoOf(const QByteArray& bytes)
{
    const qsizetype hashSize = QCryptographicHash::hashLength(QCryptographicHash::Sha256);
    if (bytes.size() < undoMark.size() + hashSize || !bytes.startsWith(undoMark))
        return std::nullopt;
    const QByteArray body = bytes.chopped(hashSize);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != bytes.right(hashSize))
        return std::nullopt;
    QDataStream stream(body.sliced(undoMark.size()));
    stream.setVersion(undoFormat);
    Undo undo;
    quint64 device = 0;
    quint64 file = 0;
    qint64 size = 0;
    quint64 count = 0;
    stream >> undo.path >> device >> file >> size >> count;
    undo.identity = {device, file};
    undo.size = size;
    for (quint64 each = 0; each < count && stream.status() == QDataStream::Ok; ++each) {
        Undo::Piece piece;
        stream >> piece.offset >> piece.bytes;
        undo.pieces.push_back(std::move(piece));
    }
    if (stream.status() != QDataStream::Ok || !stream.atEnd() || size < 0)
        return std::nullopt;
    return undo;
}

/// Where `before` and `after` differ, in the stretch that both have: short runs of equal bytes between two
/// differences go with them, so that a record whose fields change is one piece.
std::vector<std::pair<qint64, qint64>> differences(const QByteArray& before, const QByteArray& after)
{
    constexpr qint64 joined = 32;
    const qint64 common = std::min(before.size(), after.size());
    std::vector<std::pair<qint64, qint64>> ranges; // start, end
    for (qint64 at = 0; at < common; ++at) {
        if (before[at] == after[at])
            continue;
        if (!ranges.empty() && at - ranges.back().second <= joined)
            ranges.back().second = at + 1;
        else
            ranges.emplace_back(at, at + 1);
    }
    return ranges;
}

/// Writes the undo's bytes back and gives the file its old length; true when they are on the disk.
bool putBack(const Handle& handle, const Undo& undo)
{
    for (const Undo::Piece& piece : undo.pieces) {
        if (!writeAt(handle, piece.offset, piece.bytes))
            return false;
    }
    return resize(handle, undo.size) && flush(handle);
}

/// The undo copies that lie in the folder.
QStringList undoCopies(const QString& undoFolder)
{
    const QDir entries(realPath(undoFolder.isEmpty() ? QStringLiteral(".") : undoFolder));
    QStringList copies;
    for (const QString& name : entries.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isUndoName(name))
            copies << entries.filePath(name);
    }
    return copies;
}

std::optional<Undo> undoIn(const QString& copy, DateTime now)
{
    const OwnFile found = readOwnFile(copy, largestUndo, now);
    return found.found == OwnFile::Found::Read ? undoOf(found.bytes) : std::nullopt;
}

/// The changes of the file that `handle` has locked that a kill stopped, with their copies. Since none can be
/// under way while the lock is held, these are the ones stopped between the last look into the folder and the
/// lock, or whose bytes could not be put back.
std::vector<std::pair<QString, Undo>> stoppedChanges(const Handle& handle, const QString& undoFolder, DateTime now)
{
    std::vector<std::pair<QString, Undo>> stopped;
    for (const QString& copy : undoCopies(undoFolder)) {
        if (!copy.endsWith(undoNameEnd(handle.identity)))
            continue;
        if (auto undo = undoIn(copy, now); undo && undo->identity == handle.identity)
            stopped.emplace_back(copy, std::move(*undo));
    }
    return stopped;
}

/// What may undo a copy found in the folder: its file is the one that it was taken from, and no one has it
/// locked, as its own change would have it.
void undoFound(const QString& copy, DateTime now)
{
    const auto undo = undoIn(copy, now);
    if (!undo)
        return;
    auto opened = openLocked(undo->path, Access::ReadWrite);
    if (std::holds_alternative<InPlaceRefusal>(opened)) {
        // A file that is no longer there has nothing to put back into.
        if (std::get<InPlaceRefusal>(opened) == InPlaceRefusal::Absent)
            removeFile(copy);
        return;
    }
    Handle& handle = std::get<Handle>(opened);
    const bool isTheSame = handle.identity == undo->identity;
    if (!isTheSame || putBack(handle, *undo))
        removeFile(copy);
    closeHandle(handle);
}

} // namespace

struct FileInPlace::Open {
    Handle handle;
    QString undoCopy;
    QString path;
    QByteArray bytes;

    ~Open() { closeHandle(handle); }
};

FileInPlace::FileInPlace(std::unique_ptr<Open> open) : m_open(std::move(open)) {}
FileInPlace::FileInPlace(FileInPlace&& other) noexcept = default;
FileInPlace& FileInPlace::operator=(FileInPlace&& other) noexcept = default;
FileInPlace::~FileInPlace() = default;

std::variant<FileInPlace, InPlaceRefusal> FileInPlace::open(const QString& path, const QString& undoFolder,
                                                            DateTime now)
{
    undoUnfinishedChanges(undoFolder, now);
    const QString itself = QFileInfo(realPath(path)).canonicalFilePath();
    if (itself.isEmpty())
        return InPlaceRefusal::Absent;
    const Access access = mayBeWritten(itself) ? Access::ReadWrite : Access::ReadOnly;
    auto opened = openLocked(itself, access);
    // One that this user may not write is still read, and refuses only a change.
    if (std::holds_alternative<InPlaceRefusal>(opened) && std::get<InPlaceRefusal>(opened) == InPlaceRefusal::Unreadable
        && access == Access::ReadWrite)
        opened = openLocked(itself, Access::ReadOnly);
    if (std::holds_alternative<InPlaceRefusal>(opened))
        return std::get<InPlaceRefusal>(opened);
    auto open = std::make_unique<Open>();
    open->handle = std::get<Handle>(opened);
    // A change stopped just before the lock was taken is put back under it, before its file is read, lest a
    // change made on top of it be undone with it later.
    for (const auto& [copy, undo] : stoppedChanges(open->handle, undoFolder, now)) {
        if (open->handle.access != Access::ReadWrite || !putBack(open->handle, undo))
            return InPlaceRefusal::Unreadable;
        removeFile(copy);
    }
    open->path = itself;
    open->undoCopy = inFolder(undoFolder, undoName(open->handle.identity));
    auto bytes = readAll(open->handle);
    if (!bytes)
        return InPlaceRefusal::Unreadable;
    open->bytes = std::move(*bytes);
    return FileInPlace(std::move(open));
}

const QByteArray& FileInPlace::bytes() const
{
    return m_open->bytes;
}

std::optional<WriteFailure> FileInPlace::change(const QByteArray& bytes)
{
    Open& open = *m_open;
    if (bytes == open.bytes)
        return std::nullopt;
    if (open.handle.access != Access::ReadWrite || !isOpen(open.handle))
        return WriteFailure::NotAllowed;

    Undo undo{open.path, open.handle.identity, open.bytes.size(), {}};
    const auto ranges = differences(open.bytes, bytes);
    for (const auto& [start, end] : ranges)
        undo.pieces.push_back({start, open.bytes.sliced(start, end - start)});
    // The end that a shorter file leaves out is kept too: its old length alone would bring back only zeros.
    if (bytes.size() < open.bytes.size())
        undo.pieces.push_back({bytes.size(), open.bytes.sliced(bytes.size())});
    if (const auto why = writeFileOrSayWhy(open.undoCopy, undoBytes(undo)))
        return why;

    bool written = true;
    for (const auto& [start, end] : ranges)
        written = written && writeAt(open.handle, start, QByteArrayView(bytes).sliced(start, end - start));
    if (written && bytes.size() > open.bytes.size())
        written = writeAt(open.handle, open.bytes.size(), QByteArrayView(bytes).sliced(open.bytes.size()));
    if (written && bytes.size() < open.bytes.size())
        written = resize(open.handle, bytes.size());
    written = written && flush(open.handle);
    if (!written) {
        const WriteFailure why = lastWriteFailure();
        // Left for the next opening or start when even that fails: the undo copy still holds the old bytes.
        if (putBack(open.handle, undo))
            removeFile(open.undoCopy);
        return why;
    }
    open.bytes = bytes;
    removeFile(open.undoCopy);
    return std::nullopt;
}

std::variant<QByteArray, InPlaceRefusal> readBetweenChanges(const QString& path, const QString& undoFolder,
                                                            DateTime now)
{
    const QString itself = QFileInfo(realPath(path)).canonicalFilePath();
    if (itself.isEmpty())
        return InPlaceRefusal::Absent;
    // A reader may not write, so a change stopped just before its lock was taken is put back by another look
    // into the folder; a copy that stays there even so leaves no table that can be trusted.
    constexpr int looks = 3;
    for (int look = 0; look < looks; ++look) {
        undoUnfinishedChanges(undoFolder, now);
        auto opened = openLocked(itself, Access::ReadShared);
        if (auto* refusal = std::get_if<InPlaceRefusal>(&opened))
            return *refusal;
        Handle& handle = std::get<Handle>(opened);
        const bool isBetweenChanges = stoppedChanges(handle, undoFolder, now).empty();
        const auto bytes = isBetweenChanges ? readAll(handle) : std::nullopt;
        closeHandle(handle);
        if (isBetweenChanges) {
            if (!bytes)
                return InPlaceRefusal::Unreadable;
            return *bytes;
        }
    }
    return InPlaceRefusal::Unreadable;
}

void undoUnfinishedChanges(const QString& undoFolder, DateTime now)
{
    for (const QString& copy : undoCopies(undoFolder))
        undoFound(copy, now);
}

} // namespace telvoran
