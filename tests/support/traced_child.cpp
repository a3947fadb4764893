/*
 * Forks a child that runs a function under ptrace, and stops it as it enters a system call, so
 * that a predicate in the parent can let the call go, kill the child or refuse the call. One loop
 * does all the tracing, and the public runners differ only in the predicate they hand it. Counters
 * of calls live in the parent, out of the child's reach.
 */
#include "support/traced_child.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>

namespace telvoran {

namespace {

/// What is done with a call that the child is about to make.
enum class AtCall { Make, Kill, Refuse };

Child traced(const std::function<bool()>& work, const std::function<AtCall(const SystemCall&)>& atCall)
{
    const pid_t child = fork();
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        // The child waits here until the parent has set its options, so no call of `work` goes by
        // unseen.
        raise(SIGSTOP);
        // Unlike exit, _exit neither runs the exit handlers nor flushes the stdio buffers that
        // fork copied from the test program.
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // TRACESYSGOOD sets bit 0x80 in the signal of a system call stop, which tells it from a real
    // SIGTRAP; EXITKILL ends the child if the tracer dies.
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int signal = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, child, nullptr, signal);
        waitpid(child, &status, 0);
        signal = 0;
        if (WIFEXITED(status))
            return WEXITSTATUS(status) == 0 ? Child::Finished : Child::Failed;
        if (WIFSIGNALED(status))
            return Child::Failed;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // Any other stop is a signal on its way to the child, which gets it only when the next
            // PTRACE_SYSCALL passes it on.
            signal = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        // A call stops the child on entry and again on exit; only the entry goes on to `atCall`,
        // so one call is counted once.
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0 || info.op != PTRACE_SYSCALL_INFO_ENTRY)
            continue;
        SystemCall call{info.entry.nr, {}};
        std::copy(std::begin(info.entry.args), std::end(info.entry.args), call.arguments.begin());
        const AtCall action = atCall(call);
        if (action == AtCall::Kill) {
            kill(child, SIGKILL);
            // Reaps the killed child, which would otherwise stay as a zombie.
            waitpid(child, &status, 0);
            return Child::Killed;
        }
        if (action == AtCall::Refuse) {
            // A call of number -1 is none, and the system answers it with ENOSYS.
#if defined(__x86_64__)
            user_regs_struct registers{};
            ptrace(PTRACE_GETREGS, child, nullptr, &registers);
            registers.orig_rax = static_cast<unsigned long long>(-1);
            ptrace(PTRACE_SETREGS, child, nullptr, &registers);
#else
#error "a refused call is written for x86-64 alone"
#endif
        }
    }
}

} // namespace

Child runTraced(const std::function<bool()>& work, const std::function<bool(const SystemCall&)>& atCall)
{
    return traced(work, [&](const SystemCall& call) { return atCall(call) ? AtCall::Kill : AtCall::Make; });
}

Child refusingCalls(const std::function<bool()>& work, const std::function<bool(const SystemCall&)>& refused)
{
    return traced(work, [&](const SystemCall& call) { return refused(call) ? AtCall::Refuse : AtCall::Make; });
}

bool writesFile(const SystemCall& call)
{
    static const std::set<unsigned long long> writes{SYS_write,    SYS_pwrite64,  SYS_writev,    SYS_pwritev,
                                                     SYS_pwritev2, SYS_ftruncate, SYS_fsync,     SYS_fdatasync,
                                                     SYS_rename,   SYS_renameat,  SYS_renameat2, SYS_unlink,
                                                     SYS_unlinkat, SYS_truncate,  SYS_fallocate, SYS_sync_file_range};
    return writes.contains(call.number);
}

Child killedAtWrite(int n, const std::function<bool()>& work)
{
    int calls = 0;
    // The count grows only at calls that write: with n = 3, two of them are made and the child
    // dies before the third.
    return runTraced(work, [&](const SystemCall& call) { return writesFile(call) && ++calls == n; });
}

Child cutFromWrite(int n, const std::function<bool()>& work)
{
    int calls = 0;
    // With n = 3 the first two writing calls are made, and the third and each later one is refused
    // while the child runs on.
    return refusingCalls(work, [&](const SystemCall& call) { return writesFile(call) && ++calls >= n; });
}

bool takesFileLock(const SystemCall& call)
{
    return call.number == SYS_fcntl && call.arguments[1] == F_OFD_SETLK;
}

} // namespace telvoran
