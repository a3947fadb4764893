/*
 * Times the real daemon from its first signed document until all are accepted and the copies
 * mailed, per document, with 10,000 waiting and with 500. A Circuit owns the company, the display
 * and the process; its constructor starts the program, work() waits out the stages, and check()
 * confirms the results outside the timed part. The short runs take place inside the long one,
 * whose program is stopped by a signal meanwhile.
 */
#include "bench/benchmarks.h"
#include "bench/site.h"
#include "platform/os/files.h"
#include "sandbox/daemon_process.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <csignal>

namespace telvoran::bench {

namespace {

using namespace std::chrono_literals;

constexpr int manyWaiting = 10'000;
constexpr int fewWaiting = 500;
constexpr auto patience = 1h;

/// The real program, in its window, on a company whose documents all wait to be signed.
class Circuit {
public:
    /// Returns when the first document is signed, so that starting the program is no part of any time.
    Circuit(Dialect dialect, int documents) : m_site(dialect), m_documents(documents)
    {
        m_site.addSales(documents);
        // The program may be frozen in the middle of a call.
        m_site.company.configure({{"SoapTimeout", "3600"}, {"MailTimeout", "3600"}});
        // The sales and settings must be in place before the daemon starts, which is why m_daemon
        // is optional and filled only here.
        m_daemon.emplace(m_site.company, m_display.name());
        waitUntil([this] { return hasAny(DgiState::Signed); });
    }

    /// One pass signs, sends and learns the states; the next, called by a key, mails the copies.
    void work(const std::function<void()>& meanwhile = [] {})
    {
        const auto until = [&](const std::function<bool()>& isDone) {
            waitUntil([&] {
                meanwhile();
                return isDone();
            });
        };
        // Unsigned is asked first, so a document that gets signed between the two queries is still
        // seen by the second.
        until([this] { return !hasAny(DgiState::Unsigned) && !hasAny(DgiState::Signed); });
        ensure(m_daemon->hurryUntil([this] { return hasFiles("EFACTUR/ENVIADS"); }), "the copies are being mailed");
        until([this] { return !hasFiles("EFACTUR"); });
    }

    void check()
    {
        const QString month = "EFACTUR/ACEPTADS/" + m_site.company.today().toIso().left(7);
        ensure(m_site.count("DOCUME WHERE DocuStatDG = ?", {DgiState::Accepted}) == m_documents, "all are accepted");
        ensure(std::ssize(m_site.world.standIn.received(sandbox::Service::Envelope)) == m_documents,
               "each envelope is sent once");
        ensure(m_site.world.standIn.complaints().isEmpty(), "the authority finds no fault");
        ensure(countFiles(m_site.company.pathOf(month)) == 2 * m_documents, "each envelope is filed with its reply");
        ensure(std::ssize(m_site.world.smtp.messages()) == m_documents / 5, "each invoice's copy is mailed");
    }

    void signal(int number) const { kill(static_cast<pid_t>(m_daemon->processId()), number); }

    /// The most that it has held in memory at once, its shared libraries included.
    [[nodiscard]] double peakMegabytes() const
    {
        const QString status = readFile(QString("/proc/%1/status").arg(m_daemon->processId())).value();
        // A line of 204800 kB gives 209.7 megabytes of a million bytes; without a match the number
        // is 0 and the check below fails.
        const int kibibytes = QRegularExpression(R"(VmHWM:\s*(\d+))").match(status).captured(1).toInt();
        ensure(kibibytes > 0, "the system tells the program's memory");
        return kibibytes * 1024.0 / 1e6;
    }

private:
    void waitUntil(const std::function<bool()>& isDone)
    {
        // A complaint ends the wait at once, instead of after the hour of patience.
        m_daemon->waitUntil([&] { return !m_daemon->complaints().isEmpty() || isDone(); }, patience);
        const QString complaints = m_daemon->complaints();
        QString end;
        if (!m_daemon->isRunning()) {
            const auto code = m_daemon->exitCode();
            end = code ? QString(" It ended with %1.").arg(*code) : QString(" It crashed.");
        }
        ensure(m_daemon->isRunning() && complaints.isEmpty(),
               "the program runs and shows no box." + end + ' ' + complaints);
    }

    bool hasAny(DgiState state) { return m_site.db().exists({DOCUME::DocuStatDG(state)}); }

    [[nodiscard]] bool hasFiles(const QString& folder) const
    {
        // Only files directly in the folder count, as the iterator does not descend: those in
        // EFACTUR/ENVIADS do not keep EFACTUR from being empty.
        return QDirIterator(m_site.company.pathOf(folder), QDir::Files).hasNext();
    }

    // Members are destroyed in reverse order: the daemon goes first, while its display and company
    // still exist.
    Site m_site;
    int m_documents;
    sandbox::VirtualDisplay m_display;
    std::optional<sandbox::DaemonProcess> m_daemon;
};

Seconds shortBacklog(Dialect dialect)
{
    Circuit circuit(dialect, fewWaiting);
    const Stopwatch watch;
    circuit.work();
    const Seconds time = watch.elapsed();
    circuit.check();
    return time / fewWaiting;
}

} // namespace

Finding measureBacklog(Dialect dialect)
{
    Circuit circuit(dialect, manyWaiting);
    LongRun run([&] {
        // SIGSTOP cannot be caught or ignored, so the long run's program uses no processor time
        // while the short one is timed.
        circuit.signal(SIGSTOP);
        const Seconds time = shortBacklog(dialect);
        circuit.signal(SIGCONT);
        return time;
    });
    circuit.work([&] { run.offerTurn(); });
    const Sides sides = run.finish(manyWaiting);
    circuit.check();
    // The peak is read while the daemon still runs, since its /proc entry goes with the process.
    return {sides, {shownAsRate(sides.subject) + " through the whole circuit"}, circuit.peakMegabytes()};
}

} // namespace telvoran::bench
