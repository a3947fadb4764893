/*
 * Builds CFE records at 10,000 CFEs a day and measures what they cost to read and how large they
 * grow. A signer hands its record one whole day at a time, from the first day up to yesterday, and
 * follows the file's size. The start is judged by the time for each CFE held whole, a year's
 * record against a single day's. The bound is judged by the largest size seen over ten years
 * against the size that the record allows, with bytes standing where other benchmarks have
 * seconds.
 */
#include "bench/benchmarks.h"
#include "bench/site.h"
#include "einvoice/store/cfe_record.h"
#include "platform/os/files.h"

#include <QCryptographicHash>
#include <QDir>

#include <malloc.h>

namespace telvoran::bench {

namespace {

constexpr int cfesADay = 10'000;
constexpr int daysOfAYear = 365;
constexpr int daysOfTenYears = 3'650;
constexpr int rounds = 3;
/// A series holds numbers of seven digits: a new one begins before they run out.
constexpr int daysOfASeries = 900;

/// A company that signs so many CFEs a day, every one filed and accepted, and its daily report accepted, each day
/// taken into its record at once as the program would have noted it.
class Signer {
public:
    // The context is built from the clock, operator, host and settings, so these have to be
    // declared before it. The record is read in the body because it needs the finished context.
    Signer(Database& db, const QString& path) : m_ctx{db, m_clock, m_op, m_host, m_settings}
    {
        m_record = CfeRecord::read(m_ctx, path, "219004560012");
    }

    void signADay(Date day)
    {
        m_clock.time = DateTime{day, std::chrono::hours(23)};
        // Counted from the day given to startOn, which must therefore be called before the first
        // signing.
        const int serial = day - m_first;
        const QString series(QChar(u'A' + serial / daysOfASeries));
        // At 10,000 a day a series ends at number 9,000,000, within seven digits. Days 0 to 899
        // fall in series A and day 900 opens B at number 1 again; ten years reach series E.
        if (serial % daysOfASeries == 0)
            m_next = 1;
        std::vector<SignedCfe> signings;
        signings.reserve(cfesADay);
        SignedReport report{.date = day,
                            .sequence = 1,
                            .file = "Rep_219004560012_" + day.toCompact() + "_1.xml",
                            .signedAt = {day + 1, std::chrono::hours(2)},
                            .state = ReportFate::Accepted};
        // Both types draw on one run of numbers, and every fifth CFE is a 111. Number 1 of a
        // series is thus a 111 and number 2 a 101, which measureStart relies on when it asks for
        // the oldest 101.
        for (int each = 0; each < cfesADay; ++each, ++m_next) {
            const int type = each % 5 == 0 ? 111 : 101;
            // Type 101 with number 2 gives 1,010,000,002. A new series repeats these envelope
            // numbers, and it is the day in the reference that keeps the references apart.
            const qint64 envelope = qint64(type) * 10'000'000 + m_next;
            const QString reference = day.toCompact() + u'_' + QString::number(envelope);
            // The serial times 10,000 plus the place in the day is different for each CFE of a
            // record, so no digest is made from the same number twice.
            const QByteArray digest = QCryptographicHash::hash(QByteArray::number(qint64(serial) * cfesADay + each),
                                                               QCryptographicHash::Sha1);
            signings.push_back({.cfe = {type, series, m_next},
                                .authorisation = 90'123'456'789,
                                .issued = day,
                                .stamp = day.toIso() + "T10:11:12-03:00",
                                .signedOn = day,
                                .document = {type == 111 ? "FC " + series : "TK " + series, m_next},
                                .digest = QString::fromLatin1(digest.toBase64()),
                                .envelopeNumber = envelope,
                                .envelopeReference = reference,
                                .envelopeFile = "Sob_219004560012_" + reference + ".xml",
                                .state = DgiState::Accepted});
            report.counts.push_back(signings.back().cfe);
        }
        ensure(m_record->noteBuilt(signings, {report}, m_clock.time), "the record takes the day in");
        // Taken after each day, since the size at the end need not be the largest.
        m_largest = std::max(m_largest, m_record->fileSize());
    }

    /// The largest that the file has been.
    [[nodiscard]] qint64 largest() const { return m_largest; }
    Context& context() { return m_ctx; }
    void startOn(Date day) { m_first = day; }

private:
    SimulatedClock m_clock;
    AbsentOperator m_op;
    SystemHost m_host;
    Settings m_settings;
    Context m_ctx;
    std::unique_ptr<CfeRecord> m_record;
    Date m_first;
    int m_next = 1;
    qint64 m_largest = 0;
};

/// A record of so many days, ending yesterday.
QString recordOf(Site& site, const QTemporaryDir& folder, const QString& name, int days, qint64* largest = nullptr)
{
    const QString path = folder.filePath(name);
    Signer signer(site.db(), path);
    const Date today(QDate::currentDate());
    signer.startOn(today - days);
    // With one day the loop signs yesterday alone. Today is left out, so the record ends on a
    // finished day.
    for (Date day = today - days; day < today; day = day + 1)
        signer.signADay(day);
    if (largest)
        *largest = signer.largest();
    return path;
}

std::size_t heap()
{
    // Blocks that the allocator maps singly, as it does with large ones, are not among the bytes
    // in use of its arenas, so both figures are added.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

/// How many CFEs the file holds whole: they are what a start reads.
qint64 heldWhole(const QString& path)
{
    QFile file(path);
    ensure(file.open(QIODevice::ReadOnly), "the record can be read");
    qint64 count = 0;
    while (!file.atEnd())
        count += file.readLine().startsWith("cfe\t") ? 1 : 0;
    return count;
}

} // namespace

Finding measureStart(Dialect dialect)
{
    Site site(dialect); // for the working folder and its database
    site.enter();
    const QTemporaryDir folder;
    const QString year = recordOf(site, folder, "year.txt", daysOfAYear);
    const QString day = recordOf(site, folder, "day.txt", 1);
    const qint64 yearHeld = heldWhole(year);
    const qint64 dayHeld = heldWhole(day);
    // This also makes sure that the day's time is divided by 10,000 and not by zero.
    ensure(dayHeld == cfesADay, "a day's record holds the day");

    SimulatedClock clock;
    clock.time = {Date(QDate::currentDate()), std::chrono::hours(9)};
    AbsentOperator op;
    SystemHost host;
    Settings settings;
    Context ctx{site.db(), clock, op, host, settings};
    std::size_t memory = 0;
    // Signed on the first day of both records, so the one check serves for each. In the year's
    // record it is the signing longest past, and its number must still count as spent.
    const CfeNumber oldest{101, "A", 2};
    const auto start = [&](const QString& path, qint64 held) {
        const std::size_t before = heap();
        const Stopwatch watch;
        const auto record = CfeRecord::read(ctx, path, "219004560012");
        const Seconds took = watch.elapsed();
        // Looked up while the record is still alive and after the watch has been read, so the
        // figure includes what the record holds and the lookup isn't timed. The largest growth
        // over all the starts is kept.
        memory = std::max(memory, heap() - before);
        ensure(record->isKnown() && record->unreadableLines() == 0 && record->isSpent(oldest),
               "the record is read whole");
        // The two files hold different numbers of whole CFEs, so only the time for one of them can
        // be compared.
        return took / held;
    };
    Seconds yearStart{};
    const Sides sides = compareRounds(
        rounds,
        [&] {
            const Seconds each = start(year, yearHeld);
            // Turns the time for one CFE back into that of the whole start. Each round overwrites
            // it, so the remark shows the last round's.
            yearStart = each * yearHeld;
            return each;
        },
        [&] { return start(day, dayHeld); });
    return {sides,
            {QString("a year at %1 CFEs a day starts in %2 s: its file holds %3 MB, %4 CFEs of them whole; it "
                     "takes %5 MB of memory")
                 .arg(cfesADay)
                 .arg(yearStart.count(), 0, 'f', 1)
                 .arg(QFileInfo(year).size() / 1e6, 0, 'f', 0)
                 .arg(yearHeld)
                 .arg(memory / 1e6, 0, 'f', 0)}};
}

Finding measureBound(Dialect dialect)
{
    Site site(dialect);
    site.enter();
    const QTemporaryDir folder;
    qint64 largest = 0;
    const Stopwatch watch;
    const QString path = recordOf(site, folder, "ten-years.txt", daysOfTenYears, &largest);
    const Seconds took = watch.elapsed();
    const qint64 last = QFileInfo(path).size();
    // The sizes are wrapped as seconds only to get their ratio: 1.0 means that the file reached
    // the bound exactly. The figures are given as text because the usual wording would print these
    // sizes as milliseconds.
    return {
        .sides = {Seconds(double(largest)), Seconds(double(CfeRecord::largestFile))},
        .remarks = {QString("after ten years at %1 CFEs a day the record holds %2 MB, and held %3 MB at most; "
                            "the bound is %4 MB (%5 s to sign them all into it)")
                        .arg(cfesADay)
                        .arg(last / 1e6, 0, 'f', 0)
                        .arg(largest / 1e6, 0, 'f', 0)
                        .arg(CfeRecord::largestFile / 1e6, 0, 'f', 0)
                        .arg(took.count(), 0, 'f', 0)},
        .figures =
            QString("%1 MB against %2 MB").arg(largest / 1e6, 0, 'f', 0).arg(CfeRecord::largestFile / 1e6, 0, 'f', 0)};
}

} // namespace telvoran::bench
