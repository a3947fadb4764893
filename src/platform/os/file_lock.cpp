#include "platform/os/file_lock.h"

#include "platform/os/files.h"

#include <QFile>

#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace telvoran {

namespace {

#ifdef Q_OS_WIN
// A locked range cannot be read on Windows, so the lock stands beyond the note.
constexpr DWORD lockedOffset = 1U << 30;

std::optional<qintptr> openAndLock(const QString& path)
{
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    OVERLAPPED at{};
    at.Offset = lockedOffset;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        CloseHandle(file);
        return std::nullopt;
    }
    return reinterpret_cast<qintptr>(file);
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

void release(qintptr handle)
{
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}
#else
// A descriptor of its own, and flock, which binds descriptors rather than processes: the lock does not
// pass to the programs that we start, and one of ours that opens the file again is refused too.
std::optional<qintptr> openAndLock(const QString& path)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0)
        return std::nullopt;
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        ::close(file);
        return std::nullopt;
    }
    return file;
}

void writeNote(qintptr handle, const QByteArray& note)
{
    const int file = static_cast<int>(handle);
    if (::ftruncate(file, 0) == 0 && ::pwrite(file, note.constData(), note.size(), 0) == note.size())
        ::fsync(file);
}

void release(qintptr handle)
{
    ::close(static_cast<int>(handle));
}
#endif

} // namespace

std::unique_ptr<FileLock> FileLock::take(const QString& path, const QByteArray& note)
{
    const auto handle = openAndLock(path);
    if (!handle)
        return nullptr;
    writeNote(*handle, note);
    return std::unique_ptr<FileLock>(new FileLock(*handle));
}

QByteArray FileLock::noteOf(const QString& path)
{
    return readFile(path).value_or(QByteArray());
}

FileLock::~FileLock()
{
    release(m_handle);
}

} // namespace telvoran
