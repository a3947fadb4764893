// Preloaded into the real program. It stands before each call by which that program can change anything
// outside itself, and alters none of them. Whatever a kill can leave behind, a kill at one of these leaves.

#include "step.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

template <typename Function>
Function* original(Function* /*ours*/, const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

int connectToDrill()
{
    const char* name = std::getenv(socketVariable);
    sockaddr_un address{.sun_family = AF_UNIX};
    std::string_view(name ? name : "").copy(address.sun_path + 1, sizeof address.sun_path - 1);
    const int line = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    std::ignore = connect(line, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return line;
}

std::uintptr_t loadAddress()
{
    return static_cast<const link_map*>(dlopen(nullptr, RTLD_LAZY))->l_addr;
}

void report(Act act)
{
    if (gettid() != getpid())
        return;
    const int error = errno;
    static const int line = connectToDrill();
    static const std::uintptr_t base = loadAddress();

    Step step{act};
    std::array<void*, std::tuple_size_v<decltype(step.frames)>> frames{};
    step.depth = static_cast<std::size_t>(backtrace(frames.data(), frames.size()));
    for (std::size_t index = 0; index < step.depth; ++index)
        step.frames[index] = reinterpret_cast<std::uintptr_t>(frames[index]) - base;

    char goOn = 0;
    if (TEMP_FAILURE_RETRY(sendto(line, &step, sizeof step, MSG_NOSIGNAL, nullptr, 0)) < 0
        || TEMP_FAILURE_RETRY(read(line, &goOn, 1)) != 1)
        _exit(EXIT_FAILURE);
    errno = error;
}

template <typename Call>
int changeFolder(Act act, Call call)
{
    report(act);
    const int result = call();
    if (result < 0 && errno == EACCES)
        report(Act::WasRefusedFile);
    return result;
}

} // namespace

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
    constexpr auto lockedRow = "\0C55P03\0"sv;

    static auto* const call = original(recv, "recv");
    const ssize_t got = call(socket, bytes, size, flags);
    if (got > 0 && std::string_view(static_cast<char*>(bytes), got).find(lockedRow) != std::string_view::npos)
        report(Act::WasRefusedRow);
    return got;
}

extern "C" int open64(const char* path, int flags, ...)
{
    static auto* const call = original(open64, "open64");
    if ((flags & O_ACCMODE) == O_RDONLY)
        return call(path, flags, 0);
    va_list more;
    va_start(more, flags);
    const mode_t mode = va_arg(more, mode_t);
    va_end(more);
    return changeFolder(Act::Create, [&] { return call(path, flags, mode); });
}

extern "C" ssize_t write(int file, const void* bytes, size_t size)
{
    static auto* const call = original(write, "write");
    if (struct stat status{}; fstat(file, &status) == 0 && S_ISREG(status.st_mode))
        report(Act::Write);
    return call(file, bytes, size);
}

extern "C" int fsync(int file)
{
    static auto* const call = original(fsync, "fsync");
    report(Act::Flush);
    return call(file);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept
{
    static auto* const call = original(renameat2, "renameat2");
    return changeFolder(Act::Rename, [&] { return call(fromFolder, from, toFolder, to, flags); });
}

extern "C" int unlink(const char* path) noexcept
{
    static auto* const call = original(unlink, "unlink");
    return changeFolder(Act::Remove, [&] { return call(path); });
}
