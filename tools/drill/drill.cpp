#include "drill/drill.h"
#include "drill/reckoning.h"

#include "sandbox/demo.h"
#include "sandbox/sales.h"

#include <QTemporaryDir>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace telvoran::drill {

using namespace sandbox;

namespace {

using namespace std::chrono_literals;

constexpr int eveningSales = 5;
/// The authority rejects every so-manieth sale. These are all tickets, which leave no copy waiting.
constexpr std::size_t salesPerRejection = 25;
constexpr int ticketType = 101;
constexpr int firstSupplierInvoice = 5001;

/// One to issue, send and ask, one to mail what follows from that, and one to spare.
constexpr int passesOfTheCircuit = 3;
constexpr int linesPerJobStep = 201;
/// Of one life on a loaded machine; only a hang waits this long.
constexpr auto patience = 10min;

/// The program ended by itself, showed a box or hung.
struct Breakdown {
    QString text;
};

std::vector<DocumentKey> addDaytimeSales(Company& company, const Size& size)
{
    stockWithWork(company);
    return addManySales(company.db(), company.today(),
                        size.documents - static_cast<int>(salesOfADay().size()) - eveningSales);
}

void addEveningSales(Company& company)
{
    addManySales(company.db(), company.today(), eveningSales);
}

/// Root writes into any folder. The programs that it starts from now on do not.
void subjectChildrenToPermissions()
{
    if (geteuid() == 0 && prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE) != 0)
        throw std::runtime_error("Cannot make a folder read-only for root: run the drill as another user.");
}

} // namespace

Drill::Drill(Company& company, unsigned seed, const Size& size, std::ostream& out)
    : m_company(company), m_size(size), m_out(out), m_world(company),
      m_saboteur(drawPlan(seed, size), TELVORAN_PROGRAM, company, m_world.standIn, m_display.name()),
      m_lockstep([this](const Step& step) { return m_saboteur.decide(step); })
{
    m_world.rememberReports();
    seedOldSignings(m_company);
    subjectChildrenToPermissions();
}

QStringList Drill::run()
{
    try {
        live();
    } catch (const Breakdown& breakdown) {
        return {breakdown.text};
    }

    m_out << "\nWhere the kills landed: in which work, and just before what\n";
    const QStringList shortfalls = m_saboteur.report(m_out);

    const QTemporaryDir folder;
    Company untroubled(folder.path());
    addDaytimeSales(untroubled, m_size);
    addEveningSales(untroubled);
    m_out << "\nWhat came of it\n";
    return reckon(m_company, m_world, m_envelopes, untroubled, m_out) + shortfalls;
}

void Drill::live()
{
    workTheDay();
    workTheEvening();
    workTheNight();
    workTheMornings();
    m_daemon.reset();
}

void Drill::workTheDay()
{
    const auto sales = addDaytimeSales(m_company, m_size);
    for (std::size_t index = 0; index < sales.size(); index += salesPerRejection)
        m_world.standIn.authority().rejectCfe({ticketType, "A", sales[index].number});
    for (int number = firstSupplierInvoice; number < firstSupplierInvoice + m_size.supplierEnvelopes; ++number)
        m_envelopes[number] = m_world.mailSupplierInvoice(number, m_company.today());
    settle({m_company.today(), 14h}, passesOfTheCircuit, "The day's sales and the suppliers' mail are worked.");
}

void Drill::workTheEvening()
{
    // For good, which leaves these documents to the state adjustment.
    m_world.standIn.script(Service::EnvelopeState, Behaviour::Silence, 100'000);
    addEveningSales(m_company);
    settle({m_company.today(), 21h}, passesOfTheCircuit, "The last sales are sent, and their queries go unanswered.");
}

void Drill::workTheNight()
{
    const Date tomorrow = m_company.today() + 1;
    // A pass knows the date on which it began, so one must begin before the clock reaches a window.
    settle({tomorrow, 20min}, 1, "A new day begins.");
    settle({tomorrow, 2h + 1min}, passesOfTheCircuit, "The states are adjusted, and the daily report is sent.");
    settle({tomorrow, 3h + 1min}, 1, "The past reports are reviewed.");
}

void Drill::workTheMornings()
{
    // A job that a kill has left running is taken up on the next day.
    settle({m_company.today() + 1, 5h + 1min}, passesOfTheCircuit + m_size.documents / linesPerJobStep,
           "The jobs have posted the sales, taking one more morning for each kill.", 24h);
}

void Drill::settle(const DateTime& time, int passes, const char* story, std::chrono::hours afterKill)
{
    for (DateTime now = time;;) {
        m_company.beatForSiblings(now);
        if (m_daemon)
            m_daemon->setClock(now);
        else
            m_daemon.emplace(m_company, m_display.name(), now, "Telvoran", m_lockstep.environment());

        if (hurryThrough(passes)) {
            m_out << "  " << now.toIso().left(16).replace(u'T', u' ').toStdString() << "  after "
                  << QString::number(m_saboteur.kills()).rightJustified(3).toStdString() << " kills  " << story
                  << std::endl;
            return;
        }
        if (m_daemon->isRunning())
            throw Breakdown{"The program hangs. " + m_saboteur.whereItStands()};
        if (m_saboteur.kills() != ++m_deaths)
            throw Breakdown{"The program ended without being killed"};
        // The clock must not go back, or the documents just sent could not be asked about yet.
        now = m_daemon->now() + afterKill;
        m_daemon.reset();
    }
}

bool Drill::hurryThrough(int passes)
{
    m_saboteur.countPassesAnew();
    QString window;
    return m_daemon->waitUntil(
        [&] {
            if (m_lockstep.isQuiet()) {
                if (window.isEmpty())
                    window = m_daemon->mainWindow();
                m_daemon->press(window, {"period"});
            }
            if (const QString complaints = m_daemon->complaints(); !complaints.isEmpty())
                throw Breakdown{"The program complains: " + complaints};
            return m_saboteur.calmPasses() >= passes;
        },
        patience);
}

} // namespace telvoran::drill
