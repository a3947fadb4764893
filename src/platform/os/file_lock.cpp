#include "platform/os/file_lock.h"

#include "platform/os/files.h"

#include <QFile>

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

void* openAndLock(const QString& path)
{
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    OVERLAPPED at{};
    at.Offset = lockedOffset;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        CloseHandle(file);
        return nullptr;
    }
    return file;
}

void writeNote(void* handle, const QByteArray& note)
{
    SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
    DWORD written = 0;
    WriteFile(handle, note.constData(), static_cast<DWORD>(note.size()), &written, nullptr);
    SetEndOfFile(handle);
    FlushFileBuffers(handle);
}

void release(void* handle)
{
    CloseHandle(handle);
}
#else
// A descriptor of its own, and flock, which binds descriptors rather than processes: the lock does not
// pass to the programs that we start, and one of ours that opens the file again is refused too.
void* openAndLock(const QString& path)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0)
        return nullptr;
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        ::close(file);
        return nullptr;
    }
    return reinterpret_cast<void*>(static_cast<intptr_t>(file) + 1);
}

int descriptorOf(void* handle)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(handle) - 1);
}

void writeNote(void* handle, const QByteArray& note)
{
    const int file = descriptorOf(handle);
    if (::ftruncate(file, 0) == 0 && ::pwrite(file, note.constData(), note.size(), 0) == note.size())
        ::fsync(file);
}

void release(void* handle)
{
    ::close(descriptorOf(handle));
}
#endif

} // namespace

std::unique_ptr<FileLock> FileLock::take(const QString& path, const QByteArray& note)
{
    void* handle = openAndLock(path);
    if (!handle)
        return nullptr;
    writeNote(handle, note);
    return std::unique_ptr<FileLock>(new FileLock(handle));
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
