#include "platform/os/files.h"
#include "sandbox/daemon_process.h"
#include "sandbox/outside_world.h"
#include "sandbox/sales.h"
#include "sandbox/tool.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <iostream>

// telvoran-soak [PASSES]
//
// The real program makes pass after pass, each with work to do, and its memory must not grow.

namespace telvoran::sandbox {

namespace {

constexpr int defaultPasses = 1000;
constexpr int readings = 10;
/// One of five is an invoice whose customer is mailed its copy.
constexpr int salesPerPass = 5;
constexpr int passesPerSupplierMail = 5;

/// Enough to fill SQLite's cache of pages, which is bounded but fills slowly.
constexpr int warmUpPasses = 100;

/// Two steps of the allocator's heap. Over 1,000 passes, a leak of 300 bytes in each is more.
constexpr qint64 toleratedKilobytes = 264;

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

    void makePasses(int count)
    {
        for (int pass = 0; pass < count; ++pass)
            work(pass % passesPerSupplierMail == 0);
    }

    [[nodiscard]] qint64 memory() const { return ownMemory(m_daemon.processId()); }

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
    DaemonProcess m_daemon{m_company, m_display.name(), DateTime{m_company.today(), std::chrono::hours(9)}};
    int m_supplierInvoices = 0;
};

bool staysFlat(int passes)
{
    const QTemporaryDir folder;
    Soak soak(folder.path());
    soak.makePasses(warmUpPasses);

    const qint64 start = soak.memory();
    std::cout << "pass 0: " << start << " kB" << std::endl;
    const int stretch = (passes + readings - 1) / readings;
    for (int reading = 1; reading <= readings; ++reading) {
        soak.makePasses(stretch);
        std::cout << "pass " << reading * stretch << ": " << soak.memory() << " kB" << std::endl;
    }
    const qint64 growth = soak.memory() - start;
    std::cout << "It grew by " << growth << " kB, and " << toleratedKilobytes << " are tolerated.\n";
    return growth <= toleratedKilobytes;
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
