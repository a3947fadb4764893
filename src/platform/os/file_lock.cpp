#include "platform/os/file_lock.h"

#include <QFile>

#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace telvoran {

namespace {

// Two bytes far beyond the note are locked, not the file: a locked range cannot be read on Windows.
// The first is the lock itself. The second is held for the moment in which the first is taken and
// the note written, or found taken and the note read, so that no one reads the note of a holder
// before it has been written, or what an earlier holder left.
constexpr qint64 lockByte = qint64{1} << 30;
constexpr qint64 noteByte = lockByte + 1;

#ifdef Q_OS_WIN
std::optional<qintptr> openFile(const QString& path, bool create)
{
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    return reinterpret_cast<qintptr>(file);
}

OVERLAPPED at(qint64 byte)
{
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(byte);
    place.OffsetHigh = static_cast<DWORD>(byte >> 32);
    return place;
}

/// Waits for the byte only when told to.
bool lock(qintptr handle, qint64 byte, bool wait)
{
    OVERLAPPED place = at(byte);
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    return LockFileEx(reinterpret_cast<HANDLE>(handle), flags, 0, 1, 0, &place);
}

void unlock(qintptr handle, qint64 byte)
{
    OVERLAPPED place = at(byte);
    UnlockFileEx(reinterpret_cast<HANDLE>(handle), 0, 1, 0, &place);
}

void writeNote(qintptr handle, const QByteArray& note)
{
    const auto file = reinterpret_cast<HANDLE>(handle);
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    DWORD written = 0;
    WriteFile(file, note.constData(), static_cast<DWORD>(note.size()), &written, nullptr);
    SetEndOfFile(file);
    FlushFileBuffers(file);
}

QByteArray readNote(qintptr handle)
{
    const auto file = reinterpret_cast<HANDLE>(handle);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0 || size.QuadPart > lockByte)
        return {};
    QByteArray note(static_cast<qsizetype>(size.QuadPart), '\0');
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    DWORD read = 0;
    if (!ReadFile(file, note.data(), static_cast<DWORD>(note.size()), &read, nullptr))
        return {};
    note.truncate(static_cast<qsizetype>(read));
    return note;
}

void release(qintptr handle)
{
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}
#else
// A descriptor of its own, and locks of the open file rather than of the process: the lock does not
// pass to the programs that we start, and one of ours that opens the file again is refused too.
std::optional<qintptr> openFile(const QString& path, bool create)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
    if (file < 0)
        return std::nullopt;
    return file;
}

bool setLock(qintptr handle, qint64 byte, short type, bool wait)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(byte);
    range.l_len = 1;
    for (;;) {
        if (::fcntl(static_cast<int>(handle), wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

/// Waits for the byte only when told to.
bool lock(qintptr handle, qint64 byte, bool wait)
{
    return setLock(handle, byte, F_WRLCK, wait);
}

void unlock(qintptr handle, qint64 byte)
{
    setLock(handle, byte, F_UNLCK, false);
}

void writeNote(qintptr handle, const QByteArray& note)
{
    const int file = static_cast<int>(handle);
    if (::ftruncate(file, 0) == 0 && ::pwrite(file, note.constData(), note.size(), 0) == note.size())
        ::fsync(file);
}

QByteArray readNote(qintptr handle)
{
    const int file = static_cast<int>(handle);
    struct stat status {};
    if (::fstat(file, &status) != 0 || status.st_size <= 0 || status.st_size > lockByte)
        return {};
    QByteArray note(static_cast<qsizetype>(status.st_size), '\0');
    const ssize_t read = ::pread(file, note.data(), note.size(), 0);
    note.truncate(read < 0 ? 0 : static_cast<qsizetype>(read));
    return note;
}

void release(qintptr handle)
{
    ::close(static_cast<int>(handle));
}
#endif

} // namespace

std::unique_ptr<FileLock> FileLock::take(const QString& path, const QByteArray& note)
{
    const auto handle = openFile(path, true);
    if (!handle)
        return nullptr;
    const bool taken = lock(*handle, noteByte, true) && lock(*handle, lockByte, false);
    if (taken)
        writeNote(*handle, note);
    unlock(*handle, noteByte);
    if (!taken) {
        release(*handle);
        return nullptr;
    }
    return std::unique_ptr<FileLock>(new FileLock(*handle));
}

QByteArray FileLock::noteOf(const QString& path)
{
    const auto handle = openFile(path, false);
    if (!handle)
        return {};
    QByteArray note;
    if (lock(*handle, noteByte, true)) {
        note = readNote(*handle);
        unlock(*handle, noteByte);
    }
    release(*handle);
    return note;
}

FileLock::~FileLock()
{
    release(m_handle);
}

} // namespace telvoran
