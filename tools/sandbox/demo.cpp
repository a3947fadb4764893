#include "sandbox/demo.h"

#include "platform/os/files.h"
#include "sandbox/inspection.h"
#include "sandbox/sales.h"
#include "tables/installation.h"
#include "tables/jobs.h"

namespace telvoran::sandbox {

namespace {

using namespace std::chrono_literals;

constexpr int rejectedInvoice = 7343;
/// The hotel's invoice, its two notes and its two remittances.
constexpr int copiesForTheCustomer = 5;

} // namespace

// Needs masters in the company but adds its documents without checking for earlier ones, so it is
// meant for a new company.
void stockWithWork(Company& company)
{
    for (const Sale& sale : salesOfADay())
        addSale(company.db(), company.today(), sale);
    queuePostingJobs(company.db(), company.today());
}

Demo::Demo(Company& company, const QString& display, std::chrono::milliseconds pace, std::ostream& out)
    : m_company(company), m_world(company), m_pace(pace), m_out(out), m_dayWithoutReport(company.today() - 20)
{
    stockWithWork(company);
    // Has to be set before the daemon starts, or the invoice might be sent and accepted first.
    m_world.standIn.authority().rejectCfe({111, "A", rejectedInvoice});
    m_world.mailSupplierInvoice(5521, company.today());
    m_world.rememberReports(m_dayWithoutReport);

    const DateTime afternoon = scenes().front().time;
    // All siblings have a fresh beat at the opening hour, so a notice can only come from one that
    // falls silent later.
    company.beatForSiblings(afternoon);
    m_daemon.emplace(company, display, afternoon);
}

// The scenes run forward in time, and each relies on the work of those before it. The conditions
// are called after this function has returned, so they hold copies of the dates; they are polled
// many times and must change nothing.
std::vector<Demo::Scene> Demo::scenes()
{
    const Date today = m_company.today();
    const Date tomorrow = today + 1;
    return {
        {{today, 17h + 5min},
         {{"The central bank's dollar rate is stored.", [=, this] { return hasDollarRate(today); }},
          {"The day's documents are signed and sent, and the authority rules on each.",
           [this] {
               // Done when no document is left unsigned or without a ruling, whichever way the
               // authority ruled.
               return !finds("DOCUME WHERE DocuStatDG IN (?, ?)", {DgiState::Unsigned, DgiState::Signed});
           }},
          {"It rejects the one invoice that it was told to, and the reason is kept in the document's log.",
           [this] {
               // Both halves are needed: the first finds the reason in the log of 7343, the second
               // fails if any other document is in a state other than accepted.
               return finds("DOCUME WHERE DocuNro = ? AND DocuXML LIKE '%E05%'", {rejectedInvoice})
                      && !finds("DOCUME WHERE DocuNro <> ? AND DocuStatDG <> ?", {rejectedInvoice, DgiState::Accepted});
           }},
          {"A customer who issues electronically is mailed the copies with their addenda.",
           [this] { return mailed(OutsideWorld::customerMail, "sob_") == copiesForTheCustomer; }},
          {"A supplier's envelope is taken from the mailbox, and gets both its answers.",
           [this] {
               // The prefixes do not overlap, as "me_" does not begin with "m_", so each answer is
               // counted once. The empty mailbox shows that the envelope was taken.
               return mailed(OutsideWorld::supplierMail, "m_") == 1 && mailed(OutsideWorld::supplierMail, "me_") == 1
                      && m_world.mailbox.messages().empty();
           }}}},
        {{today, 20h + 30min},
         {{"The labels daemon has stopped beating: the supervisor is mailed a notice.",
           [this] { return !m_world.mailTo("sistemas@nandubay.example").empty(); }}}},
        // A pass knows the date on which it began, so one must begin before the clock reaches a window.
        {{tomorrow, 20min}, {{"The new day gets its rate.", [=, this] { return hasDollarRate(tomorrow); }}}},
        {{tomorrow, 2h + 10min},
         {{"The daily report is sent, accepted and filed.",
           [=, this] { return isAudited("Completado Reporte Diario") && reportIsFiled(today); }}}},
        {{tomorrow, 3h + 10min},
         {{"The nightly review finds a day whose report never came, and sends it.",
           [this] {
               // The review's audit line alone would not show that the missing report, for the day
               // 20 days back, had arrived.
               return isAudited("Completada Anulación de Preventas sin Levantar") && reportIsFiled(m_dayWithoutReport);
           }}}},
        {{tomorrow, 5h + 10min},
         {{"The jobs post the invoices and debit notes, and hand the provider its own.",
           [this] {
               return !finds("COBOL WHERE CoboStat <> ?", {JobState::Done})
                      && m_world.standIn.received(Service::ProviderInbox).size() == 1;
           }}}},
    };
}

// Stops at the first happening that fails to come, since the later ones build on it. Happenings
// are awaited in the order listed, so the time printed is when one was noticed, which may be after
// it took place.
QStringList Demo::play()
{
    for (const Scene& scene : scenes()) {
        // Beats are recorded before the clock jumps; otherwise the daemon could find this sibling
        // stale at the new hour and send a notice of its own.
        m_company.beatFor(posDaemonUser, scene.time);
        // The labels daemon stays silent for the rest of the first day. At 20:30 its last beat is
        // from 17:05, 3 hours 25 minutes old, and that brings the notice; from the next day on it
        // beats again.
        if (scene.time.date > m_company.today())
            m_company.beatFor(labelsDaemonUser, scene.time);
        m_daemon->setClock(scene.time);
        for (const Happening& happening : scene.happenings) {
            if (!m_daemon->hurryUntil(happening.hasHappened, m_pace))
                return {QString("This did not happen: ") + happening.text};
            m_out << "  " << m_daemon->now().timeText().left(5).toStdString() << "  " << happening.text << std::endl;
        }
    }
    return {};
}

QStringList Demo::inspect()
{
    m_out << "\nDocuments\n";
    QStringList faults = inspectDocuments(m_company, m_world, m_company.today(), m_out);
    m_out << "\nLedger, in pesos\n";
    faults += inspectEntries(m_company, m_out);
    m_out << "\nSigned files\n";
    faults += inspectFiles(m_company, m_out);

    // One for the day of the documents, sent at 02:10, and one for the day without a report, sent
    // at 03:10.
    if (const auto reports = m_world.standIn.received(Service::Report).size(); reports != 2)
        faults << QString("The authority got %1 daily reports, and was owed 2").arg(reports);
    for (const QString& complaint : m_world.standIn.complaints())
        faults << "The stand-in complains: " + complaint;
    if (const QString complaints = m_daemon->complaints(); !complaints.isEmpty())
        faults << "The program complains: " + complaints;
    return faults;
}

// `from` is a table with its WHERE clause, put into the SQL as it stands; values belong in the
// parameters.
bool Demo::finds(const QString& from, const Parameters& parameters) const
{
    return m_company.db().first("SELECT COUNT(*) FROM " + from, parameters).number() > 0;
}

bool Demo::hasDollarRate(Date day) const
{
    // Matches the amount too, so a rate stored with another value does not count.
    return m_company.db().exists(
        {COTIZA::Cod_moneda(dollarCurrency), COTIZA::Fecha_coti(day), COTIZA::Imp_cotiz(OutsideWorld::dollarRate())});
}

bool Demo::isAudited(const QString& text) const
{
    return m_company.db().exists({AUDITO::AudiTexto(text)});
}

bool Demo::reportIsFiled(Date day)
{
    // The list must be exactly this one entry, so a second report for the same day fails the test
    // as much as a missing one.
    return m_world.standIn.authority().reportsOf(day) == QStringList{"1 AR"}
           && fileExists(
               m_company.pathOf("EFACTUR/ACEPTADS/rep_" + m_company.taxId() + "_" + day.toCompact() + "_1.xml"));
}

int Demo::mailed(const char* address, const QString& attachmentPrefix) const
{
    // Counts only messages with a single attachment; one that carried two files would not be
    // counted, whatever their names.
    return static_cast<int>(std::ranges::count_if(m_world.mailTo(address), [&](const ReceivedMail& mail) {
        return mail.attachments.size() == 1
               && mail.attachments[0].name.startsWith(attachmentPrefix, Qt::CaseInsensitive);
    }));
}

} // namespace telvoran::sandbox
