#include "platform/os/file_in_place.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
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
    std::uint64_t owner = 0; ///< the user that owns the file, where the system has owners
    std::uint64_t names = 1; ///< how many names the file has
    std::uint32_t rights = 0600;
    std::uint64_t group = 0; ///< the file's group, where the system has groups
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
        case ERROR_ACCESS_DENIED:
            return InPlaceRefusal::NotAllowed;
        default:
            return InPlaceRefusal::Unreadable;
        }
    }
    BY_HANDLE_FILE_INFORMATION information{};
    GetFileInformationByHandle(file, &information);
    const Identity identity{information.dwVolumeSerialNumber,
                            (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
    return Handle{file, access, identity, 0, information.nNumberOfLinks, 0600};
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

std::optional<qint64> sizeOf(const Handle& handle)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle.file, &size))
        return std::nullopt;
    return size.QuadPart;
}

std::optional<QByteArray> readAll(const Handle& handle)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle.file, &size))
        return std::nullopt;
    QByteArray bytes;
    try {
        bytes = QByteArray(static_cast<qsizetype>(size.QuadPart), '\0');
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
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
    if (file < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return InPlaceRefusal::Absent;
        return errno == EACCES || errno == EPERM ? InPlaceRefusal::NotAllowed : InPlaceRefusal::Unreadable;
    }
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
    return Handle{
        file, access, {entry.st_dev, entry.st_ino}, entry.st_uid, entry.st_nlink, entry.st_mode & 07777, entry.st_gid};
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

std::optional<qint64> sizeOf(const Handle& handle)
{
    struct stat entry {};
    if (::fstat(handle.file, &entry) != 0)
        return std::nullopt;
    return entry.st_size;
}

/// As many bytes from the file's start as `bytes` holds.
bool readWhole(int handle, QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t read =
            ::pread(handle, bytes.data() + done, static_cast<size_t>(bytes.size() - done), static_cast<off_t>(done));
        if (read > 0)
            done += read;
        else if (read == 0 || errno != EINTR)
            return false;
    }
    return true;
}

std::optional<QByteArray> readAll(const Handle& handle)
{
    const auto size = sizeOf(handle);
    if (!size)
        return std::nullopt;
    QByteArray bytes;
    try {
        bytes = QByteArray(static_cast<qsizetype>(*size), '\0');
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (!readWhole(handle.file, bytes))
        return std::nullopt;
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

/// What a change of a file writes and what stood there before it, so that a change that a kill stopped can be
/// put back, and only over what it left: each stretch that it writes with its bytes before and after, the
/// file's length before and after, and a digest of the whole file before it.
struct Journal {
    qint64 sizeBefore = 0;
    qint64 sizeAfter = 0;
    struct Piece {
        qint64 offset = 0;
        QByteArray before; ///< empty where the file grows
        QByteArray after;  ///< empty where the file is cut
    };
    std::vector<Piece> pieces;
    QByteArray digestBefore;
    QByteArray digestAfter;
};

/// The journal of a change lies beside its file, named after it, so that it can be for that file alone and
/// every program that opens the file finds it, whichever its working folder.
QString journalEnd()
{
    return QStringLiteral("-journal");
}

/// As long as a journal's name may be, in the bytes that the system counts: room is left for what setting it
/// aside adds, within the 255 bytes that file systems allow a name.
constexpr qsizetype longestJournalName = 200;

/// A table's name with "-journal" added; for a name too long for that, as much of it as fits, whole
/// characters, with a digest of the whole name that tells it from the other names that begin so.
QString journalOf(const QString& file)
{
    const qsizetype slash = file.lastIndexOf(u'/') + 1;
    const QString name = file.mid(slash);
    if (QFile::encodeName(name + journalEnd()).size() <= longestJournalName)
        return file + journalEnd();
    const QString mark =
        u'~' + QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).first(8).toHex())
        + journalEnd();
    QString kept = name;
    while (!kept.isEmpty() && QFile::encodeName(kept + mark).size() > longestJournalName) {
        kept.chop(1);
        if (!kept.isEmpty() && kept.back().isHighSurrogate())
            kept.chop(1);
    }
    return file.left(slash) + kept + mark;
}

constexpr QByteArrayView journalMark = "telvoran journal 2\n";
/// How the journals of every build begin: one of an earlier build, whose head said nothing of the file's bytes,
/// is a journal still, though not one that this build reads.
constexpr QByteArrayView journalKind = "telvoran journal ";
/// The byte after the mark: a change under way, to be put back if it was stopped, or one that is done.
constexpr char underWay = 'U';
constexpr char done = 'D';
constexpr qint64 digestSize = 32;
constexpr qint64 numberSize = 8;
/// The head: the mark, the state, the lengths before and after, the length of the rest, and the digests of the whole
/// file before and after the change, which tell whether the file is either, even from a journal cut after its head.
constexpr qint64 stateAt = journalMark.size();
constexpr qint64 sizeBeforeAt = stateAt + 1;
constexpr qint64 sizeAfterAt = sizeBeforeAt + numberSize;
constexpr qint64 restSizeAt = sizeAfterAt + numberSize;
constexpr qint64 digestsAt = restSizeAt + numberSize;
constexpr qint64 headSize = digestsAt + 2 * digestSize;
/// As large as a table file read whole can be.
constexpr qint64 largestFile = std::numeric_limits<int>::max();

QByteArray digestOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

/// The digest of a journal's bytes up to its own digest, but for the state, which marks the change done where it
/// stands.
QByteArray digestOfJournal(QByteArrayView bytes)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(bytes.first(stateAt));
    digest.addData(bytes.sliced(stateAt + 1));
    return digest.result();
}

void putNumber(QByteArray& bytes, qint64 number)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += static_cast<char>((static_cast<quint64>(number) >> shift) & 0xFF);
}

qint64 numberAt(QByteArrayView bytes, qint64 at)
{
    quint64 number = 0;
    for (qint64 each = 0; each < numberSize; ++each)
        number = (number << 8) | static_cast<unsigned char>(bytes[at + each]);
    return static_cast<qint64>(number);
}

QByteArray journalBytes(const Journal& journal)
{
    qsizetype size = headSize + 64;
    for (const Journal::Piece& piece : journal.pieces)
        size += 16 + piece.before.size() + piece.after.size();
    QByteArray bytes;
    bytes.reserve(size + digestSize);
    bytes.append(journalMark.data(), journalMark.size());
    bytes += underWay;
    putNumber(bytes, journal.sizeBefore);
    putNumber(bytes, journal.sizeAfter);
    putNumber(bytes, 0); // the length of the rest, once it is written
    bytes += journal.digestBefore;
    bytes += journal.digestAfter;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly | QIODevice::Append);
        stream.setVersion(QDataStream::Qt_6_0);
        stream << quint64(journal.pieces.size());
        for (const Journal::Piece& piece : journal.pieces)
            stream << qint64(piece.offset) << piece.before << piece.after;
    }
    QByteArray restSize;
    putNumber(restSize, bytes.size() - headSize);
    bytes.replace(restSizeAt, numberSize, restSize);
    bytes += digestOfJournal(bytes);
    return bytes;
}

/// What the head of a journal says, read before the rest: none of it is believed until the digest holds.
struct JournalHead {
    char state = underWay;
    qint64 sizeBefore = 0;
    qint64 sizeAfter = 0;
    qint64 restSize = 0;
    QByteArray digestBefore;
    QByteArray digestAfter;
    [[nodiscard]] qint64 journalSize() const { return headSize + restSize + digestSize; }
};

std::optional<JournalHead> headOf(QByteArrayView bytes)
{
    if (bytes.size() < headSize || !bytes.startsWith(journalMark))
        return std::nullopt;
    const JournalHead head{bytes[stateAt],
                           numberAt(bytes, sizeBeforeAt),
                           numberAt(bytes, sizeAfterAt),
                           numberAt(bytes, restSizeAt),
                           bytes.sliced(digestsAt, digestSize).toByteArray(),
                           bytes.sliced(digestsAt + digestSize, digestSize).toByteArray()};
    if ((head.state != underWay && head.state != done) || head.sizeBefore < 0 || head.sizeAfter < 0
        || head.sizeBefore > largestFile || head.sizeAfter > largestFile || head.restSize < 0
        || head.restSize > 2 * (head.sizeBefore + head.sizeAfter) + 4096)
        return std::nullopt;
    return head;
}

std::optional<Journal> journalIn(const QByteArray& bytes, const JournalHead& head)
{
    if (bytes.size() != head.journalSize()
        || digestOfJournal(QByteArrayView(bytes).first(bytes.size() - digestSize)) != bytes.last(digestSize))
        return std::nullopt;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_6_0);
    stream.skipRawData(static_cast<int>(headSize));
    Journal journal{head.sizeBefore, head.sizeAfter, {}, head.digestBefore, head.digestAfter};
    quint64 count = 0;
    stream >> count;
    for (quint64 each = 0; each < count && stream.status() == QDataStream::Ok; ++each) {
        Journal::Piece piece;
        stream >> piece.offset >> piece.before >> piece.after;
        journal.pieces.push_back(std::move(piece));
    }
    QByteArray digest(static_cast<qsizetype>(digestSize), '\0');
    if (stream.status() != QDataStream::Ok
        || stream.readRawData(digest.data(), static_cast<int>(digestSize)) != digestSize || !stream.atEnd())
        return std::nullopt;
    for (const Journal::Piece& piece : journal.pieces) {
        if (piece.offset < 0 || piece.offset > largestFile || piece.offset + piece.before.size() > journal.sizeBefore
            || piece.offset + piece.after.size() > journal.sizeAfter)
            return std::nullopt;
    }
    return journal;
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

/// The journal of a change from `before` to `after`, whose pieces are no copies: they stand in those two,
/// which must outlive it.
Journal journalOfChange(const QByteArray& before, const QByteArray& after)
{
    const auto part = [](const QByteArray& bytes, qint64 start, qint64 size) {
        return QByteArray::fromRawData(bytes.constData() + start, size);
    };
    Journal journal{before.size(), after.size(), {}, digestOf(before), digestOf(after)};
    for (const auto& [start, end] : differences(before, after))
        journal.pieces.push_back({start, part(before, start, end - start), part(after, start, end - start)});
    if (after.size() > before.size())
        journal.pieces.push_back({before.size(), {}, part(after, before.size(), after.size() - before.size())});
    // The end that a shorter file leaves out is kept too: its old length alone would bring back only zeros.
    if (after.size() < before.size())
        journal.pieces.push_back({after.size(), part(before, after.size(), before.size() - after.size()), {}});
    return journal;
}

/// Writes the change: each piece in turn, then the new length.
bool writeChange(const Handle& handle, const Journal& journal)
{
    for (const Journal::Piece& piece : journal.pieces) {
        if (!piece.after.isEmpty() && !writeAt(handle, piece.offset, piece.after))
            return false;
    }
    return (journal.sizeAfter >= journal.sizeBefore || resize(handle, journal.sizeAfter)) && flush(handle);
}

/// Writes the bytes before the change back and gives the file its old length; true when they are on the disk.
bool putBack(const Handle& handle, const Journal& journal)
{
    for (const Journal::Piece& piece : journal.pieces) {
        if (!piece.before.isEmpty() && !writeAt(handle, piece.offset, piece.before))
            return false;
    }
    return resize(handle, journal.sizeBefore) && flush(handle);
}

/// Whether `size` is a length that a change from `sizeBefore` to `sizeAfter`, stopped anywhere, or its putting
/// back, leaves the file with.
bool isLengthOfChange(qint64 sizeBefore, qint64 sizeAfter, qint64 size)
{
    return size >= std::min(sizeBefore, sizeAfter) && size <= std::max(sizeBefore, sizeAfter);
}

/// What the file held before the change, when it holds only what the change, stopped anywhere, or its putting
/// back, can have left there: each byte that the change writes as it was before or as the change wrote it,
/// what it adds as far as it came, and everything else as it was. Anything that another program, a restored
/// copy or anyone else wrote there since makes it nothing.
std::optional<QByteArray> beforeFrom(const QByteArray& found, const Journal& journal)
{
    if (!isLengthOfChange(journal.sizeBefore, journal.sizeAfter, found.size()))
        return std::nullopt;
    QByteArray before = found;
    for (const Journal::Piece& piece : journal.pieces) {
        // A piece that the file holds as far as it reaches: one that grows or cuts the file is put back or
        // written from its start.
        const qint64 reach = std::min<qint64>(std::max(piece.before.size(), piece.after.size()),
                                              std::max<qint64>(0, found.size() - piece.offset));
        for (qint64 at = 0; at < reach; ++at) {
            const char byte = found[piece.offset + at];
            const bool wasThere = at < piece.before.size() && byte == piece.before[at];
            const bool wasWritten = at < piece.after.size() && byte == piece.after[at];
            if (!wasThere && !wasWritten)
                return std::nullopt;
        }
        if (!piece.before.isEmpty()) {
            if (before.size() < piece.offset + piece.before.size())
                before.resize(piece.offset + piece.before.size());
            before.replace(piece.offset, piece.before.size(), piece.before);
        }
    }
    before.resize(journal.sizeBefore);
    if (digestOf(before) != journal.digestBefore)
        return std::nullopt;
    return before;
}

/// A journal as it was read from beside its file.
struct FoundJournal {
    /// `Empty`: made, and its change stopped before it wrote anything. `Cut`: shorter than its change wrote it, by
    /// its head when that is whole. `OtherLength`: for a change that cannot have left the file with the length that
    /// it has. `TooLarge`: more than this program can hold.
    enum class Found { Absent, Read, Empty, Cut, Damaged, OtherLength, Strange, Foreign, Unreadable, TooLarge };
    Found found = Found::Absent;
    std::optional<StrangeEntry> strange;
    std::optional<JournalHead> head;
    QByteArray bytes;
};

/// Whether `start` is the beginning of `mark`, or begins with it.
bool beginsAs(QByteArrayView start, QByteArrayView mark)
{
    return mark.startsWith(start) || start.startsWith(mark);
}

/// Whose journals a program may believe of a file: its own user's, the file's owner's, and the system's; and the
/// file's owner believes one of any user that the file's rights let write it.
bool mayVouchFor(std::uint64_t journalOwner, std::uint64_t journalGroup, const Handle& file)
{
#ifdef Q_OS_WIN
    Q_UNUSED(journalOwner);
    Q_UNUSED(journalGroup);
    Q_UNUSED(file);
    return true;
#else
    if (journalOwner == ::geteuid() || journalOwner == file.owner || journalOwner == 0)
        return true;
    const bool writerMayWrite =
        (file.rights & S_IWOTH) != 0 || ((file.rights & S_IWGRP) != 0 && journalGroup == file.group);
    return ::geteuid() == file.owner && writerMayWrite;
#endif
}

/// What the start of a file at a journal's name, of `size` bytes, makes of it, before the rest is read; `Read`
/// where the rest is to be read.
FoundJournal journalFromItsStart(const QByteArray& start, qint64 size, qint64 fileSize, bool isBelieved)
{
    if (size == 0)
        return {FoundJournal::Found::Empty};
    // Anything else, such as an export named so, is no journal of ours.
    if (!beginsAs(start, journalKind))
        return {};
    if (!beginsAs(start, journalMark))
        return {FoundJournal::Found::Damaged};
    if (!isBelieved)
        return {FoundJournal::Found::Foreign};
    if (start.size() < headSize)
        return {FoundJournal::Found::Cut};
    const auto head = headOf(start);
    if (!head)
        return {FoundJournal::Found::Damaged};
    if (size < head->journalSize())
        return {FoundJournal::Found::Cut, {}, head};
    if (size > head->journalSize() || head->journalSize() > largestFile)
        return {FoundJournal::Found::Damaged};
    if (!isLengthOfChange(head->sizeBefore, head->sizeAfter, fileSize))
        return {FoundJournal::Found::OtherLength};
    return {FoundJournal::Found::Read, {}, head};
}

#ifdef Q_OS_WIN

FoundJournal readJournal(const QString& path, const Handle& file, qint64 fileSize)
{
    const QFileInfo entry(path);
    if (!entry.exists() && !entry.isSymLink())
        return {};
    if (entry.isSymLink() || entry.isShortcut() || entry.isJunction())
        return {FoundJournal::Found::Strange, StrangeEntry::Link};
    if (!entry.isFile())
        return {FoundJournal::Found::Strange, entry.isDir() ? StrangeEntry::Folder : StrangeEntry::Device};
    QFile journal(path);
    if (!journal.open(QIODevice::ReadOnly))
        return {FoundJournal::Found::Unreadable};
    Q_UNUSED(file);
    FoundJournal found = journalFromItsStart(journal.read(headSize), journal.size(), fileSize, true);
    if (found.found != FoundJournal::Found::Read)
        return found;
    journal.seek(0);
    try {
        found.bytes = journal.readAll();
    } catch (const std::bad_alloc&) {
        return {FoundJournal::Found::TooLarge};
    }
    return found;
}

#else

/// Only a plain file, never through a link, and no larger than its head says; the head is read first, so that
/// a huge file costs nothing.
FoundJournal readJournal(const QString& path, const Handle& file, qint64 fileSize)
{
    const QByteArray name = QFile::encodeName(path);
    const int handle = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        struct stat entry {};
        if (errno == ENOENT)
            return {};
        if (::lstat(name.constData(), &entry) != 0)
            return {FoundJournal::Found::Unreadable};
        if (S_ISLNK(entry.st_mode))
            return {FoundJournal::Found::Strange, StrangeEntry::Link};
        return {S_ISREG(entry.st_mode) ? FoundJournal::Found::Unreadable : FoundJournal::Found::Strange,
                S_ISDIR(entry.st_mode) ? StrangeEntry::Folder : StrangeEntry::Device};
    }
    const auto found = [&]() -> FoundJournal {
        struct stat entry {};
        if (::fstat(handle, &entry) != 0)
            return {FoundJournal::Found::Unreadable};
        if (S_ISDIR(entry.st_mode))
            return {FoundJournal::Found::Strange, StrangeEntry::Folder};
        if (S_ISFIFO(entry.st_mode) || S_ISSOCK(entry.st_mode))
            return {FoundJournal::Found::Strange, StrangeEntry::Pipe};
        if (!S_ISREG(entry.st_mode))
            return {FoundJournal::Found::Strange, StrangeEntry::Device};
        QByteArray start(std::min<qint64>(entry.st_size, headSize), '\0');
        if (!readWhole(handle, start))
            return {FoundJournal::Found::Unreadable};
        // Another name of it, as a backup that links its files makes, changes nothing: its owner and what it
        // says of the file decide.
        FoundJournal read =
            journalFromItsStart(start, entry.st_size, fileSize, mayVouchFor(entry.st_uid, entry.st_gid, file));
        if (read.found != FoundJournal::Found::Read)
            return read;
        try {
            read.bytes = QByteArray(static_cast<qsizetype>(entry.st_size), '\0');
        } catch (const std::bad_alloc&) {
            return {FoundJournal::Found::TooLarge};
        }
        if (!readWhole(handle, read.bytes))
            return {FoundJournal::Found::Unreadable};
        return read;
    }();
    ::close(handle);
    return found;
}

#endif

/// The folder's entry on the disk, so that a name made or taken away there stays so after a power cut; false
/// when the system could not say that it is.
bool flushFolderOf(const QString& path)
{
#ifndef Q_OS_WIN
    const int handle = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return false;
    const bool flushed = ::fsync(handle) == 0;
    ::close(handle);
    return flushed;
#else
    Q_UNUSED(path);
    return true;
#endif
}

/// A journal being written or kept while its change is under way.
class OpenJournal {
public:
    OpenJournal() = default;
    OpenJournal(const OpenJournal&) = delete;
    OpenJournal& operator=(const OpenJournal&) = delete;
    ~OpenJournal() { close(); }

    /// Made at `path`, or the journal that an earlier change of this opening left there marked done, readable
    /// by those that may read the file and writable by its maker alone; on the disk when it returns nothing.
    std::optional<WriteFailure> write(const QString& path, const QByteArray& bytes, std::uint32_t rights)
    {
        m_path = path;
#ifdef Q_OS_WIN
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadWrite))
            return lastWriteFailure();
        if (const QByteArray start = m_file.read(journalKind.size()); !start.isEmpty() && !beginsAs(start, journalKind))
            return WriteFailure::NameTaken;
        m_isOurs = true;
        if (!m_file.resize(0))
            return lastWriteFailure();
        if (m_file.write(bytes) != bytes.size() || !m_file.flush())
            return lastWriteFailure();
        Q_UNUSED(rights);
#else
        m_handle =
            ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (m_handle < 0)
            return lastWriteFailure();
        struct stat entry {};
        if (::fstat(m_handle, &entry) != 0)
            return lastWriteFailure();
        // Another user's journal, which a sticky folder keeps from being taken away, is not ours to write.
        if (!S_ISREG(entry.st_mode) || entry.st_nlink != 1 || entry.st_uid != ::geteuid())
            return WriteFailure::NameTaken;
        // A file of the user's own, such as an export, that only has the journal's name is not written over.
        QByteArray start(std::min<qint64>(entry.st_size, journalKind.size()), '\0');
        if (!readWhole(m_handle, start))
            return lastWriteFailure();
        if (!start.isEmpty() && !beginsAs(start, journalKind))
            return WriteFailure::NameTaken;
        m_isOurs = true;
        const bool written = ::ftruncate(m_handle, 0) == 0 && ::fchmod(m_handle, rights & 0644) == 0
                             && writeAt(Handle{m_handle}, 0, bytes) && ::fsync(m_handle) == 0;
        if (!written)
            return lastWriteFailure();
#endif
        // Without its name on the disk, a power cut would leave the change that follows with no journal.
        if (!flushFolderOf(path))
            return lastWriteFailure();
        return std::nullopt;
    }

    /// Takes the journal away, or else marks it done where it stands: either way it is never put back. False
    /// when neither could be done.
    bool end()
    {
        closeWhereItKeepsItsName();
        // A removal that is not known to be on the disk may come back after a power cut, and is marked done
        // where it stands, as the journal that a power cut would bring back.
        const bool ended = (QFile::remove(m_path) && flushFolderOf(m_path)) || markDone();
        close();
        return ended;
    }

    /// Takes away the journal of a change that was put back, or that never began; never what stood at its
    /// name before.
    void drop()
    {
        if (!m_isOurs)
            return;
        closeWhereItKeepsItsName();
        if (!QFile::remove(m_path))
            markDone();
        flushFolderOf(m_path);
        close();
    }

private:
    bool markDone()
    {
#ifdef Q_OS_WIN
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadWrite))
            return false;
        return m_file.seek(stateAt) && m_file.write(&done, 1) == 1 && m_file.flush();
#else
        return m_handle >= 0 && ::pwrite(m_handle, &done, 1, stateAt) == 1 && ::fsync(m_handle) == 0;
#endif
    }

    /// A file that is open cannot be taken away on some systems.
    void closeWhereItKeepsItsName()
    {
#ifdef Q_OS_WIN
        close();
#endif
    }

    void close()
    {
#ifdef Q_OS_WIN
        m_file.close();
#else
        if (m_handle >= 0)
            ::close(m_handle);
        m_handle = -1;
#endif
    }

    QString m_path;
    bool m_isOurs = false;
#ifdef Q_OS_WIN
    QFile m_file;
#else
    int m_handle = -1;
#endif
};

/// Whether the entry at `path` is another name of the file that `handle` has locked.
bool isNameOf(const Handle& handle, const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(handle);
    Q_UNUSED(path);
    return false;
#else
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISREG(entry.st_mode)
           && Identity{entry.st_dev, entry.st_ino} == handle.identity;
#endif
}

/// The journals that may lie beside the file that `handle` has locked: its own, at the name it was opened by,
/// and those of its other names in the same folder. Only the journals there are listed, and the folder's other
/// names only where one of them has a name too long to tell its table by.
QStringList journalsOf(const Handle& handle, const QString& itself)
{
    QStringList journals{journalOf(itself)};
    if (handle.names <= 1)
        return journals;
    const QDir folder = QFileInfo(itself).absoluteDir();
    bool hasShortened = false;
    for (const QString& name : folder.entryList({u'*' + journalEnd()}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString journal = folder.filePath(name);
        const QString other = journal.chopped(journalEnd().size());
        if (journal == journals.front())
            continue;
        if (journalOf(other) == journal && isNameOf(handle, other))
            journals << journal;
        else
            hasShortened = true;
    }
    if (!hasShortened)
        return journals;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString other = folder.filePath(name);
        if (other != itself && journalOf(other) != other + journalEnd() && isNameOf(handle, other)
            && QFileInfo::exists(journalOf(other)))
            journals << journalOf(other);
    }
    return journals;
}

/// Whether a journal stands beside the file.
bool hasJournal(const Handle& handle, const QString& itself)
{
    for (const QString& journal : journalsOf(handle, itself)) {
        const QFileInfo entry(journal);
        if (!entry.exists() && !entry.isSymLink())
            continue;
        // A plain file that is no journal, such as an export named so, leaves the readers to share the file.
        QFile file(journal);
        if (entry.isSymLink() || !entry.isFile() || !file.open(QIODevice::ReadOnly)
            || beginsAs(file.read(journalKind.size()), journalKind))
            return true;
    }
    return false;
}

void setAsideJournal(const QString& journal, const QString& file, const QString& why, DateTime now)
{
    const auto aside = setAsideEntry(journal, now);
    qWarning().noquote() << "Tabla " + QDir::toNativeSeparators(file) + ": " + why
                                + (aside ? ". Se apartó el diario como " + QDir::toNativeSeparators(*aside)
                                         : ". No se pudo apartar el diario " + QDir::toNativeSeparators(journal));
}

/// Puts back the change that a kill stopped, when the file holds only what it left, and sets aside every
/// journal that the file does not bear out, leaving the file as it is. False when the file cannot be trusted:
/// a change to be put back that cannot be, or a journal that the program may not believe nor set aside.
/// Refuses the file beside a journal that cannot be read whole, unless the file is as its change found it or as
/// it made it, by the digests of a head that is whole: such a journal can no longer put back a half change, and the
/// file is not read until it has been looked at and the journal taken away.
std::optional<InPlaceRefusal> refuseBesideAHalfChange(const Handle& handle, const std::optional<JournalHead>& head,
                                                      const QString& itself, const QString& journal,
                                                      const QString& what)
{
    const auto current = readAll(handle);
    if (!current)
        return InPlaceRefusal::NoMemory;
    const QByteArray digest = digestOf(*current);
    if (head && (digest == head->digestBefore || digest == head->digestAfter))
        return std::nullopt;
    qWarning().noquote() << "Tabla " + QDir::toNativeSeparators(itself) + ": el diario "
                                + QDir::toNativeSeparators(journal) + " de un cambio que no terminó " + what
                                + ", y la tabla no es la de antes ni la de después del cambio; no se abre hasta que "
                                  "se la revise y se quite el diario";
    return InPlaceRefusal::CutJournal;
}

std::optional<InPlaceRefusal> settleJournals(const Handle& handle, const QString& itself, DateTime now)
{
    const QString changedSince = "cambió después de un cambio que no terminó; se la dejó como está, sin deshacerlo";
    const auto table = [&] { return "Tabla " + QDir::toNativeSeparators(itself) + ": "; };
    const auto size = sizeOf(handle);
    if (!size)
        return InPlaceRefusal::Unreadable;
    for (const QString& path : journalsOf(handle, itself)) {
        FoundJournal found = readJournal(path, handle, *size);
        const QString journalName = QDir::toNativeSeparators(path);
        switch (found.found) {
        case FoundJournal::Found::Absent:
            continue;
        case FoundJournal::Found::Unreadable:
            qWarning().noquote() << table() + "no se pudo leer el diario de un cambio que no terminó, " + journalName;
            return InPlaceRefusal::JournalUnreadable;
        case FoundJournal::Found::TooLarge:
            qWarning().noquote() << table() + "no hay memoria para leer el diario de un cambio que no terminó, "
                                        + journalName;
            return InPlaceRefusal::NoMemory;
        case FoundJournal::Found::Foreign:
            qWarning().noquote() << table() + "el diario " + journalName
                                        + " es de otro usuario; la tabla no se abre hasta que la abra él o el dueño "
                                          "de la tabla";
            return InPlaceRefusal::ForeignJournal;
        case FoundJournal::Found::Strange:
            setAsideJournal(path, itself, "había " + strangeEntryText(*found.strange) + " en lugar de su diario", now);
            continue;
        case FoundJournal::Found::Empty:
            // The journal of a change that was stopped before it wrote anything into the file.
            QFile::remove(path);
            continue;
        case FoundJournal::Found::Cut: {
            // Its change cut it short before the file was written, or something else cut it after: only a file
            // that is as it was or as the change made it tells which.
            if (const auto refusal = refuseBesideAHalfChange(handle, found.head, itself, path, "está incompleto"))
                return *refusal;
            QFile::remove(path);
            continue;
        }
        case FoundJournal::Found::Damaged:
            setAsideJournal(path, itself, "su diario está dañado; la tabla quedó como estaba", now);
            continue;
        case FoundJournal::Found::OtherLength:
            setAsideJournal(path, itself, changedSince, now);
            continue;
        case FoundJournal::Found::Read:
            break;
        }
        const auto journal = journalIn(found.bytes, *found.head);
        if (!journal) {
            // Of its length, but not as its change wrote it: its head may still tell a half change.
            if (const auto refusal = refuseBesideAHalfChange(handle, found.head, itself, path, "está dañado"))
                return *refusal;
            setAsideJournal(path, itself, "su diario está dañado; la tabla quedó como estaba", now);
            continue;
        }
        if (found.head->state == done) {
            QFile::remove(path);
            continue;
        }
        const auto current = readAll(handle);
        if (!current)
            return InPlaceRefusal::NoMemory;
        const auto before = beforeFrom(*current, *journal);
        if (!before) {
            setAsideJournal(path, itself, changedSince, now);
            continue;
        }
        if (*before != *current && (handle.access != Access::ReadWrite || !putBack(handle, *journal))) {
            qWarning().noquote() << table()
                                        + "un cambio que no terminó no se pudo deshacer, y no se la lee hasta que "
                                          "se pueda escribir en ella";
            return InPlaceRefusal::NotPutBack;
        }
        if (!QFile::remove(path)) {
            // Put back, it matches its journal for good: it goes at the next opening that may take it away.
            continue;
        }
        flushFolderOf(path);
    }
    return std::nullopt;
}

/// What the version before kept in the working folder to undo a change: a copy that named the file that it
/// was for, with nothing to tell what the file held after it.
bool isOldUndoName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.~[1-9][0-9]*-[0-9a-f]+-[0-9a-f]+\\.undo$"));
    return pattern.match(name).hasMatch();
}

/// The file that an undo copy of the version before named, as far as its first bytes tell; empty when they
/// do not.
QString fileNamedByOldUndo(const QString& copy)
{
    constexpr QByteArrayView oldMark = "telvoran undo 1\n";
    constexpr qint64 enough = 65536;
    const QFileInfo entry(copy);
    if (!entry.isFile() || entry.isSymLink())
        return {};
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    const QByteArray head = file.read(enough);
    if (!head.startsWith(oldMark))
        return {};
    QDataStream stream(head.sliced(oldMark.size()));
    stream.setVersion(QDataStream::Qt_6_0);
    QString path;
    stream >> path;
    return stream.status() == QDataStream::Ok ? path : QString();
}

/// What an undo copy of the version before holds: the file that it was for, by its path with no link on the way
/// and by its identity, its length before the change, and the bytes before the change of each stretch that the
/// change wrote, in the order in which it wrote them, the end that a shorter file lost last.
struct OldUndo {
    QString path;
    Identity identity;
    qint64 sizeBefore = 0;
    struct Piece {
        qint64 offset = 0;
        QByteArray before;
    };
    std::vector<Piece> pieces;
};

std::optional<OldUndo> oldUndoIn(const QByteArray& bytes)
{
    constexpr QByteArrayView oldMark = "telvoran undo 1\n";
    const qsizetype hashSize = QCryptographicHash::hashLength(QCryptographicHash::Sha256);
    if (bytes.size() < oldMark.size() + hashSize || !bytes.startsWith(oldMark))
        return std::nullopt;
    const QByteArrayView body = QByteArrayView(bytes).chopped(hashSize);
    if (digestOf(body) != bytes.last(hashSize))
        return std::nullopt;
    QDataStream stream(body.sliced(oldMark.size()).toByteArray());
    stream.setVersion(QDataStream::Qt_6_0);
    OldUndo undo;
    quint64 device = 0;
    quint64 file = 0;
    quint64 count = 0;
    stream >> undo.path >> device >> file >> undo.sizeBefore >> count;
    undo.identity = {device, file};
    for (quint64 each = 0; each < count && stream.status() == QDataStream::Ok; ++each) {
        OldUndo::Piece piece;
        stream >> piece.offset >> piece.before;
        undo.pieces.push_back(std::move(piece));
    }
    if (stream.status() != QDataStream::Ok || !stream.atEnd() || undo.sizeBefore < 0 || undo.sizeBefore > largestFile)
        return std::nullopt;
    for (const OldUndo::Piece& piece : undo.pieces) {
        if (piece.before.isEmpty() || piece.offset < 0 || piece.offset + piece.before.size() > undo.sizeBefore)
            return std::nullopt;
    }
    return undo;
}

/// What the file held before the change that an undo copy of the version before describes, when the file holds
/// only what that change, stopped anywhere, left: the version before wrote each stretch where the bytes before and
/// after differ, first byte and last, in its order, then what the file gained, and cut it last. So the stretches
/// that it wrote come first, each differing from its bytes before at both ends, those that it had not reached
/// are as they were, and the file is longer or shorter only once it wrote them all. Nothing when the file holds
/// anything else. `written`: how many stretches it wrote.
std::optional<QByteArray> beforeOldChange(const QByteArray& found, const OldUndo& undo, qsizetype& written)
{
    // The end that a shorter file loses is kept last, and reaches the old end.
    const bool mayHaveCut =
        !undo.pieces.empty() && undo.pieces.back().offset + undo.pieces.back().before.size() == undo.sizeBefore;
    const bool isCut = mayHaveCut && found.size() == undo.pieces.back().offset && found.size() < undo.sizeBefore;
    if (found.size() < undo.sizeBefore && !isCut)
        return std::nullopt;
    const std::size_t compared = isCut ? undo.pieces.size() - 1 : undo.pieces.size();
    written = 0;
    bool reachedUnwritten = false;
    for (std::size_t each = 0; each < compared; ++each) {
        const OldUndo::Piece& piece = undo.pieces[each];
        if (piece.offset + piece.before.size() > found.size())
            return std::nullopt;
        const QByteArrayView there = QByteArrayView(found).sliced(piece.offset, piece.before.size());
        if (there == piece.before) {
            reachedUnwritten = true;
            continue;
        }
        if (reachedUnwritten || there.front() == piece.before.front() || there.back() == piece.before.back())
            return std::nullopt;
        ++written;
    }
    const bool grewOrCut = found.size() != undo.sizeBefore;
    if (grewOrCut && reachedUnwritten)
        return std::nullopt;
    if (isCut)
        ++written;
    QByteArray before = found;
    before.resize(undo.sizeBefore);
    for (const OldUndo::Piece& piece : undo.pieces)
        before.replace(piece.offset, piece.before.size(), piece.before);
    return before;
}

/// Puts back, last first, what the version before's stopped change wrote into the file that `handle` has alone,
/// so that a kill in its middle leaves the file as the stopped change could have: the stretches first written
/// are the last put back.
bool putBackOldChange(const Handle& handle, const QByteArray& before, const OldUndo& undo)
{
    if (!resize(handle, undo.sizeBefore))
        return false;
    for (auto piece = undo.pieces.rbegin(); piece != undo.pieces.rend(); ++piece) {
        if (!writeAt(handle, piece->offset, QByteArrayView(before).sliced(piece->offset, piece->before.size())))
            return false;
    }
    return flush(handle);
}

/// Puts back the change that an undo copy of the version before describes, when its file holds only what that
/// change left and nothing that this program may not write. True when the copy is settled: the file held what
/// the change began from, or holds it again.
bool putBackOldChange(const QString& copy, DateTime now)
{
#ifndef Q_OS_WIN
    // Only a copy that this user wrote, and that nobody else may have written since, says what the user's own
    // change was: one that anyone else left there writes nothing.
    struct stat entry {};
    if (::lstat(QFile::encodeName(copy).constData(), &entry) != 0 || entry.st_uid != ::geteuid()
        || (entry.st_mode & S_IWOTH) != 0)
        return false;
#endif
    OwnFile found;
    try {
        found = readOwnFile(copy, largestFile, now);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (found.found != OwnFile::Found::Read)
        return false;
    const auto undo = oldUndoIn(found.bytes);
    found.bytes.clear();
    // The version before changed only tables where they stand.
    if (!undo || !undo->path.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive)
        || QFileInfo(undo->path).canonicalFilePath() != undo->path || !mayBeWritten(undo->path))
        return false;
    auto opened = openLocked(undo->path, Access::ReadWrite);
    auto* handle = std::get_if<Handle>(&opened);
    if (!handle)
        return false;
    const auto settled = [&]() -> bool {
        if (handle->identity != undo->identity || handle->names != 1)
            return false;
        const auto current = readAll(*handle);
        if (!current)
            return false;
        qsizetype written = 0;
        const auto before = beforeOldChange(*current, *undo, written);
        if (!before)
            return false;
        if (written == 0)
            return true;
        if (!putBackOldChange(*handle, *before, *undo))
            return false;
        qWarning().noquote() << "Tabla " + QDir::toNativeSeparators(undo->path)
                                    + ": se deshizo un cambio de la versión anterior que no terminó";
        return true;
    }();
    closeHandle(*handle);
    return settled;
}

} // namespace

struct FileInPlace::Open {
    Handle handle;
    QString path;
    QByteArray bytes;

    ~Open() { closeHandle(handle); }
};

FileInPlace::FileInPlace(std::unique_ptr<Open> open) : m_open(std::move(open)) {}
FileInPlace::FileInPlace(FileInPlace&& other) noexcept = default;
FileInPlace& FileInPlace::operator=(FileInPlace&& other) noexcept = default;
FileInPlace::~FileInPlace() = default;

namespace {

/// The file locked to be changed, or to be read alone where it may not be written.
std::variant<Handle, InPlaceRefusal> openAloneOnce(const QString& itself)
{
    const Access access = mayBeWritten(itself) ? Access::ReadWrite : Access::ReadOnly;
    auto opened = openLocked(itself, access);
    // One that this user may not write is still read, and refuses only a change.
    const auto* refusal = std::get_if<InPlaceRefusal>(&opened);
    if (refusal && (*refusal == InPlaceRefusal::Unreadable || *refusal == InPlaceRefusal::NotAllowed)
        && access == Access::ReadWrite)
        opened = openLocked(itself, Access::ReadOnly);
    return opened;
}

/// The same, of the file that has the name once it is locked: an export renamed over it between its opening and
/// its lock has put another file there, and a change of the one that was opened would be lost with it.
std::variant<Handle, InPlaceRefusal> openAlone(const QString& itself)
{
#ifdef Q_OS_WIN
    // A file that is open here cannot be renamed over.
    return openAloneOnce(itself);
#else
    constexpr int tries = 3;
    for (int attempt = 1;; ++attempt) {
        auto opened = openAloneOnce(itself);
        auto* handle = std::get_if<Handle>(&opened);
        if (!handle || isNameOf(*handle, itself))
            return opened;
        closeHandle(*handle);
        if (attempt == tries)
            return InPlaceRefusal::Locked;
    }
#endif
}

} // namespace

std::variant<FileInPlace, InPlaceRefusal> FileInPlace::open(const QString& path, DateTime now)
{
    const QString itself = QFileInfo(realPath(path)).canonicalFilePath();
    if (itself.isEmpty())
        return InPlaceRefusal::Absent;
    auto opened = openAlone(itself);
    if (std::holds_alternative<InPlaceRefusal>(opened))
        return std::get<InPlaceRefusal>(opened);
    auto open = std::make_unique<Open>();
    open->handle = std::get<Handle>(opened);
    // A change that a kill stopped is put back under the lock, before the file is read, lest a change made on
    // top of it be undone with it later.
    if (const auto refusal = settleJournals(open->handle, itself, now))
        return *refusal;
    open->path = itself;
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
    if (bytes.size() > largestFile)
        return WriteFailure::TooLarge;

    const Journal journal = journalOfChange(open.bytes, bytes);
    OpenJournal kept;
    if (const auto why = kept.write(journalOf(open.path), journalBytes(journal), open.handle.rights)) {
        kept.drop();
        return why;
    }
    if (!writeChange(open.handle, journal)) {
        const WriteFailure why = lastWriteFailure();
        // Left for the next opening when even that fails: the journal still holds the old bytes.
        if (putBack(open.handle, journal))
            kept.drop();
        return why;
    }
    // Saved only once its journal can no longer put it back.
    if (!kept.end()) {
        if (putBack(open.handle, journal))
            kept.drop();
        return WriteFailure::Other;
    }
    open.bytes = bytes;
    return std::nullopt;
}

std::variant<QByteArray, InPlaceRefusal> readBetweenChanges(const QString& path, DateTime now)
{
    const QString itself = QFileInfo(realPath(path)).canonicalFilePath();
    if (itself.isEmpty())
        return InPlaceRefusal::Absent;
    // Another reader may be settling the same journal: it is looked for again once that reader lets go.
    constexpr int looks = 3;
    for (int look = 1;; ++look) {
        auto opened = openLocked(itself, Access::ReadShared);
        if (auto* refusal = std::get_if<InPlaceRefusal>(&opened))
            return *refusal;
        Handle* handle = &std::get<Handle>(opened);
        // A journal beside it, while no change holds it, is that of a change that a kill stopped: it is settled
        // under a lock of this reader's alone.
        std::variant<Handle, InPlaceRefusal> alone;
        if (hasJournal(*handle, itself)) {
            closeHandle(*handle);
            alone = openAlone(itself);
            if (auto* refusal = std::get_if<InPlaceRefusal>(&alone)) {
                if (*refusal == InPlaceRefusal::Locked && look < looks)
                    continue;
                return *refusal;
            }
            handle = &std::get<Handle>(alone);
            if (const auto refusal = settleJournals(*handle, itself, now)) {
                closeHandle(*handle);
                return *refusal;
            }
        }
        const auto bytes = readAll(*handle);
        closeHandle(*handle);
        if (!bytes)
            return InPlaceRefusal::Unreadable;
        return *bytes;
    }
}

std::optional<NotReplaced> replaceWhole(const QString& path, const QByteArray& bytes)
{
    // The file that a link names, as far as its links lead, even to a name that is not there yet.
    constexpr int mostLinks = 40;
    QString target = path;
    for (int link = 0; link < mostLinks && QFileInfo(target).isSymLink(); ++link)
        target = QFileInfo(target).symLinkTarget();
    if (QFileInfo(target).isSymLink())
        return InPlaceRefusal::Unreadable;
    // Held as readers hold it, so that one that changes it or has it alone refuses the new file, and nobody
    // takes it alone until the new one stands in its place.
    std::optional<Handle> held;
    if (QFileInfo::exists(target)) {
        auto opened = openLocked(target, Access::ReadShared);
        if (const auto* refusal = std::get_if<InPlaceRefusal>(&opened); refusal && *refusal == InPlaceRefusal::Locked)
            return InPlaceRefusal::Locked;
        if (auto* handle = std::get_if<Handle>(&opened))
            held = *handle;
#ifdef Q_OS_WIN
        // A file that is open here cannot be renamed over.
        if (held)
            closeHandle(*held);
#endif
    }
    const auto why = writeFileOrSayWhy(target, bytes, IfTaken::Replace);
    if (held)
        closeHandle(*held);
    if (why)
        return *why;
    return std::nullopt;
}

std::vector<OldUndoCopy> settleOldUndoCopies(const QString& folder, DateTime now)
{
    std::vector<OldUndoCopy> setAside;
    const QDir entries(realPath(folder.isEmpty() ? QStringLiteral(".") : folder));
    for (const QString& name : entries.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isOldUndoName(name))
            continue;
        const QString copy = entries.filePath(name);
        if (putBackOldChange(copy, now)) {
            QFile::remove(copy);
            continue;
        }
        const QString table = fileNamedByOldUndo(copy);
        const auto aside = setAsideEntry(copy, now);
        // It names its file and its bytes before, never what the file held after it: believed where the file holds
        // anything else, it would write over whatever the file holds now, whoever wrote that.
        qWarning().noquote() << "Tabla "
                                    + (table.isEmpty() ? QStringLiteral("desconocida")
                                                       : QDir::toNativeSeparators(table))
                                    + ": la versión anterior dejó una copia para deshacer un cambio que no terminó, "
                                      "que no se aplica; revise la tabla. "
                                    + (aside ? "La copia quedó como " + QDir::toNativeSeparators(*aside)
                                             : "No se pudo apartar la copia " + QDir::toNativeSeparators(copy));
        setAside.push_back({table, aside});
    }
    return setAside;
}

} // namespace telvoran
