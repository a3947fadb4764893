/*
 * Works the posting jobs of the COBOL table in small steps, so that a long job does not hold up
 * its caller. `pdemkwy2020` claims a waiting job, takes one step and puts it back as waiting,
 * until a step finds nothing left and marks it done. The first step makes a TASKLIN line for each
 * unposted document; later ones work those lines in order. `TaskUltLin` keeps how many lines there
 * are and `TaskRealiz` how many are worked, which is how the next step knows where to go on.
 */
#include "daemon/job_queue.h"

#include "accounting/sales_posting.h"
#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/issuing.h"
#include "installation/audit.h"
#include "installation/heartbeat.h"
#include "platform/values/text.h"
#include "tables/installation.h"
#include "tables/jobs.h"

namespace telvoran {

namespace {

using namespace std::chrono_literals;

// A job of 450 lines takes five steps: one to make them, then 1 to 201, 202 to 402 and 403 to 450,
// and a last one that finds them all worked.
constexpr int linesPerStep = 201;
constexpr const char* invoicesJob = "ASIE";
constexpr const char* returnsJob = "ASID";

ColumnValues rowOf(const JobKey& job)
{
    return {COBOL::CoboFech(job.date), COBOL::CoboTStamp(job.queued)};
}

ColumnValues rowOf(const JobKey& job, int line)
{
    return {TASKLIN::CoboFech(job.date), TASKLIN::CoboTStamp(job.queued), TASKLIN::TaskLin(line)};
}

std::vector<JobKey> jobsIn(Context& ctx, JobState state, Date latest)
{
    std::vector<JobKey> jobs;
    for (const Row& row : ctx.db.all("SELECT CoboFech, CoboTStamp FROM COBOL WHERE CoboStat = ? AND CoboFech <= ?"
                                     " ORDER BY CoboFech, CoboTStamp",
                                     {state, latest}))
        jobs.push_back({row[COBOL::CoboFech], row[COBOL::CoboTStamp]});
    return jobs;
}

/// The job's row, locked, if it is a posting job in that state.
Row lockPostingJob(Context& ctx, const JobKey& job, JobState state)
{
    // State and type are read under the lock, since both may have changed after the job was
    // listed. The empty row given otherwise counts as false, and the lock stays until the caller
    // commits.
    const Row row = ctx.db.findForUpdate(
        rowOf(job), {COBOL::CoboStat, COBOL::TaskTipo, COBOL::TaskUltLin, COBOL::TaskRealiz, COBOL::CoboTSProc});
    const bool isPosting = row[COBOL::TaskTipo] == invoicesJob || row[COBOL::TaskTipo] == returnsJob;
    return isPosting && row.as<JobState>(COBOL::CoboStat) == state ? row : Row();
}

/// Committed before any work, so that a second runner leaves the job alone.
bool claim(Context& ctx, const JobKey& job)
{
    const bool claimed =
        lockPostingJob(ctx, job, JobState::Waiting) && ctx.db.update({COBOL::CoboStat(JobState::Running)}, rowOf(job));
    // Needed when the claim fails too, to release the lock on the row.
    ctx.db.commit();
    return claimed;
}

bool hasLinesWorkedSince(Context& ctx, const JobKey& job, const DateTime& since)
{
    return static_cast<bool>(ctx.db.first("SELECT TaskLin FROM TASKLIN WHERE CoboFech = ? AND CoboTStamp = ?"
                                          " AND (TaskLTSIni >= ? OR TaskLTSFin >= ?)",
                                          {job.date, job.queued, since, since}));
}

Rows unpostedDocuments(Context& ctx, const Row& job)
{
    const bool takesInvoices = job[COBOL::TaskTipo] == invoicesJob;
    // The bounds compare as text: a type such as "FCDOT" lies between "FC" and "FD". The upper
    // bound itself is included, but `pdemucfe_1` passes over a plain "FD".
    return ctx.db.all("SELECT DocuTip, DocuNro FROM DOCUME"
                      " WHERE DocuFchEmi = ? AND DocuTip >= ? AND DocuTip <= ? AND DocuNAsie = 0"
                      " ORDER BY DocuTip, DocuNro",
                      {job[COBOL::TaskVFEmi], DOCUME::DocuTip(takesInvoices ? "FC" : "DC"),
                       DOCUME::DocuTip(takesInvoices ? "FD" : "DD")});
}

/// Gives the number of lines.
int makeLines(Context& ctx, const JobKey& job, const Rows& documents)
{
    int count = 0;
    for (const Row& document : documents) {
        ColumnValues line = rowOf(job, ++count);
        line.insert(line.end(), {TASKLIN::TaskLTip(document[DOCUME::DocuTip]),
                                 TASKLIN::TaskLNro(document[DOCUME::DocuNro]), TASKLIN::TaskLTSIni(ctx.clock.now())});
        ctx.db.insert(TASKLIN::table, line);
        // Checked after the insert, so a cancel still counts the line just made. The job then has
        // only the lines made so far.
        if (cancelCheck(ctx.op))
            break;
    }
    return count;
}

void workLine(Context& ctx, const JobKey& job, int number)
{
    const Row line =
        ctx.db.findForUpdate(rowOf(job, number), {TASKLIN::TaskLTip, TASKLIN::TaskLNro, TASKLIN::TaskLTSFin});
    if (!line)
        return;
    pdemucfe_1(ctx, {line[TASKLIN::TaskLTip], line[TASKLIN::TaskLNro]});
    // Taken before `pdaemts`, so that its time does not count as work on the line.
    const DateTime finished = ctx.clock.now();
    pdaemts(ctx, erpDaemonUser);
    ctx.db.update({TASKLIN::TaskLTSFin(finished)}, rowOf(job, number));
}

struct Progress {
    JobState state;
    int linesWorked;
};

Progress takeStep(Context& ctx, const JobKey& job, int lines, int linesWorked)
{
    // `pdemfactgfi` commits and so ends the lock on the job; the state `Running`, committed by
    // `claim`, still keeps other runners away. If it finds no documents the count stays 0, and the
    // next step looks again.
    if (lines == 0) {
        pdemfactgfi(ctx, job);
        return {JobState::Waiting, linesWorked};
    }
    if (linesWorked >= lines)
        return {JobState::Done, linesWorked};

    const int last = std::min(linesWorked + linesPerStep, lines);
    for (int number = linesWorked + 1; number <= last; ++number)
        workLine(ctx, job, number);
    // Stays waiting even when `last` is the final line; the step after it gives `Done`.
    return {JobState::Waiting, last};
}

bool issueThroughProvider(Context& ctx, const DocumentKey& key)
{
    const Decimal error = pzovenviacfe2(ctx, key);
    if (!error.isZero())
        paudit(ctx, posDaemonUser, "UCFE Error: " + padLeft(error.toString(), 3) + " " + keyText(key));
    return error.isZero();
}

} // namespace

std::vector<JobKey> waitingJobs(Context& ctx)
{
    // Today's jobs are included; one dated tomorrow waits for its day.
    return jobsIn(ctx, JobState::Waiting, ctx.clock.today());
}

void requeueAbandonedJobs(Context& ctx)
{
    const DateTime midnight{ctx.clock.today()};
    for (const JobKey& job : jobsIn(ctx, JobState::Running, midnight.date - 1)) {
        const Row row = lockPostingJob(ctx, job, JobState::Running);
        // A job from before today may still be at work past midnight. It is requeued only if its
        // last step ended before midnight and no line was started or finished since: a line
        // finished at 00:10 leaves it running. The requeued job goes on after `TaskRealiz`, so
        // lines of an unfinished step come round again, and `pdemucfe_1` passes over documents
        // whose `DocuNAsie` is no longer 0.
        if (row && row[COBOL::CoboTSProc] < midnight && !hasLinesWorkedSince(ctx, job, midnight))
            ctx.db.update({COBOL::CoboStat(JobState::Waiting)}, rowOf(job));
        ctx.db.commit();
    }
}

void pdemkwy2020(Context& ctx, const JobKey& job)
{
    if (!claim(ctx, job))
        return;
    // The commit in `claim` released the row, so it is locked and read afresh, now as `Running`.
    if (const Row row = lockPostingJob(ctx, job, JobState::Running)) {
        const Progress progress = takeStep(ctx, job, row[COBOL::TaskUltLin], row[COBOL::TaskRealiz]);
        // Noted before the pause, so that `CoboTSProc` tells when the work ended.
        const DateTime finished = ctx.clock.now();
        ctx.op.waitForKey(2s);
        ctx.db.update(
            {COBOL::CoboStat(progress.state), COBOL::TaskRealiz(progress.linesWorked), COBOL::CoboTSProc(finished)},
            rowOf(job));
    }
    ctx.db.commit();
}

void pdemfactgfi(Context& ctx, const JobKey& job)
{
    const Row row = ctx.db.findForUpdate(rowOf(job), {COBOL::TaskUltLin, COBOL::TaskTipo, COBOL::TaskVFEmi});
    // A job that already has lines is left alone, so a second call does not number them again from
    // 1.
    if (row && row[COBOL::TaskUltLin] <= 0) {
        ctx.db.update({COBOL::TaskUltLin(makeLines(ctx, job, unpostedDocuments(ctx, row)))}, rowOf(job));
        cancelCheck(ctx.op);
    }
    ctx.db.commit();
}

void pdemucfe_1(Context& ctx, const DocumentKey& key)
{
    const Row document = ctx.db.find(documentRow(key), {DOCUME::DocuNAsie});
    if (!document)
        return;
    if (document[DOCUME::DocuNAsie] == 0 && (beginsWith(key.type, "FC") || beginsWith(key.type, "DC"))) {
        ctx.op.status("Procesando Comprobante " + keyText(key));
        const bool isProviders = beginsWith(key.type, "FCDOT") || beginsWith(key.type, "DCDOT");
        // A document of the provider's types is posted only once it has been issued without error;
        // the others are posted directly.
        if (!isProviders || issueThroughProvider(ctx, key))
            pasiven2(ctx, key);
    }
    // The line is done whatever the answer, and the job goes on.
    cancelCheck(ctx.op);
}

} // namespace telvoran
