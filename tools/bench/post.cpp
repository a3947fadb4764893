#include "bench/benchmarks.h"
#include "bench/site.h"
#include "sandbox/inspection.h"
#include "sandbox/sales.h"

#include <sstream>

namespace telvoran::bench {

namespace {

constexpr int documentsOfTheDay = 10'000;
/// A step of the job posts some 200 documents, so these are the day's first thousand and its last.
constexpr int stepsCompared = 5;
constexpr int documentsCompared = 1'000;

/// A company whose long day is being posted by a job.
class Books {
public:
    explicit Books(Dialect dialect) : m_site(dialect)
    {
        m_site.addSales(documentsOfTheDay);
        // The job of a day is due the day after.
        const Date yesterday = m_site.company.today() - 1;
        m_site.db().execute("UPDATE DOCUME SET DocuFchEmi = ?", {yesterday});
        sandbox::queuePostingJobs(m_site.db(), yesterday);
        m_job = waitingJobs(m_site.enter()).at(0);
        pdemkwy2020(m_site.enter(), m_job); // makes its lines
    }

    [[nodiscard]] int left() const { return documentsOfTheDay - m_posted; }

    Seconds step()
    {
        const Stopwatch watch;
        pdemkwy2020(m_site.enter(), m_job);
        const Seconds time = watch.elapsed();
        const int before = std::exchange(m_posted, m_site.count("DOCUME WHERE DocuNAsie > 0"));
        ensure(m_posted > before, "a step of the job posts documents");
        return time / (m_posted - before);
    }

    void check()
    {
        std::ostringstream unread;
        const QStringList faults = sandbox::inspectEntries(m_site.company, unread);
        ensure(faults.isEmpty(), "the entries are sound. " + faults.join(", "));
    }

private:
    Site m_site;
    JobKey m_job;
    int m_posted = 0;
};

} // namespace

Finding measurePost(Dialect dialect)
{
    Books ending(dialect);
    while (ending.left() > documentsCompared)
        ending.step();
    Books starting(dialect);

    const Sides sides = compareRounds(
        stepsCompared, [&] { return ending.step(); }, [&] { return starting.step(); });
    ensure(ending.left() == 0, "the whole day is posted");
    ending.check();
    starting.check();
    return {sides, {shownAsRate(sides.subject) + " posted"}};
}

} // namespace telvoran::bench
