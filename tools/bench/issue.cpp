#include "bench/benchmarks.h"
#include "bench/site.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/store/file_names.h"
#include "platform/os/files.h"
#include "sandbox/judge.h"
#include "schema/schema.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace telvoran::bench {

namespace {

constexpr int rounds = 11;
constexpr int documentsPerRound = 100;

/// The heartbeat; the signed envelope, before it goes anywhere; and the mark that its file is written.
constexpr int commitsPerDocument = 3;
/// A table of the documents' own width, whose rows the floor gives their envelopes.
constexpr const char* floorTable = "FLOORDOC";
/// Every fifth document has a second file, its customer's copy.
constexpr int documentsPerCopy = 5;
constexpr int filesPerRound = documentsPerRound + documentsPerRound / documentsPerCopy;

/// The daemon's steps, but for those that take an envelope further.
LoopSteps issuingAlone(Context& ctx)
{
    LoopSteps steps = daemonSteps(ctx);
    steps.readMailbox = steps.sendDailyReports = steps.answerSuppliers = steps.mailFirms = [] {};
    steps.workOutbox = [] { return false; };
    steps.queryState = [](const DocumentKey&) {};
    steps.adjustState = [](const DocumentKey&) { return true; };
    return steps;
}

/// The processor time of this process so far, in the kernel too; a database server's is not in it.
Seconds processorTime()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto of = [](const timeval& time) { return Seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec); };
    return of(usage.ru_utime) + of(usage.ru_stime);
}

/// Where the server's log stands, in bytes; nothing on SQLite, which has no such log of its own.
std::optional<qint64> logPosition(Database& db)
{
    if (db.dialect() != Dialect::PostgreSql)
        return std::nullopt;
    return db.first("SELECT pg_wal_lsn_diff(pg_current_wal_lsn(), '0/0')").number().toInteger();
}

/// The log that a round wrote a document, in kB.
class LogWritten {
public:
    void begin(Database& db) { m_start = logPosition(db); }
    void end(Database& db)
    {
        if (m_start)
            m_rounds.push_back(static_cast<double>(*logPosition(db) - *m_start) / 1024 / documentsPerRound);
    }
    /// The median; nothing where there is no log.
    [[nodiscard]] std::optional<double> perDocument() const
    {
        return m_rounds.empty() ? std::nullopt : std::optional(median(m_rounds));
    }

private:
    std::optional<qint64> m_start;
    std::vector<double> m_rounds;
};

/// By the system's calls alone, so that any waste in our own file layer counts against us.
void writeDurably(int number, const QByteArray& bytes)
{
    constexpr const char* temporary = "floor/unfinished";
    const QByteArray name = "floor/" + QByteArray::number(number);
    const int file = open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0644);
    const int directory = open("floor", O_RDONLY);
    const bool written = write(file, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size()
                         && fsync(file) == 0 && rename(temporary, name.constData()) == 0 && fsync(directory) == 0;
    close(file);
    close(directory);
    ensure(written, "the floor's file is written");
}

class Issuing {
public:
    explicit Issuing(Dialect dialect) : m_site(dialect)
    {
        m_site.company.folder().mkdir("floor");
        m_site.db().execute("CREATE TABLE COUNTER (Commits INT)");
        m_site.db().execute("INSERT INTO COUNTER VALUES (0)");
        m_site.db().execute(tableStatement({floorTable, DOCUME::table.columns}, m_site.db().dialect()));
        m_site.db().commit();
    }

    Seconds pass()
    {
        Seconds processorBefore{};
        const Seconds time = m_site.timePass(issuingAlone(m_site.enter()), [&] {
            m_site.addSales(documentsPerRound);
            m_passLog.begin(m_site.db());
            processorBefore = processorTime();
        });
        m_passProcessor.push_back((processorTime() - processorBefore) / documentsPerRound);
        m_passLog.end(m_site.db());
        m_statements = m_site.statementsOfPass();
        checkAndClear();
        return time / documentsPerRound;
    }

    /// Of the last pass, the loop's own included.
    [[nodiscard]] double statementsPerDocument() const { return static_cast<double>(m_statements) / documentsPerRound; }
    /// The medians of the processor time a document of the passes, and of the floors.
    [[nodiscard]] Sides processorTimes() const { return {median(m_passProcessor), median(m_floorProcessor)}; }
    /// The medians of the server's log that a document wrote in the passes, the floors and the floors of small
    /// rows, in kB; nothing on SQLite.
    [[nodiscard]] std::optional<std::array<double, 3>> logPerDocument() const
    {
        if (!m_passLog.perDocument())
            return std::nullopt;
        return std::array{*m_passLog.perDocument(), *m_floorLog.perDocument(), *m_smallRowsLog.perDocument()};
    }

    /// Any implementation signs each document, stores its envelope in its row and commits that, commits a small row
    /// once before and once after, and writes its files; and in this order, as a document's file may be written only
    /// once its envelope is committed, and the commit after says that the file is written.
    Seconds floor()
    {
        const std::vector<DocumentKey> rows = prepareFloorRows();
        Context& ctx = m_site.enter();
        const QString store = QString("UPDATE %1 SET DocuXML = ? WHERE DocuTip = ? AND DocuNro = ?").arg(floorTable);
        m_floorLog.begin(ctx.db);
        const Seconds processorBefore = processorTime();
        const Stopwatch watch;
        const auto commitSmallRow = [&] {
            ensure(ctx.db.executeAndCommit("UPDATE COUNTER SET Commits = Commits + 1").rowsAffected == 1,
                   "the floor commits a small row");
        };
        for (std::size_t document = 0; document < rows.size(); ++document) {
            commitSmallRow();
            ensure(ctx.certificate->privatekey.sign("digest").size() == 2048 / 8, "the floor signs by RSA-2048");
            const QString& envelope = m_envelopes.at(document);
            const Outcome stored =
                ctx.db.executeAndCommit(store, {DOCUME::DocuXML(envelope), DOCUME::DocuTip(rows[document].type),
                                                DOCUME::DocuNro(rows[document].number)});
            ensure(stored.rowsAffected == 1, "the floor stores each envelope in its row");
            const QByteArray file = envelope.toUtf8();
            writeDurably(++m_floorFiles, file);
            if (document % documentsPerCopy == 0)
                writeDurably(++m_floorFiles, file);
            commitSmallRow();
        }
        const Seconds time = watch.elapsed() / documentsPerRound;
        m_floorProcessor.push_back((processorTime() - processorBefore) / documentsPerRound);
        m_floorLog.end(ctx.db);
        return time;
    }

    /// The floor before: a small row committed for each of the commits, where a document stores its envelope in a
    /// wide row.
    Seconds smallRowsFloor()
    {
        Context& ctx = m_site.enter();
        m_smallRowsLog.begin(ctx.db);
        const Stopwatch watch;
        for (int document = 0; document < documentsPerRound; ++document) {
            ensure(ctx.certificate->privatekey.sign("digest").size() == 2048 / 8, "the floor signs by RSA-2048");
            for (int commit = 0; commit < commitsPerDocument; ++commit) {
                ctx.db.execute("UPDATE COUNTER SET Commits = Commits + 1");
                ctx.db.commit();
            }
        }
        for (int file = 0; file < filesPerRound; ++file)
            writeDurably(++m_floorFiles, m_envelopes.front().toUtf8());
        const Seconds time = watch.elapsed() / documentsPerRound;
        m_smallRowsLog.end(ctx.db);
        return time;
    }

private:
    /// Copies of the documents of the last pass, each as it stood before it was signed.
    std::vector<DocumentKey> prepareFloorRows()
    {
        Database& db = m_site.db();
        QStringList columns;
        QStringList values;
        for (const ColumnInfo& column : DOCUME::table.columns) {
            columns << column.name;
            values << (column == DOCUME::DocuXML ? QString("''") : QString("d.") + column.name);
        }
        db.execute(QString("INSERT INTO %1 (%2) SELECT %3 FROM DOCUME d WHERE d.DocuStatDG = ?"
                           " AND NOT EXISTS (SELECT 1 FROM %1 f WHERE f.DocuTip = d.DocuTip AND f.DocuNro = d.DocuNro)")
                       .arg(floorTable, columns.join(", "), values.join(", ")),
                   {DgiState::Accepted});
        db.commit();
        std::vector<DocumentKey> rows;
        for (const Row& row : db.all(QString("SELECT DocuTip, DocuNro FROM %1 WHERE DocuXML = ''").arg(floorTable)))
            rows.push_back({row[DOCUME::DocuTip], static_cast<int>(row.number(1).toInteger())});
        ensure(std::ssize(rows) == documentsPerRound && m_envelopes.size() == rows.size(),
               "the floor has a row for each document of the pass");
        return rows;
    }

    /// Leaves the company as the rest of the pass would: no file waiting, and every document accepted.
    void checkAndClear()
    {
        const auto files = listFiles("EFACTUR");
        ensure(files.size() == filesPerRound, "each document has its files");
        m_envelopes.clear();
        for (const FileEntry& file : files) {
            const QString text = QString::fromUtf8(readFile("EFACTUR/" + file.name).value());
            ensure(sandbox::signedDocumentFault(text).isEmpty(), file.name + " verifies");
            if (kindOfWaitingFile(file.name) == FileKind::Envelope)
                m_envelopes.push_back(text);
            // Not removed: a file system is slow to make files where it has just deleted some.
            QFile::rename("EFACTUR/" + file.name, "EFACTUR/ACEPTADS/" + file.name);
        }
        const Outcome filed =
            m_site.db().execute("UPDATE DOCUME SET DocuStatDG = ? WHERE DocuStatDG = ? AND DocuSobre <> ''",
                                {DgiState::Accepted, DgiState::Signed});
        m_site.db().commit();
        ensure(filed.rowsAffected == documentsPerRound, "each document is marked as filed");
        ensure(std::ssize(m_envelopes) == documentsPerRound, "each document has its envelope");
    }

    Site m_site;
    /// Of the last pass, without the customers' copies.
    std::vector<QString> m_envelopes;
    int m_floorFiles = 0;
    qint64 m_statements = 0;
    std::vector<Seconds> m_passProcessor;
    std::vector<Seconds> m_floorProcessor;
    LogWritten m_passLog;
    LogWritten m_floorLog;
    LogWritten m_smallRowsLog;
};

} // namespace

Finding measureIssue(Dialect dialect)
{
    Issuing issuing(dialect);
    const std::vector<Seconds> medians =
        compareRounds(rounds, {[&] { return issuing.pass(); }, [&] { return issuing.floor(); },
                               [&] { return issuing.smallRowsFloor(); }});
    const Sides sides{medians[0], medians[1]};
    const auto milliseconds = [](Seconds time) { return std::chrono::duration<double, std::milli>(time).count(); };
    QStringList log;
    if (const auto written = issuing.logPerDocument())
        log << QString::asprintf("%.1f kB of the server's log a document, against %.1f kB of the floor"
                                 " and %.1f kB of the floor of small rows",
                                 (*written)[0], (*written)[1], (*written)[2]);
    return {sides,
            QStringList{
                shownAsRate(sides.subject) + " signed and filed",
                // A slow disk lengthens the floor, and hides in the ratio what the program adds to it.
                QString::asprintf("%.2f ms a document of the program's own beyond the floor",
                                  milliseconds(sides.subject - sides.baseline)),
                QString::asprintf("%.2f ms the floor of small rows alone, %.2f times that", milliseconds(medians[2]),
                                  sides.subject / medians[2]),
                // Where the disk is not what the program adds, its own work is.
                QString::asprintf("%.2f ms of this process's processor time a document, against %.2f ms of the floor",
                                  milliseconds(issuing.processorTimes().subject),
                                  milliseconds(issuing.processorTimes().baseline)),
                QString::number(issuing.statementsPerDocument(), 'f', 1) + " statements a document, commits included"}
                + log};
}

} // namespace telvoran::bench
