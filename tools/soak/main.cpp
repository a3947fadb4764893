#include "einvoice/store/cfe_record.h"
#include "platform/os/files.h"
#include "sandbox/daemon_process.h"
#include "sandbox/outside_world.h"
#include "sandbox/sales.h"
#include "sandbox/tool.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <iostream>
#include <span>

// telvoran-soak [PASSES]
//
// The real program makes pass after pass, each with work to do, and once it has settled its memory must not grow.

namespace telvoran::sandbox {

namespace {

constexpr int defaultPasses = 1000;
constexpr int readings = 10;
/// One of five is an invoice whose customer is mailed its copy.
constexpr int salesPerPass = 5;
constexpr int passesPerSupplierMail = 5;

/// The daemon's memory grows in its first passes, as SQLite's cache of pages fills, which is bounded but fills
/// slowly, and as the allocator's heap finds its shape; after these it is flat.
constexpr int settlingPasses = 300;

/// What the settled daemon may grow by, in kB, from the lowest reading of the first tenth of the judged passes to the
/// lowest of the last, beyond what its record of what it signed must keep of each CFE: the lowest, as a pass may
/// leave the heap a few pages higher for a while. A settled daemon's lowest moved by 64 kB at the most in 1,000
/// passes, by a step and not by a slope; a leak of 80 bytes a pass is more.
constexpr qint64 toleratedKilobytes = 80;

/// What the record of what was signed must grow by in kB, for the CFEs signed from the one reading to the other: what
/// it keeps of each, and the eighth more that it makes room for ahead.
qint64 recordKilobytes(qint64 passes)
{
    return passes * salesPerPass * qint64(CfeRecord::bytesPerSettledCfe) * 9 / 8 / 1024;
}

/// The allocator, left to itself, grows its heap by steps of 128 kB, keeps as much free at its top, lets the size
/// above which a block has pages of its own grow with the blocks freed, and gives each thread a heap: each makes the
/// memory jump by tens of kilobytes now and then, which no leak does. So the daemon's heap grows by pages alone, gives
/// back at once what is free at its top, keeps that size fixed, and is one.
constexpr const char* steadyHeap =
    "glibc.malloc.top_pad=0:glibc.malloc.trim_threshold=0:glibc.malloc.mmap_threshold=131072:glibc.malloc.arena_max=1";

/// What a process has written to, in kB. The pages of its libraries come and go with the machine's load.
qint64 ownMemory(qint64 process)
{
    const auto status = QString::fromLatin1(readFile(QStringLiteral("/proc/%1/status").arg(process)).value());
    const auto field = [&](const QString& name) {
        return QRegularExpression(name + R"(:\s*(\d+) kB)").match(status).captured(1).toLongLong();
    };
    return field("RssAnon") + field("VmSwap");
}

class Soak {
public:
    explicit Soak(const QString& folder) : m_company(folder) {}

    /// The memory after each of them.
    std::vector<qint64> makePasses(int count)
    {
        std::vector<qint64> memory;
        for (int pass = 0; pass < count; ++pass) {
            work(++m_passes % passesPerSupplierMail == 0);
            memory.push_back(ownMemory(m_daemon.processId()));
        }
        return memory;
    }

private:
    /// Takes a pass at least: the sales are made only when the last ones have been accepted.
    void work(bool withSupplierMail)
    {
        Database& db = m_company.db();
        m_company.beatForSiblings(m_daemon.now());
        if (withSupplierMail)
            m_world.mailSupplierInvoice(++m_supplierInvoices, m_company.today());
        const DocumentKey last = addManySales(db, m_company.today(), salesPerPass).back();
        const auto isAccepted = [&] {
            return db.find(documentRow(last), {DOCUME::DocuStatDG}).as<DgiState>(DOCUME::DocuStatDG)
                   == DgiState::Accepted;
        };
        if (!m_daemon.hurryUntil(isAccepted))
            throw std::runtime_error("The daemon has stopped working. " + m_daemon.complaints().toStdString());
    }

    Company m_company;
    OutsideWorld m_world{m_company};
    VirtualDisplay m_display;
    DaemonProcess m_daemon{m_company,
                           m_display.name(),
                           DateTime{m_company.today(), std::chrono::hours(9)},
                           "Telvoran",
                           {{"GLIBC_TUNABLES", steadyHeap}}};
    int m_passes = 0;
    int m_supplierInvoices = 0;
};

qint64 lowest(std::span<const qint64> memory)
{
    return *std::ranges::min_element(memory);
}

void show(int from, std::span<const qint64> memory)
{
    std::cout << "passes " << from + 1 << " to " << from + memory.size() << ": " << lowest(memory) << " to "
              << *std::ranges::max_element(memory) << " kB" << std::endl;
}

bool staysFlat(int passes)
{
    const QTemporaryDir folder;
    Soak soak(folder.path());
    const int stretch = (passes + readings - 1) / readings;
    const std::vector<qint64> settling = soak.makePasses(settlingPasses);
    for (int from = 0; from < settlingPasses; from += stretch)
        show(from, std::span(settling).subspan(from, std::min(stretch, settlingPasses - from)));
    std::cout << "Settled: " << settling.front() << " kB after the first pass, " << settling.back() << " after "
              << settlingPasses << ".\n";

    std::vector<qint64> judged;
    for (int reading = 0; reading < readings; ++reading) {
        const std::vector<qint64> memory = soak.makePasses(stretch);
        show(settlingPasses + reading * stretch, memory);
        judged.insert(judged.end(), memory.begin(), memory.end());
    }
    const qint64 growth = lowest(std::span(judged).last(stretch)) - lowest(std::span(judged).first(stretch));
    const qint64 record = recordKilobytes(qint64(judged.size()) - stretch);
    std::cout << "It grew by " << growth << " kB in " << judged.size() << " passes, of which its record of what it "
              << "signed keeps " << record << ", and " << toleratedKilobytes << " more are tolerated.\n";
    return growth - record <= toleratedKilobytes;
}

int dispatch(const QStringList& arguments)
{
    const int passes = arguments.isEmpty() ? defaultPasses : arguments.first().toInt();
    if (passes > 0)
        return staysFlat(passes) ? EXIT_SUCCESS : EXIT_FAILURE;
    std::cerr << "usage: telvoran-soak [PASSES]\n";
    return usageError;
}

} // namespace

} // namespace telvoran::sandbox

int main(int argc, char** argv)
{
    return telvoran::sandbox::runTool(argc, argv, telvoran::sandbox::dispatch);
}
