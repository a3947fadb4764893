/*
 * Drives pdemkwy2020, which does one part of a queued job at each call: it fills TASKLIN with the
 * day's documents, then posts them a batch of lines at a time, and at last closes the job. Each
 * test runs on SQLite and on PostgreSQL. Most queue a single COBOL row, call step() as often as
 * they need and compare the state and the two line counts. The last one covers the return of
 * abandoned jobs to the queue.
 */
#include "daemon/job_queue.h"

#include "platform/values/text.h"
#include "support/fixture.h"
#include "tables/entries.h"
#include "tables/jobs.h"

namespace telvoran {
namespace {

using namespace std::chrono_literals;

class JobQueue : public ErpTest, public testing::WithParamInterface<Dialect> {
protected:
    // GetParam is static, so it can be called here before the base that offers it is constructed.
    JobQueue() : ErpTest(GetParam()) {}

    void queue(const QString& kind, ColumnValues more = {})
    {
        // step() reads COBOL without a condition, so there must be one job at a time.
        db.execute("DELETE FROM COBOL");
        db.execute("DELETE FROM TASKLIN");
        more.insert(more.end(), {COBOL::CoboFech(job.date), COBOL::CoboTStamp(job.queued), COBOL::TaskTipo(kind),
                                 COBOL::TaskVFEmi(issued)});
        add(more);
    }

    void addDocument(const QString& type, int number, ColumnValues more = {})
    {
        more.insert(more.end(), {DOCUME::DocuTip(type), DOCUME::DocuNro(number), DOCUME::DocuFchEmi(issued),
                                 DOCUME::DocuMoneda(1)});
        add(more);
    }

    /// Takes a step, and gives the job as another program then sees it: "state worked/lines".
    QString step()
    {
        pdemkwy2020(ctx, job);
        const Row row = other().first("SELECT CoboStat, TaskRealiz, TaskUltLin FROM COBOL");
        return QString("%1 %2/%3").arg(row[COBOL::CoboStat]).arg(row[COBOL::TaskRealiz]).arg(row[COBOL::TaskUltLin]);
    }

    QString lines()
    {
        QStringList texts;
        for (const Row& line : db.all("SELECT TaskLTip, TaskLNro FROM TASKLIN ORDER BY TaskLin"))
            texts << trimRight(line[TASKLIN::TaskLTip]) + u' ' + QString::number(line[TASKLIN::TaskLNro]);
        return texts.join(", ");
    }

    // Declared before job, which is built from it. The day of the documents and the date of the
    // job differ, so a query that mixed them up would find nothing.
    const Date issued = clock.today() - 2;
    const JobKey job{clock.today() - 1, {issued, 21h}};
};

INSTANTIATE_TEST_SUITE_P(On, JobQueue, testing::Values(Dialect::Sqlite, Dialect::PostgreSql),
                         [](const auto& info) { return info.param == Dialect::Sqlite ? "Sqlite" : "PostgreSql"; });

TEST_P(JobQueue, AFillTakesTheUnpostedDocumentsOfItsDayAndKind)
{
    queue("ASIE");
    // A day without documents does not close the job: the next step fills it.
    EXPECT_EQ(step(), "0 0/0");

    for (const char* type : {"FCTIC A", "FC", "FD", "FDX", "FB", "DCTIC A", "DD", "DDX", "NCTIC A"})
        addDocument(type, 10);
    addDocument("FCTIC A", 9, {DOCUME::DocuStatus(-1)});
    addDocument("FCTIC A", 8, {DOCUME::DocuNAsie(3)});
    add({DOCUME::DocuTip("FCTIC A"), DOCUME::DocuNro(7), DOCUME::DocuFchEmi(issued + 1)});
    // Document 9 is taken despite its status of -1. Document 8 already has a posting number, and 7
    // is dated a day later.
    EXPECT_EQ(step(), "0 0/4");
    EXPECT_EQ(lines(), "FC 10, FCTIC A 9, FCTIC A 10, FD 10");

    queue("ASID");
    step();
    EXPECT_EQ(lines(), "DCTIC A 10, DD 10");

    queue("ASIE");
    op.keys = QString("x") + escapeKey;
    op.answers = {Answer::Yes};
    // The x changes nothing, and the confirmed escape ends the fill with two of the four lines.
    EXPECT_EQ(step(), "0 0/2");
}

TEST_P(JobQueue, AJobIsFilledWorked201LinesAtATimeAndClosed)
{
    add({NUMAST::Num_asto(0)});
    for (int number = 1; number <= 203; ++number)
        addDocument("FCTIC A", number);
    queue("ASIE");
    EXPECT_EQ(step(), "0 0/203");
    db.remove({TASKLIN::TaskLin(7)});

    EXPECT_EQ(step(), "0 201/203");
    EXPECT_EQ(count("DOCUME WHERE DocuNAsie > 0"), 200);
    EXPECT_EQ(step(), "0 203/203");
    EXPECT_EQ(count("TASKLIN WHERE TaskLTSFin >= ?", {DateTime{clock.today()}}), 202);
    const DateTime closing = clock.now().toWholeSeconds();
    EXPECT_EQ(step(), "2 203/203");
    EXPECT_EQ(step(), "2 203/203");
    EXPECT_TRUE(db.exists({COBOL::CoboTSProc(closing)}));
}

TEST_P(JobQueue, OtherKindsAndRunningJobsAreLeftAlone)
{
    addDocument("DCTIC A", 1);
    queue("ETIQ");
    EXPECT_EQ(step(), "0 0/0");
    queue("ASID", {COBOL::CoboStat(JobState::Running)});
    // The document would fit an ASID job, but one that is already Running is not touched.
    EXPECT_EQ(step(), "1 0/0");
}

TEST_P(JobQueue, AProvidersDocumentThatCannotBeIssuedIsAuditedAndNotPosted)
{
    add({NUMAST::Num_asto(0)});
    add({VDTIPO::VDTiTip("FCDOT"), VDTIPO::VDocuDGI(111)});
    addDocument("FCDOT A", 77);
    addDocument("FCTIC A", 78);
    addDocument("FD", 79);
    queue("ASIE");
    step();
    // All three lines count as worked although only 78 is posted, so a document that fails does
    // not hold up the job.
    EXPECT_EQ(step(), "0 3/3");
    // 8: the installation has no certificate.
    EXPECT_EQ(auditTrail().value(0), "UCFE Error:   8 FCDOT A      77");
    EXPECT_EQ(count("DOCUME WHERE DocuNAsie > 0"), 1);
    EXPECT_EQ(count("DOCUME WHERE DocuNAsie > 0 AND DocuNro = 78"), 1);
}

TEST_P(JobQueue, OnlyAPostingJobThatNobodyTouchedTodayIsRequeued)
{
    const DateTime midnight{clock.today()};
    // The last second of yesterday. A running job goes back only if both its last step and its
    // last line are from before today; a missing time counts as before, and midnight itself is
    // already today.
    const DateTime yesterday = midnight + -1s;
    const struct {
        const char* kind;
        DateTime lastStep;
        DateTime lastLine;
        int waiting;
    } cases[] = {{"ASIE", yesterday, yesterday, 1},
                 {"ASID", {}, {}, 1},
                 {"ASIE", midnight, yesterday, 0},
                 {"ASIE", yesterday, midnight, 0},
                 {"ETIQ", {}, {}, 0}};
    for (const auto& [kind, lastStep, lastLine, waiting] : cases) {
        queue(kind, {COBOL::CoboStat(JobState::Running), COBOL::CoboTSProc(lastStep)});
        add({TASKLIN::CoboFech(job.date), TASKLIN::CoboTStamp(job.queued), TASKLIN::TaskLTSFin(lastLine)});
        requeueAbandonedJobs(ctx);
        EXPECT_EQ(std::ssize(waitingJobs(ctx)), waiting) << kind << ' ' << lastStep << ' ' << lastLine;
    }
}

} // namespace
} // namespace telvoran
