#include "daemon/scheduling_loop.h"

#include "daemon/watchdog.h"
#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/issuing.h"
#include "einvoice/issuing/lookups.h"
#include "einvoice/services/authority.h"
#include "einvoice/services/web_service.h"
#include "installation/audit.h"
#include "installation/heartbeat.h"
#include "installation/mail_account.h"
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "tables/installation.h"

#include <algorithm>
#include <map>
#include <set>

namespace telvoran {

namespace {

using namespace std::chrono_literals;

constexpr int daysOfIssuing = 4;
constexpr int daysOfStateQueries = 31;
constexpr const char* restingText = "El Demonio Descansa . . .";

DocumentKey keyOf(const Row& document)
{
    return {document[DOCUME::DocuTip], document[DOCUME::DocuNro]};
}

/// A series of two characters marks a type that the passes leave to other programs. A probe signs those
/// too, and what we have signed is ours to file.
bool awaitsEnvelope(Context& ctx, const Row& document)
{
    const bool isLeftToOthers = document[DOCUME::DocuTip].at(5) != u' ';
    if (document.as<DgiState>(DOCUME::DocuStatDG) == DgiState::Unsigned)
        return !isLeftToOthers;
    return isBlank(document[DOCUME::DocuSobre]) && (!isLeftToOthers || wasSignedHere(ctx, keyOf(document)));
}

/// Nothing else may ever sign a document of a type that the passes leave to others, so the trail says why it waits.
void auditLeftToOthers(Context& ctx, const Row& document)
{
    const DocumentKey key = keyOf(document);
    if (document.as<DgiState>(DOCUME::DocuStatDG) == DgiState::Unsigned && isSignedByDaemon(key.type))
        auditWaitingDocument(ctx, key, "serie '" + key.type.mid(5, 2) + "': solo se firma una letra a la derecha");
}

/// While a company is being certified, the authority does not answer the probe's question. A working folder that
/// cannot be read to tell has the probe made, which costs at most a wait, and the trail says why.
bool mustProbeFirst(Context& ctx)
{
    const auto certifying = fileSeen(certificationRunFlagFile);
    if (!certifying)
        auditOnceADay(ctx, erpDaemonUser, unreadableFlagLine(certificationRunFlagFile));
    return !certifying.value_or(false);
}

/// The steps of a pass that call the tax authority, in their order.
enum class AuthorityStep { Outbox, States, Reports };

/// What the trail calls a step, what the record of slow calls calls it, and that record's list of its items.
struct StepNames {
    AuthorityStep step;
    const char* text;
    const char* word;
    SlowKind items;
};

constexpr StepNames authoritySteps[] = {
    {AuthorityStep::Outbox, "el envío de sobres", "outbox", SlowKind::Envelope},
    {AuthorityStep::States, "la consulta de estados", "states", SlowKind::State},
    {AuthorityStep::Reports, "el envío de Reportes Diarios", "reports", SlowKind::Report},
};

const StepNames& namesOf(AuthorityStep step)
{
    return *std::ranges::find(authoritySteps, step, &StepNames::step);
}

/// Whether items of that kind hung in a pass before this one.
bool hasLateItems(const SlowCalls& record, SlowKind kind)
{
    const QStringList items = record.listOf(kind);
    return std::ranges::any_of(items, [&](const QString& item) { return !record.hungInPass(item); });
}

/// How the record of slow calls names a document whose state is asked.
QString itemOf(const DocumentKey& key)
{
    return fit(key.type, DOCUME::DocuTip.width) + QString::number(key.number);
}

/// One run of the loop. Nothing of it is stored, but what the authority's calls left for a later pass (`SlowCalls`): a
/// new run starts afresh.
class Run {
public:
    Run(Context& ctx, const LoopSteps& steps, const std::function<bool()>& stopRequested)
        : m_ctx(ctx), m_steps(steps), m_stopRequested(stopRequested), m_mustProbe(mustProbeFirst(ctx))
    {}

    void untilStopped();

private:
    void probe();
    void pass();
    void issueTodaysDocuments();
    void issueRecentDocuments();
    void workWithTheAuthority(SlowCalls::Phase phase);
    void followSentDocuments();
    void workTimeWindows();
    void closeDay();
    void runNightlySteps();
    void workJobs();

    /// Works the rows, up to the first after which the run is found cancelled.
    template <typename Items, typename Work>
    void forEach(const Items& items, Work work)
    {
        for (const auto& item : items) {
            work(item);
            if (isCancelled())
                break;
        }
    }

    bool isCancelled();
    bool isStoppedDuring(std::chrono::seconds wait);
    /// The tally of the web calls, which a run without web services does not keep.
    [[nodiscard]] WebCallTally tally() const { return m_steps.webCalls ? m_steps.webCalls() : WebCallTally(); }
    void commitAndRestLong();
    void commit() { m_mustProbe = m_ctx.db.commit() != DataStatus::Ok; }
    void beat() { pdaemts(m_ctx, erpDaemonUser); }
    void audit(const QString& text) { paudit(m_ctx, erpDaemonUser, text); }

    Context& m_ctx;
    const LoopSteps& m_steps;
    const std::function<bool()>& m_stopRequested;

    bool m_mustProbe;
    /// Of the last pass or unanswered probe; a pass on a later date begins a new day.
    Date m_date;
    bool m_nightIsDone = false;
    bool m_isEnding = false;
};

void Run::untilStopped()
{
    // The last run may have left the provider's certificate loaded, or none.
    m_steps.loadCertificate();
    while (!m_isEnding && !m_stopRequested()) {
        if (m_mustProbe)
            probe();
        else
            pass();
    }
}

void Run::probe()
{
    m_ctx.op.status("El Demonio está chequeando respuesta de DGI");
    m_mustProbe = !m_steps.probeAuthority();
    if (!m_mustProbe)
        return;
    m_ctx.op.status("El Demonio no puede trabajar porque no hay respuesta de DGI");
    if (isStoppedDuring(120s))
        return;
    m_date = m_ctx.clock.today();
    const Database::Pass masterRows(m_ctx.db);
    issueTodaysDocuments();
}

void Run::pass()
{
    m_ctx.op.status("El Demonio Despierta . . .");
    {
        // Nothing is signed with master data older than the pass.
        const Database::Pass masterRows(m_ctx.db);
        // A service that has fallen silent costs the pass two time-outs, and the rest waits for the next pass; and a
        // mail server one wait.
        const auto calls = webServicePass(m_ctx);
        const MailPass mail(m_ctx);
        const DateTime now = m_ctx.clock.now();
        const bool isNewDay = now.date > std::exchange(m_date, now.date);
        const auto lateDaemons = watchDaemons(m_ctx, now, [this] { return isCancelled(); });
        if (isNewDay) {
            m_ctx.op.status("El Demonio está Consultando Cotización del día");
            m_steps.fetchDollarRate();
            m_nightIsDone = false;
        }

        issueRecentDocuments();
        m_steps.readMailbox();
        workWithTheAuthority(SlowCalls::Phase::InTurn);
        m_steps.answerSuppliers();
        m_steps.mailFirms();
        // Their notices are mail too, and wait for nothing else of the pass.
        raiseLateDaemonEvents(m_ctx, lateDaemons);
        // The calls that the authority hung on before may give its server up for the rest of the pass.
        workWithTheAuthority(SlowCalls::Phase::Late);
        commit();
    }

    m_ctx.op.status(restingText);
    if (!isStoppedDuring(60s))
        workTimeWindows();
}

void Run::issueTodaysDocuments()
{
    const Rows documents = m_ctx.db.all("SELECT DocuTip, DocuNro FROM DOCUME"
                                        " WHERE DocuStatDG = ? AND DocuFchEmi = ? AND DocuStatus >= 0"
                                        " ORDER BY DocuTip, DocuNro",
                                        {DgiState::Unsigned, m_date});
    forEach(documents, [this](const Row& document) { m_steps.issueDocument(keyOf(document)); });
}

/// Documents dated after today are offered too: a clock set back keeps them unsigned, and the trail says so.
void Run::issueRecentDocuments()
{
    const Rows documents = m_ctx.db.all("SELECT DocuTip, DocuNro, DocuStatDG, DocuSobre FROM DOCUME"
                                        " WHERE DocuStatDG IN (?, ?) AND DocuFchEmi >= ? AND DocuStatus >= 0"
                                        " ORDER BY DocuFchEmi, DocuTip, DocuNro",
                                        {DgiState::Unsigned, DgiState::Signed, m_date - daysOfIssuing});
    forEach(documents, [this](const Row& document) {
        if (awaitsEnvelope(m_ctx, document)) {
            beat();
            m_steps.issueDocument(keyOf(document));
        } else {
            auditLeftToOthers(m_ctx, document);
        }
    });
}

/// The states are asked for only once the outbox had each envelope answered. A step that a service given up by
/// another step kept from its work in a pass, or that waited for the outbox's answers, goes first in the next, the
/// daily reports first of all, and so after a start too: so no call that the authority always hangs on keeps the
/// night's report, the states or another envelope from it for more than a pass. Each step runs once in a phase; in
/// the late one, only a step that has items that hung before.
void Run::workWithTheAuthority(SlowCalls::Phase phase)
{
    SlowCalls& record = SlowCalls::of(m_ctx);
    record.setPhase(phase);
    const bool isLate = phase == SlowCalls::Phase::Late;
    const SlowKind heldOver = isLate ? SlowKind::HeldOverLateStep : SlowKind::HeldOverStep;
    const QStringList left = record.listOf(heldOver);
    QStringList leftNow;
    std::set<AuthorityStep> done;
    bool outboxAnswered = true;
    const auto leave = [&](AuthorityStep step) {
        leftNow << namesOf(step).word;
        auditOnceADay(m_ctx, erpDaemonUser,
                      QString("Queda para la próxima pasada, antes que lo demás: ") + namesOf(step).text);
    };
    const auto work = [&](AuthorityStep step) {
        if (!done.insert(step).second || (isLate && !hasLateItems(record, namesOf(step).items)))
            return;
        if (step == AuthorityStep::States && !outboxAnswered) {
            leave(step);
            return;
        }
        const WebCallTally before = tally();
        switch (step) {
        case AuthorityStep::Outbox:
            outboxAnswered = m_steps.workOutbox();
            break;
        case AuthorityStep::States:
            followSentDocuments();
            break;
        case AuthorityStep::Reports:
            m_steps.sendDailyReports();
            break;
        }
        const WebCallTally after = tally();
        // A step whose own call hung is what held the others up, and keeps its place.
        if (after.heldUp > before.heldUp && after.timedOut == before.timedOut)
            leave(step);
    };
    for (const AuthorityStep step : {AuthorityStep::Reports, AuthorityStep::States, AuthorityStep::Outbox}) {
        if (left.contains(namesOf(step).word))
            work(step);
    }
    for (const StepNames& each : authoritySteps)
        work(each.step);
    record.keep(heldOver, leftNow);
    record.setPhase(SlowCalls::Phase::All);
}

/// The states of the documents whose questions the authority left without an answer in time are asked last, so that
/// two that it always hangs on keep no other document's state from it.
void Run::followSentDocuments()
{
    const Rows documents = m_ctx.db.all("SELECT DocuTip, DocuNro, DocuFirmaF FROM DOCUME"
                                        " WHERE DocuStatDG = ? AND DocuFchEmi >= ?"
                                        " ORDER BY DocuFchEmi, DocuTip, DocuNro",
                                        {DgiState::Signed, m_date - daysOfStateQueries});
    QStringList items;
    std::map<QString, const Row*> byItem;
    for (const Row& document : documents) {
        const QString item = itemOf(keyOf(document));
        if (byItem.emplace(item, &document).second)
            items << item;
    }
    bool adjustmentsAreAnswered = true;
    workInTurn(
        m_ctx, SlowKind::State, items,
        [&](const QString& item) {
            const Row& document = *byItem.at(item);
            if (document[DOCUME::DocuFirmaF] >= m_date - 1)
                m_steps.queryState(keyOf(document));
            else if (adjustmentsAreAnswered)
                adjustmentsAreAnswered = m_steps.adjustState(keyOf(document));
            else
                return false;
            return true;
        },
        [&](const QString& item) { return "estado de " + keyText(keyOf(*byItem.at(item))); },
        [this] { return tally(); }, [this] { return isCancelled(); });
}

void Run::workTimeWindows()
{
    const auto time = m_ctx.clock.now().toWholeSeconds().sinceMidnight;
    if (time > 2h && time < 3h)
        closeDay();
    else if (time > 3h && time < 4h && !m_nightIsDone)
        runNightlySteps();
    else if (time >= 5h && time < 8h)
        workJobs();
}

void Run::closeDay()
{
    m_ctx.op.status("El Demonio está cerrando el día");
    {
        const auto calls = webServicePass(m_ctx);
        if (m_steps.closeDay(m_date - 1))
            audit("Completado Reporte Diario");
    }
    commitAndRestLong();
}

void Run::runNightlySteps()
{
    const auto calls = webServicePass(m_ctx);
    audit("Procesa Devolución de IVA");
    m_steps.refundVat(m_date - 1);
    audit("Completada Devolución de IVA->Fact Gest.");
    beat();
    m_steps.invoiceFees(m_date - 1);
    audit("Completada Facturación Gestoría (3)-> Dep. Sobres.");
    beat();
    m_steps.purgeEnvelopes();
    audit("Completada Depuración de Sobres -> RepDiarios.");
    beat();
    m_steps.reviewDailyReports();
    m_nightIsDone = true;
    audit("Completada Revisión de Reportes Diarios.");
    beat();
    m_steps.annulPreSales();
    audit("Completada Anulación de Preventas sin Levantar");
    commitAndRestLong();
}

void Run::workJobs()
{
    requeueAbandonedJobs(m_ctx);
    forEach(waitingJobs(m_ctx), [this](const JobKey& job) {
        beat();
        m_steps.advanceJob(job);
        isStoppedDuring(1s);
    });
    // The job window ends in no commit of its own, and leaves no failure to probe for.
    m_mustProbe = false;
}

bool Run::isCancelled()
{
    if (cancelCheck(m_ctx.op) || m_stopRequested())
        m_isEnding = true;
    return m_isEnding;
}

/// Every wait of the loop is a rest in which the operator may stop it: a key ends the wait, and "666" the run.
bool Run::isStoppedDuring(std::chrono::seconds wait)
{
    const auto six = [this](std::chrono::seconds timeout) { return m_ctx.op.waitForKey(timeout) == u'6'; };
    const bool isStopped = (six(wait) && six(1s) && six(1s)) || m_stopRequested();
    m_isEnding = m_isEnding || isStopped;
    return isStopped;
}

void Run::commitAndRestLong()
{
    commit();
    m_ctx.op.status(restingText);
    isStoppedDuring(600s);
}

} // namespace

void PDemZovBvo(Context& ctx, const LoopSteps& steps, const std::function<bool()>& stopRequested)
{
    Run(ctx, steps, stopRequested).untilStopped();
}

} // namespace telvoran
