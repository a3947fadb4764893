/*
 * Compares the time of an idle daemon pass on a company with a million accepted documents and
 * 50,000 filed envelopes against the same pass on a new company. The two are timed in rounds,
 * first with the mailbox step emptied, which gives the reported sides, then with the daemon's full
 * steps, which gives a remark. At the end each site gets one new document, to show that its passes
 * do real work.
 */
#include "bench/benchmarks.h"
#include "bench/site.h"
#include "einvoice/store/efactur_store.h"
#include "einvoice/store/file_names.h"
#include "sandbox/sales.h"

namespace telvoran::bench {

namespace {

constexpr int rounds = 21;
constexpr int oldDocuments = 1'000'000;
constexpr int documentsPerDay = 1'000;
constexpr int filedEnvelopes = 50'000;

/// Accepted documents on each day up to today. They have no log, which would take gigabytes.
void addOldDocuments(Site& site)
{
    Database& db = site.db();
    const DocumentKey first = sandbox::addManySales(db, site.company.today(), 1).front();
    db.execute("UPDATE DOCUME SET DocuStatDG = ?, DocuSobre = 'filed', DocuAdenda = NULL", {DgiState::Accepted});

    // Integer division makes days of 1,000: n = 1 falls 999 days back, n = 999,000 one day, and n
    // from 999,001 on is today, where 999 copies join the first row.
    const QString daysAgo = QString("(%1 - n) / %2").arg(oldDocuments).arg(documentsPerDay);
    // SQLite takes the shift as text such as '-999 days', while PostgreSQL subtracts a whole
    // number from a date.
    const QString day =
        (db.dialect() == Dialect::Sqlite ? QString("date(DocuFchEmi, (-(%1)) || ' days')") : QString("DocuFchEmi - %1"))
            .arg(daysAgo);
    copyRows(db, DOCUME::table, QString("DocuNro = %1").arg(first.number), oldDocuments - 1,
             {{DOCUME::DocuNro, "DocuNro + n"}, {DOCUME::DocuFchEmi, day}, {DOCUME::DocuFirmaF, day}});
    ensure(site.count("DOCUME WHERE DocuFchEmi < ?", {site.company.today()}) == oldDocuments - documentsPerDay,
           "the old documents are spread over the past");
}

/// All in this month's folder. Every fifth was also mailed to a customer, whose answer stays in RECIBIDS.
void addFiledEnvelopes(Site& site)
{
    const EfacturStore store = efacturStore(site.enter());
    const StoreFolder month = store.acceptedIn(site.company.today());
    ensure(month.make(), "the month has its folder");
    const auto put = [](const StoreFolder& folder, const QString& name) {
        ensure(QFile(folder.pathOf(name)).open(QIODevice::WriteOnly), "an old file is made");
    };
    const QString taxId = site.company.taxId();
    for (int number = 0; number < filedEnvelopes; ++number) {
        const QString name = envelopeFileName(taxId, QString::number(number)).toLower();
        put(month, name);
        // 10,000 of the 50,000 names get two more files, which makes 70,000 in all.
        if (number % 5 == 0) {
            put(store.mailed, name);
            put(store.received, replyFileName("1", name));
        }
    }
}

/// Two logins to the mailbox take most of an idle pass, and would hide a slow rest.
LoopSteps withoutMailbox(Context& ctx)
{
    LoopSteps steps = daemonSteps(ctx);
    steps.readMailbox = [] {};
    return steps;
}

/// Shows that the passes that were timed are real ones.
void checkThatPassesWork(Site& site)
{
    // Asked before the sale below is added, as that one does send an envelope.
    ensure(site.world.standIn.received(sandbox::Service::Envelope).empty(), "the passes had nothing to do");
    const DocumentKey key{"FCTIC A", 100};
    site.timePass(daemonSteps(site.enter()), [&] {
        sandbox::addSale(site.db(), site.company.today(), {.key = key, .amount = 100});
        site.db().commit();
    });
    ensure(site.db().find(documentRow(key)).as<DgiState>(DOCUME::DocuStatDG) == DgiState::Accepted,
           "such a pass has a new document accepted");
}

} // namespace

Finding measureHistory(Dialect dialect)
{
    Site old(dialect);
    addOldDocuments(old);
    addFiledEnvelopes(old);
    Site fresh(dialect);

    // Both sites live in one process, so each round enters its own again before its steps are
    // built.
    const auto compare = [&](LoopSteps (*steps)(Context&)) {
        return compareRounds(
            rounds, [&] { return old.timePass(steps(old.enter())); },
            [&] { return fresh.timePass(steps(fresh.enter())); });
    };
    const Sides rest = compare(withoutMailbox);
    // Read here, as the counts are those of the last pass and the next comparison would replace
    // them.
    const QString statements =
        QString("%1 statements a pass, against %2").arg(old.statementsOfPass()).arg(fresh.statementsOfPass());
    const Sides whole = compare(daemonSteps);
    checkThatPassesWork(old);
    checkThatPassesWork(fresh);
    return {rest, {statements, "with the mailbox " + shown(whole)}};
}

} // namespace telvoran::bench
