#include "bench/benchmarks.h"
#include "bench/site.h"
#include "einvoice/signing/certificate.h"
#include "platform/os/files.h"
#include "sandbox/judge.h"

#include <fcntl.h>
#include <unistd.h>

namespace telvoran::bench {

namespace {

constexpr int rounds = 11;
constexpr int documentsPerRound = 100;

/// The heartbeat; the signed envelope, before it goes anywhere; and the mark that its file is written.
constexpr int commitsPerDocument = 3;
/// Every fifth document has a second file, its customer's copy.
constexpr int filesPerRound = documentsPerRound + documentsPerRound / 5;

/// The daemon's steps, but for those that take an envelope further.
LoopSteps issuingAlone(Context& ctx)
{
    LoopSteps steps = daemonSteps(ctx);
    steps.readMailbox = steps.sendDailyReports = steps.answerSuppliers = steps.mailFirms = [] {};
    steps.workOutbox = [] { return false; };
    return steps;
}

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
        m_site.db().commit();
    }

    Seconds pass()
    {
        const Seconds time = m_site.timePass(issuingAlone(m_site.enter()), [&] { m_site.addSales(documentsPerRound); });
        m_statements = m_site.statementsOfPass();
        checkAndClear();
        return time / documentsPerRound;
    }

    /// Of the last pass, the loop's own included.
    [[nodiscard]] double statementsPerDocument() const { return static_cast<double>(m_statements) / documentsPerRound; }

    Seconds floor()
    {
        Context& ctx = m_site.enter();
        const Stopwatch watch;
        for (int document = 0; document < documentsPerRound; ++document) {
            ensure(ctx.certificate->privatekey.sign("digest").size() == 2048 / 8, "the floor signs by RSA-2048");
            for (int commit = 0; commit < commitsPerDocument; ++commit) {
                ctx.db.execute("UPDATE COUNTER SET Commits = Commits + 1");
                ctx.db.commit();
            }
        }
        for (int file = 0; file < filesPerRound; ++file)
            writeDurably(++m_floorFiles, m_envelope);
        return watch.elapsed() / documentsPerRound;
    }

private:
    /// Leaves the company as the rest of the pass would: no file waiting, and every document accepted.
    void checkAndClear()
    {
        const auto files = listFiles("EFACTUR");
        ensure(files.size() == filesPerRound, "each document has its files");
        for (const FileEntry& file : files) {
            m_envelope = readFile("EFACTUR/" + file.name).value();
            ensure(sandbox::signedDocumentFault(QString::fromUtf8(m_envelope)).isEmpty(), file.name + " verifies");
            // Not removed: a file system is slow to make files where it has just deleted some.
            QFile::rename("EFACTUR/" + file.name, "EFACTUR/ACEPTADS/" + file.name);
        }
        const Outcome filed =
            m_site.db().execute("UPDATE DOCUME SET DocuStatDG = ? WHERE DocuStatDG = ? AND DocuSobre <> ''",
                                {DgiState::Accepted, DgiState::Signed});
        m_site.db().commit();
        ensure(filed.rowsAffected == documentsPerRound, "each document is marked as filed");
    }

    Site m_site;
    QByteArray m_envelope;
    int m_floorFiles = 0;
    qint64 m_statements = 0;
};

} // namespace

Finding measureIssue(Dialect dialect)
{
    Issuing issuing(dialect);
    const Sides sides = compareRounds(
        rounds, [&] { return issuing.pass(); }, [&] { return issuing.floor(); });
    return {sides,
            {shownAsRate(sides.subject) + " signed and filed",
             // A slow disk lengthens the floor, and hides in the ratio what the program adds to it.
             QString::asprintf("%.2f ms a document of the program's own beyond the floor",
                               std::chrono::duration<double, std::milli>(sides.subject - sides.baseline).count()),
             QString::number(issuing.statementsPerDocument(), 'f', 1) + " statements a document, commits included"}};
}

} // namespace telvoran::bench
