#include "einvoice/store/cfe_record.h"
#include "platform/os/files.h"
#include "sandbox/daemon_process.h"
#include "sandbox/outside_world.h"
#include "sandbox/sales.h"
#include "sandbox/tool.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <ranges>
#include <span>

// telvoran-soak [PASSES]
//
// The real program makes pass after pass, each with work to do, and once it has settled its memory must not grow
// beyond what its record of what it signed holds, which grows with each CFE.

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

/// What the rest of the settled daemon, beyond its record of what it signed, may grow by in bytes a pass: the median of
/// the slopes between the lowest readings of every two stretches of passes. A leak raises every stretch above the one
/// before; a step of the heap raises the stretches after it once, and moves fewer than half of the slopes. Settled
/// daemons gave -40 to 92; a leak of 300 bytes a pass gives more than 250.
constexpr qint64 toleratedBytesPerPass = 150;

/// The allocator, left to itself, grows its heap by steps of 128 kB, keeps as much free at its top, lets the size
/// above which a block has pages of its own grow with the blocks freed, and gives each thread a heap: each makes the
/// memory jump by tens of kilobytes now and then, which no leak does. So the daemon's heap grows by pages alone, gives
/// back at once what is free at its top, and is one; and a block of a page or more has pages of its own, given back
/// when it is freed, so that a table that doubles, such as the record's indexes, leaves no hole of its old size in the
/// heap, which the rest of the daemon would fill only slowly.
constexpr const char* steadyHeap =
    "glibc.malloc.top_pad=0:glibc.malloc.trim_threshold=0:glibc.malloc.mmap_threshold=4096:glibc.malloc.arena_max=1";

/// What a process has written to, in bytes. The pages of its libraries come and go with the machine's load.
qint64 ownMemory(qint64 process)
{
    const auto status = QString::fromLatin1(readFile(QStringLiteral("/proc/%1/status").arg(process)).value());
    const auto field = [&](const QString& name) {
        return QRegularExpression(name + R"(:\s*(\d+) kB)").match(status).captured(1).toLongLong();
    };
    return (field("RssAnon") + field("VmSwap")) * 1024;
}

/// The daemon's memory after a pass, and what of it its record of what it signed holds, in bytes.
struct Reading {
    qint64 own = 0;
    qint64 record = 0;

    [[nodiscard]] qint64 rest() const { return own - record; }
};

class Soak {
public:
    explicit Soak(const QString& folder) : m_company(folder) {}

    /// The memory after each of them.
    std::vector<Reading> makePasses(int count)
    {
        std::vector<Reading> readings;
        for (int pass = 0; pass < count; ++pass) {
            work(++m_passes % passesPerSupplierMail == 0);
            readings.push_back({.own = ownMemory(m_daemon.processId()), .record = recordBytes()});
        }
        return readings;
    }

private:
    /// By the record's own count, of the record read from the file that the daemon writes: the same lines build the
    /// same tables, but that a record read packs at once what settled, where the daemon's packs it in batches, so
    /// that its indexes double some passes sooner.
    qint64 recordBytes()
    {
        const auto record = CfeRecord::read(m_company.context(), m_company.pathOf(CfeRecord::fileName));
        if (!record->isKnown())
            throw std::runtime_error("The record of what was signed cannot be read.");
        return qint64(record->heldBytes());
    }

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

qint64 kilobytes(qint64 bytes)
{
    return bytes / 1024;
}

qint64 lowestRest(std::span<const Reading> readings)
{
    return std::ranges::min(readings | std::views::transform(&Reading::rest));
}

void show(int from, std::span<const Reading> readings)
{
    const auto own = readings | std::views::transform(&Reading::own);
    std::cout << "passes " << from + 1 << " to " << from + readings.size() << ": " << kilobytes(std::ranges::min(own))
              << " to " << kilobytes(std::ranges::max(own)) << " kB, of which the record holds "
              << kilobytes(readings.back().record) << " at the end; the rest at its lowest "
              << kilobytes(lowestRest(readings)) << " kB" << std::endl;
}

/// The median of the slopes between the lowest readings of the rest in every two stretches, in bytes a pass.
qint64 restTrend(std::span<const Reading> judged, int stretch)
{
    std::vector<qint64> lowest;
    for (std::size_t from = 0; from + stretch <= judged.size(); from += stretch)
        lowest.push_back(lowestRest(judged.subspan(from, stretch)));
    std::vector<double> slopes;
    for (std::size_t earlier = 0; earlier < lowest.size(); ++earlier) {
        for (std::size_t later = earlier + 1; later < lowest.size(); ++later)
            slopes.push_back(double(lowest[later] - lowest[earlier]) / double((later - earlier) * stretch));
    }
    std::ranges::sort(slopes);
    const std::size_t middle = slopes.size() / 2;
    return std::lround(slopes.size() % 2 == 1 ? slopes[middle] : (slopes[middle - 1] + slopes[middle]) / 2);
}

bool staysFlat(int passes)
{
    const QTemporaryDir folder;
    Soak soak(folder.path());
    const int stretch = (passes + readings - 1) / readings;
    const std::vector<Reading> settling = soak.makePasses(settlingPasses);
    for (int from = 0; from < settlingPasses; from += stretch)
        show(from, std::span(settling).subspan(from, std::min(stretch, settlingPasses - from)));
    std::cout << "Settled: " << kilobytes(settling.front().own) << " kB after the first pass, "
              << kilobytes(settling.back().own) << " after " << settlingPasses << ".\n";

    std::vector<Reading> judged;
    for (int reading = 0; reading < readings; ++reading) {
        const std::vector<Reading> memory = soak.makePasses(stretch);
        show(settlingPasses + reading * stretch, memory);
        judged.insert(judged.end(), memory.begin(), memory.end());
    }
    const Reading& first = judged.front();
    const Reading& last = judged.back();
    const qint64 trend = restTrend(judged, stretch);
    std::cout << "It grew by " << kilobytes(last.own - first.own) << " kB in " << judged.size()
              << " passes: its record of what it signed by " << kilobytes(last.record - first.record)
              << " kB, and the rest by " << kilobytes(last.rest() - first.rest()) << " kB, whose lowest grew by "
              << trend << " bytes a pass, where " << toleratedBytesPerPass << " are tolerated.\n";
    return trend <= toleratedBytesPerPass;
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
