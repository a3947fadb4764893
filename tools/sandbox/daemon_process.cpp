/*
 * Starts programs as child processes, gives them a display and, if asked, a wall clock of their
 * own, then works their windows through xdotool and polls for results. The constructor builds the
 * environment, writes the clock file and only then starts the program, because the preloaded
 * library reads that file. The waiting methods rest on waitUntil(), which polls a condition while
 * the program lives; stop() chains interrupt(), answer() and exitCode() on top of it. Standard
 * error gathers in one buffer, which hurryUntil() also consults to notice a box.
 */
#include "sandbox/daemon_process.h"

#include "platform/os/files.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>

#include <semaphore.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace telvoran::sandbox {

namespace {

using namespace std::chrono_literals;

// The pause between two looks at a condition, so also the shortest interval between two keys of
// hurryUntil() when its pace is zero.
constexpr int glanceMilliseconds = 40;

/// libfaketime removes its shared memory only at an orderly exit, and trips over it when the id comes round
/// again. This allocates nothing, so that it may run between fork and exec.
void removeClockMemoryOf(int processId)
{
    // A fixed buffer on the stack, since memory taken from the heap after a fork could deadlock on
    // a lock that another thread held.
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "/faketime_sem_%d", processId);
    sem_unlink(name.data());
    std::snprintf(name.data(), name.size(), "/faketime_shm_%d", processId);
    shm_unlink(name.data());
}

// Throws when the program cannot be started. `ifOrphaned` is the signal that the kernel sends the
// child when its parent goes, so that a crashed test leaves nothing running.
void startAsChild(QProcess& process, const QString& program, const QStringList& arguments, int ifOrphaned = SIGTERM)
{
    // Runs in the child before exec, where getpid() is already the id that the program will have.
    // Leftovers under that id are therefore gone before libfaketime looks for them.
    process.setChildProcessModifier([ifOrphaned] {
        prctl(PR_SET_PDEATHSIG, ifOrphaned);
        removeClockMemoryOf(getpid());
    });
    process.start(program, arguments);
    if (!process.waitForStarted())
        throw std::runtime_error("Cannot start " + program.toStdString() + ".");
}

/// Only the wall clock is moved. Time-outs keep real time, so that a slow machine is no silent server.
void addOwnClock(QProcessEnvironment& environment, const QString& clockFile)
{
    // Appends to what is preloaded already, so the entry made by keepLeakCheckToOurCode() stays.
    environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + " " TELVORAN_FAKETIME_LIBRARY);
    environment.insert("FAKETIME_TIMESTAMP_FILE", clockFile);
    // Without its cache libfaketime reads the file again at each call, which is how setClock()
    // reaches a program that is already running.
    for (const char* option : {"FAKETIME_NO_CACHE", "FAKETIME_DONT_FAKE_MONOTONIC", "NO_FAKE_STAT"})
        environment.insert(option, "1");
    environment.insert("FAKETIME_FORCE_MONOTONIC_FIX", "0");
}

} // namespace

void keepLeakCheckToOurCode(QProcessEnvironment& environment)
{
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Preloading keeps the library in memory until the program ends, so its cache stays reachable
    // when leaks are counted.
    environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + " libodbcinst.so.2");
    // AddressSanitizer otherwise refuses to start when another library is loaded ahead of its
    // runtime, as a preloaded one is.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
}

VirtualDisplay::VirtualDisplay()
{
    m_server.setStandardErrorFile(QProcess::nullDevice());
    // With -displayfd the server picks a free display number itself and writes it to descriptor 1,
    // so servers running side by side do not collide.
    startAsChild(m_server, "Xvfb", {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x800x24"});
    while (!m_server.canReadLine()) {
        if (!m_server.waitForReadyRead())
            throw std::runtime_error("Xvfb did not start.");
    }
    // A line of "99" becomes ":99", the form that DISPLAY takes.
    m_name = u':' + QString::fromLatin1(m_server.readLine().trimmed());
}

VirtualDisplay::~VirtualDisplay()
{
    m_server.terminate();
    m_server.waitForFinished();
}

DaemonProcess::DaemonProcess(const Company& company, QString display, std::optional<DateTime> now,
                             const QString& program, const Company::SettingList& variables)
    : m_display(std::move(display)), m_clockFile(company.pathOf("clock-offset.txt"))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : company.environment())
        environment.insert(name, value);
    // Inserted after the company's own variables, so these win over them; the display and the Qt
    // settings below win over both.
    for (const auto& [name, value] : variables)
        environment.insert(name, value);
    environment.insert("DISPLAY", m_display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    keepLeakCheckToOurCode(environment);
    // Leaves the standard error to the program's own boxes.
    environment.insert("QT_LOGGING_RULES", "qt.*=false");
    environment.insert("QT_MESSAGE_PATTERN", "%{message}");
    environment.insert("QT_FORCE_STDERR_LOGGING", "1");
    if (now) {
        // Must come before the start: the file has to exist when the program first asks for the
        // time.
        setClock(*now);
        addOwnClock(environment, m_clockFile);
    }
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(company.folder().path());
    // A benchmark may have frozen it, and then it would heed no other signal.
    startAsChild(m_process, QDir(TELVORAN_PROGRAM_FOLDER).filePath(program), {}, SIGKILL);
    m_id = m_process.processId();
}

DaemonProcess::~DaemonProcess()
{
    kill();
}

void DaemonProcess::setClock(const DateTime& now)
{
    const QDateTime wanted(now.date.toQDate(),
                           QTime::fromMSecsSinceStartOfDay(static_cast<int>(now.sinceMidnight.count())));
    // secsTo() drops the fraction, and the added second keeps the clock from starting early. At
    // 12:00:00.400, a wish for 17:05:00 is 18299.6 seconds away; 18299 + 1 gives 17:05:00.400,
    // where 18299 alone would give 17:04:59.400.
    m_clockOffset = std::chrono::seconds(QDateTime::currentDateTime().secsTo(wanted) + 1);
    // The sign is part of the format: "+18300" is an offset to libfaketime, not a point in time.
    if (!writeFile(m_clockFile, QString::asprintf("%+lld\n", static_cast<long long>(m_clockOffset.count())).toLatin1()))
        throw std::runtime_error("Cannot write " + m_clockFile.toStdString() + ".");
}

DateTime DaemonProcess::now() const
{
    const QDateTime local = QDateTime::currentDateTime().addSecs(m_clockOffset.count());
    return {Date(local.date()), std::chrono::milliseconds(local.time().msecsSinceStartOfDay())};
}

// The condition is tested first, so it can still come true after the program has ended.
bool DaemonProcess::waitUntil(const std::function<bool()>& isDone, std::chrono::seconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    while (!isDone()) {
        if (!isRunning() || deadline.hasExpired())
            return false;
        // Serves as the sleep between two looks, but returns early when the program ends.
        m_process.waitForFinished(glanceMilliseconds);
    }
    return true;
}

// The result is `done` and not that of waitUntil(), which is also true when a box stopped the
// wait.
bool DaemonProcess::hurryUntil(const std::function<bool()>& isDone, std::chrono::milliseconds pace,
                               std::chrono::seconds timeout)
{
    QString window;
    QDeadlineTimer nextKey(pace);
    bool done = false;
    waitUntil(
        [&] {
            done = isDone();
            if (window.isEmpty()) {
                window = mainWindow();
            } else if (!done && nextKey.hasExpired()) {
                nudge(window);
                nextKey.setRemainingTime(pace);
            }
            // The cheap look at standard error comes first, so that no xdotool is started for
            // openBox() while the program has said nothing.
            return done || (!complaints().isEmpty() && !openBox().isEmpty());
        },
        timeout);
    return done;
}

// Types again at each look, since keys may come before the program heeds them. A box that is
// already open counts at once.
bool DaemonProcess::interrupt()
{
    return waitUntil([this] {
        if (!openBox().isEmpty())
            return true;
        press(mainWindow(), {"6", "6", "6"});
        return false;
    });
}

bool DaemonProcess::answer(const QString& key)
{
    QString box;
    if (!waitUntil([&] { return !(box = openBox()).isEmpty(); }))
        return false;
    press(box, {key});
    // Another box opening in its place also counts as closed, as its id differs. The program may
    // end on the key as well.
    return waitUntil([&] { return openBox() != box; }) || !isRunning();
}

bool DaemonProcess::stop()
{
    if (!interrupt() || !answer("n"))
        return false;
    // Cuts short the rest that the program may be in, so that it gets to its end.
    press(mainWindow(), {"period"});
    return exitCode() == 0;
}

void DaemonProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished();
    // The id is exchanged for 0, so that the destructor, after an earlier kill(), does not remove
    // the clock memory of a process that has since been given the same id.
    removeClockMemoryOf(static_cast<int>(std::exchange(m_id, 0)));
}

bool DaemonProcess::isRunning()
{
    // Without an event loop, QProcess learns of the end only in such a call; state() alone would
    // be stale.
    m_process.waitForFinished(0);
    return m_process.state() != QProcess::NotRunning;
}

std::optional<int> DaemonProcess::exitCode()
{
    // The program may end between the condition and waitUntil()'s own check, which then gives
    // false; the second isRunning() tells that from a time-out.
    if (!waitUntil([this] { return !isRunning(); }) && isRunning())
        return std::nullopt;
    return m_process.exitStatus() == QProcess::NormalExit ? std::optional(m_process.exitCode()) : std::nullopt;
}

QString DaemonProcess::complaints()
{
    m_process.waitForFinished(0);
    // Kept as bytes and decoded whole each time, since a read may end in the middle of a UTF-8
    // character.
    m_complaints += m_process.readAllStandardError();
    QStringList lines = QString::fromUtf8(m_complaints).split(u'\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString& line) { return line.startsWith("QStandardPaths:"); });
    return lines.join(u'\n');
}

void DaemonProcess::press(const QString& window, const QStringList& keys) const
{
    if (!window.isEmpty())
        xdotool(QStringList{"windowfocus", window, "key"} + keys);
}

void DaemonProcess::hold(const QString& window, const QString& key, std::chrono::milliseconds duration) const
{
    if (window.isEmpty())
        return;
    xdotool({"windowfocus", window, "keydown", key});
    QThread::msleep(static_cast<unsigned long>(duration.count()));
    xdotool({"keyup", key});
}

/// A key for a window that need not have the focus, since the display may be a person's.
void DaemonProcess::nudge(const QString& window) const
{
    xdotool({"key", "--window", window, "period"});
    // xdotool leaves the key down when the focus moves in mid-stroke.
    xdotool({"keyup", "period"});
}

QString DaemonProcess::windowTitled(const QString& pattern) const
{
    const QString id = QString::number(m_process.processId());
    // --all demands that both the process and the title match; by default xdotool accepts either.
    return xdotool({"search", "--all", "--onlyvisible", "--limit", "1", "--pid", id, "--name", pattern});
}

QString DaemonProcess::xdotool(const QStringList& arguments) const
{
    // Built from our own environment and not the program's, so the tool runs without the moved
    // clock and the preloaded libraries.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", m_display);
    QProcess tool;
    tool.setProcessEnvironment(environment);
    startAsChild(tool, "xdotool", arguments);
    tool.waitForFinished();
    return QString::fromLatin1(tool.readAllStandardOutput().trimmed());
}

} // namespace telvoran::sandbox
