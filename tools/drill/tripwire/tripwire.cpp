// Preloaded into the real program. It stands before each call by which that program can change anything
// outside itself, and alters none of them. Whatever a kill can leave behind, a kill at one of these leaves.

#include "step.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <tuple>

using namespace telvoran::drill;

namespace {

// The first argument lends only its type, so the name must be that of the same function. RTLD_NEXT
// starts the search after this library, which finds the C library's function instead of the
// wrapper itself.
template <typename Function>
Function* original(Function* /*ours*/, const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

int connectToDrill()
{
    const char* name = std::getenv(socketVariable);
    sockaddr_un address{.sun_family = AF_UNIX};
    // The zero byte left in front marks an abstract name. connect gets the length of the whole
    // address, so the zeros behind the name belong to it and the listener must bind with the same
    // length: of 108 bytes, a name of 5 leaves 102 such zeros.
    std::string_view(name ? name : "").copy(address.sun_path + 1, sizeof address.sun_path - 1);
    const int line = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    // A failed connection shows in report, where the first sendto fails and the program ends.
    std::ignore = connect(line, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return line;
}

// In glibc this handle is a link_map, and l_addr is how far the program was moved from the
// addresses in its file. With a base of 0x555555554000, the return address 0x555555555234 becomes
// 0x1234.
std::uintptr_t loadAddress()
{
    return static_cast<const link_map*>(dlopen(nullptr, RTLD_LAZY))->l_addr;
}

void report(Act act)
{
    // Only the main thread reports, so the line carries one question and one answer at a time.
    // Calls from other threads go through unreported.
    if (gettid() != getpid())
        return;
    // Saved before connecting can change it. changeFolder and recv report after the real call,
    // whose errno the program has yet to read.
    const int error = errno;
    static const int line = connectToDrill();
    static const std::uintptr_t base = loadAddress();

    Step step{act};
    std::array<void*, std::tuple_size_v<decltype(step.frames)>> frames{};
    // At most 96 frames fit, and a deeper stack loses its outermost calls.
    step.depth = static_cast<std::size_t>(backtrace(frames.data(), frames.size()));
    for (std::size_t index = 0; index < step.depth; ++index)
        step.frames[index] = reinterpret_cast<std::uintptr_t>(frames[index]) - base;

    char goOn = 0;
    // sendto and read are used because send and recv are wrapped below, and a send from here would
    // come back to report without end. When the drill closes the line no byte arrives, and _exit
    // stops the program without exit handlers or the flushing of buffers, which could still write
    // something.
    if (TEMP_FAILURE_RETRY(sendto(line, &step, sizeof step, MSG_NOSIGNAL, nullptr, 0)) < 0
        || TEMP_FAILURE_RETRY(read(line, &goOn, 1)) != 1)
        _exit(EXIT_FAILURE);
    errno = error;
}

template <typename Call>
int changeFolder(Act act, Call call)
{
    // The step comes before the call, so a kill finds nothing changed yet. A refusal for want of
    // permission is a second step; other failures, such as ENOENT, only go back to the caller.
    report(act);
    const int result = call();
    if (result < 0 && errno == EACCES)
        report(Act::WasRefusedFile);
    return result;
}

} // namespace

// A step holds nothing of the socket or the bytes, so only its frames tell one sender from
// another.
extern "C" ssize_t send(int socket, const void* bytes, size_t size, int flags)
{
    static auto* const call = original(send, "send");
    report(Act::Send);
    return call(socket, bytes, size, flags);
}

extern "C" ssize_t recv(int socket, void* bytes, size_t size, int flags)
{
    // The field of PostgreSQL's error message that holds the SQLSTATE of a locked row.
    using namespace std::string_view_literals;
    // The sv suffix keeps all 8 characters, where a plain C string would end at its first zero.
    // The zeros at both ends keep the code from matching within a longer text.
    constexpr auto lockedRow = "\0C55P03\0"sv;

    static auto* const call = original(recv, "recv");
    const ssize_t got = call(socket, bytes, size, flags);
    if (got > 0 && std::string_view(static_cast<char*>(bytes), got).find(lockedRow) != std::string_view::npos)
        report(Act::WasRefusedRow);
    return got;
}

// Every call of the C library by which a program makes, writes, renames, flushes or removes a file: the
// program's own and Qt's. A call that the library makes inside another goes by none of these.

extern "C" {
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int folder, const char* path, int flags);
int __openat64_2(int folder, const char* path, int flags);
}

namespace {

/// Whether an open can make a file, or change one.
bool isForWriting(int flags)
{
    // O_RDONLY is 0 and cannot be tested as a bit, hence the mask. O_RDONLY | O_CREAT counts, as
    // it can make a file; O_RDONLY | O_CLOEXEC does not.
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
}

/// Whether an open takes a mode after its flags.
bool takesMode(int flags)
{
    // O_TMPFILE includes the bit of O_DIRECTORY, so all its bits are compared. Otherwise opening a
    // folder would read a mode that was never passed.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

template <typename Call>
int opening(int flags, Call call)
{
    return isForWriting(flags) ? changeFolder(Act::Create, call) : call();
}

template <typename Call>
auto writing(int file, Call call)
{
    // Bytes for a pipe, a socket or a terminal make no step. Permission is checked when a file is
    // opened, so no refusal is looked for here.
    if (struct stat status{}; fstat(file, &status) == 0 && S_ISREG(status.st_mode))
        report(Act::Write);
    return call();
}

} // namespace

// The mode is read only where the caller gave one.
#define TRIPWIRE_MODE(flags, mode)                                                                                     \
    mode_t mode = 0;                                                                                                   \
    if (takesMode(flags)) {                                                                                            \
        va_list more;                                                                                                  \
        va_start(more, flags);                                                                                         \
        mode = va_arg(more, mode_t);                                                                                   \
        va_end(more);                                                                                                  \
    }

extern "C" int open(const char* path, int flags, ...)
{
    static auto* const call = original(open, "open");
    // Where the caller gave no mode, 0 is passed on, and open ignores it.
    TRIPWIRE_MODE(flags, mode)
    return opening(flags, [&] { return call(path, flags, mode); });
}

extern "C" int open64(const char* path, int flags, ...)
{
    static auto* const call = original(open64, "open64");
    TRIPWIRE_MODE(flags, mode)
    return opening(flags, [&] { return call(path, flags, mode); });
}

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    static auto* const call = original(openat, "openat");
    TRIPWIRE_MODE(flags, mode)
    return opening(flags, [&] { return call(folder, path, flags, mode); });
}

extern "C" int openat64(int folder, const char* path, int flags, ...)
{
    static auto* const call = original(openat64, "openat64");
    TRIPWIRE_MODE(flags, mode)
    return opening(flags, [&] { return call(folder, path, flags, mode); });
}

// Fortified builds call this name where no mode is given, so there is none to hand on.
extern "C" int __open_2(const char* path, int flags)
{
    static auto* const call = original(__open_2, "__open_2");
    return opening(flags, [&] { return call(path, flags); });
}

extern "C" int __open64_2(const char* path, int flags)
{
    static auto* const call = original(__open64_2, "__open64_2");
    return opening(flags, [&] { return call(path, flags); });
}

extern "C" int __openat_2(int folder, const char* path, int flags)
{
    static auto* const call = original(__openat_2, "__openat_2");
    return opening(flags, [&] { return call(folder, path, flags); });
}

extern "C" int __openat64_2(int folder, const char* path, int flags)
{
    static auto* const call = original(__openat64_2, "__openat64_2");
    return opening(flags, [&] { return call(folder, path, flags); });
}

extern "C" int creat(const char* path, mode_t mode)
{
    static auto* const call = original(creat, "creat");
    return changeFolder(Act::Create, [&] { return call(path, mode); });
}

extern "C" int creat64(const char* path, mode_t mode)
{
    static auto* const call = original(creat64, "creat64");
    return changeFolder(Act::Create, [&] { return call(path, mode); });
}

extern "C" ssize_t write(int file, const void* bytes, size_t size)
{
    static auto* const call = original(write, "write");
    return writing(file, [&] { return call(file, bytes, size); });
}

extern "C" ssize_t pwrite(int file, const void* bytes, size_t size, off_t at)
{
    static auto* const call = original(pwrite, "pwrite");
    return writing(file, [&] { return call(file, bytes, size, at); });
}

extern "C" ssize_t pwrite64(int file, const void* bytes, size_t size, off64_t at)
{
    static auto* const call = original(pwrite64, "pwrite64");
    return writing(file, [&] { return call(file, bytes, size, at); });
}

extern "C" ssize_t writev(int file, const iovec* pieces, int count)
{
    static auto* const call = original(writev, "writev");
    return writing(file, [&] { return call(file, pieces, count); });
}

// A kill here leaves bytes that were written but not yet forced to the disk.
extern "C" int fsync(int file)
{
    static auto* const call = original(fsync, "fsync");
    report(Act::Flush);
    return call(file);
}

extern "C" int fdatasync(int file)
{
    static auto* const call = original(fdatasync, "fdatasync");
    report(Act::Flush);
    return call(file);
}

// The noexcept must agree with the C library's own declaration of the function.
extern "C" int rename(const char* from, const char* to) noexcept
{
    static auto* const call = original(rename, "rename");
    return changeFolder(Act::Rename, [&] { return call(from, to); });
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept
{
    static auto* const call = original(renameat, "renameat");
    return changeFolder(Act::Rename, [&] { return call(fromFolder, from, toFolder, to); });
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept
{
    static auto* const call = original(renameat2, "renameat2");
    return changeFolder(Act::Rename, [&] { return call(fromFolder, from, toFolder, to, flags); });
}

/// A second name for a file, which Qt gives on its way to renaming one where it may not replace another.
extern "C" int link(const char* from, const char* to) noexcept
{
    static auto* const call = original(link, "link");
    // Removing the old name is a separate unlink and so a step of its own. A kill can fall between
    // the two and leave the file under both names.
    return changeFolder(Act::Rename, [&] { return call(from, to); });
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept
{
    static auto* const call = original(linkat, "linkat");
    return changeFolder(Act::Rename, [&] { return call(fromFolder, from, toFolder, to, flags); });
}

extern "C" int unlink(const char* path) noexcept
{
    static auto* const call = original(unlink, "unlink");
    return changeFolder(Act::Remove, [&] { return call(path); });
}

extern "C" int unlinkat(int folder, const char* path, int flags) noexcept
{
    static auto* const call = original(unlinkat, "unlinkat");
    return changeFolder(Act::Remove, [&] { return call(folder, path, flags); });
}

// This needs its own wrapper, because the unlink that the library makes inside it does not pass
// through the one above.
extern "C" int remove(const char* path) noexcept
{
    static auto* const call = original(remove, "remove");
    return changeFolder(Act::Remove, [&] { return call(path); });
}
