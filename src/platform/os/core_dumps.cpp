#include "platform/os/core_dumps.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>

#include <cstdlib>
#else
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace telvoran {

#ifdef Q_OS_WIN

namespace {

/// Ends the program before the system's error reporting can take a dump of it.
LONG WINAPI endWithoutReport(EXCEPTION_POINTERS* exception)
{
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void forbidCoreDumps()
{
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(endWithoutReport);
#ifdef _MSC_VER
    _set_abort_behavior(0, _WRITE_ABORT_MSG | _CALL_REPORTFAULT);
#endif
}

#else

void forbidCoreDumps()
{
    // The limit stops a core file. A core pattern that hands the dump to a program is not bound by
    // it, but a process that is not dumpable is not dumped at all.
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

#endif

} // namespace telvoran
