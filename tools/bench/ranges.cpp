/*
 * Times how long a start takes to compare the CFE record with the database when 100,000 old signed
 * rows survive in the record only as ranges of numbers. The rows, their trail and the compacted
 * record are built once, and the record's file is then kept as bytes. Variants of those bytes are
 * put back before each start, together with the clock that belongs to them, and the context's
 * record is dropped so that it has to be fetched anew. The ratio sets a disturbed record under a
 * clock set back against the undisturbed one under today's clock.
 */
#include "bench/benchmarks.h"
#include "bench/site.h"
#include "einvoice/issuing/signed_record.h"
#include "einvoice/store/cfe_record.h"
#include "platform/os/files.h"
#include "sandbox/sales.h"
#include "tables/installation.h"

#include <QCryptographicHash>

namespace telvoran::bench {

namespace {

constexpr int rounds = 7;
constexpr int rowsOfRanges = 100'000;
constexpr int first = 600'000;
constexpr int daysAgo = 200;

// The same number gives the same digest each time, so a line written by hand later can name a
// signing made earlier.
QString digestOf(int each)
{
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray::number(each), QCryptographicHash::Sha1).toBase64());
}

SignedCfe settled(const QString& issuer, const CfeNumber& cfe, const DocumentKey& document, Date day,
                  const QString& digest)
{
    // Ten million numbers are set aside for each type: 111 with 600,000 gives 1,110,600,000. A CFE
    // number must stay below 10,000,000, or it would run into the next type's share.
    const qint64 envelope = qint64(cfe.type) * 10'000'000 + cfe.number;
    const QString reference = day.toCompact() + '_' + QString::number(envelope);
    return {.cfe = cfe,
            .authorisation = 90'123'456'789,
            .issued = day,
            .stamp = day.toIso() + "T10:00:00-03:00",
            .signedOn = day,
            .document = document,
            .digest = digest,
            .envelopeNumber = envelope,
            .envelopeReference = reference,
            .envelopeFile = "Sob_" + issuer + '_' + reference + ".xml",
            .state = DgiState::Accepted};
}

/// 100,000 signed rows of FCDOT A, 200 days old, each with its line on the trail, and a record that keeps only their
/// numbers, with a CFE a day of another kind since.
void signLongAgo(Site& site, Context& ctx, Date today)
{
    Database& db = site.db();
    const Date old = today - daysAgo;
    const DocumentKey sale = sandbox::addManySales(db, old, 1).front();
    // The sale gets another type and number in the next statement, and its lines would stay behind
    // under the old key.
    db.execute("DELETE FROM DOCULI WHERE DocuTip = ? AND DocuNro = ?", {DOCULI::DocuTip(sale.type), sale.number});
    db.execute("UPDATE DOCUME SET DocuTip = 'FCDOT A', DocuNro = ?, DocuStatDG = ?, DocuFirmaF = ?, DocuXML = 'CFE',"
               " DocuDigest = 'd' WHERE DocuTip = ? AND DocuNro = ?",
               {first, DgiState::Accepted, old, DOCUME::DocuTip(sale.type), sale.number});
    // At this point the condition matches only the one converted sale. Its 99,999 copies extend
    // the numbers from 600,000 to 699,999, the same ones that the record is given below.
    copyRows(db, DOCUME::table, "DocuTip = 'FCDOT A'", rowsOfRanges - 1,
             {{DOCUME::DocuNro, "DocuNro + n"}, {DOCUME::DocuDigest, "'d' || n"}});
    db.execute("INSERT INTO AUDITO (AudiFecha, AudiHora, UsuaCod, LogiWkSt, AudiTexto) VALUES (?, 'H', 1, 'CAJA1', ?)",
               {AUDITO::AudiFecha(old), AUDITO::AudiTexto("ENVIA A DGI FCDOT A " + QString::number(first) + " d")});
    // The hour H marks the single line to copy, and the copies get H1, H2 and so on. Each text
    // names the number and the digest of its own row: n = 5 gives 600005 and d5, as in DOCUME.
    copyRows(db, AUDITO::table, "AudiHora = 'H'", rowsOfRanges - 1,
             {{AUDITO::AudiHora, "'H' || n"},
              {AUDITO::AudiTexto, QString("'ENVIA A DGI FCDOT A ' || (%1 + n) || ' d' || n").arg(first)}});
    db.commit();
    ensure(site.count("DOCUME WHERE DocuTip = 'FCDOT A'") == rowsOfRanges, "the kind holds its rows");

    ctx.cfeRecord = CfeRecord::read(ctx, CfeRecord::fileName, site.company.taxId());
    std::vector<SignedCfe> signings;
    signings.reserve(rowsOfRanges + CfeRecord::daysKeptWhole + 1);
    for (int each = 0; each < rowsOfRanges; ++each)
        signings.push_back(
            settled(site.company.taxId(), {111, "A", first + each}, {"FCDOT A", first + each}, old, digestOf(each)));
    // Both ends are included, so there is one CFE for each day from daysKeptWhole days ago up to
    // today, numbered from 1. Their digests go on from 100,000, where those of the old rows end.
    for (int day = 0; day <= CfeRecord::daysKeptWhole; ++day)
        signings.push_back(settled(site.company.taxId(), {101, "B", day + 1}, {"FCTIK B", day + 1},
                                   today - CfeRecord::daysKeptWhole + day, digestOf(rowsOfRanges + day)));
    ensure(ctx.cfeRecord->noteBuilt(signings, {}, ctx.clock.now()) && ctx.cfeRecord->compact(),
           "the record keeps only the numbers of the old rows");
    // A number that is spent while no signing is found for it is one that the record holds only
    // within a range.
    ensure(ctx.cfeRecord->isSpent({111, "A", first}) && ctx.cfeRecord->signingsOf({111, "A", first}).empty(),
           "the old rows are ranges");
}

} // namespace

Finding measureRanges(Dialect dialect)
{
    Site site(dialect);
    site.enter();
    SimulatedClock clock; // set where each shape puts it
    const Date today(QDate::currentDate());
    clock.time = {today, std::chrono::hours(9)};
    AbsentOperator op;
    SystemHost host;
    Settings settings;
    Context ctx{site.db(), clock, op, host, settings};
    signLongAgo(site, ctx, today);
    // Read before the signing a year ahead is noted, so that the baseline's file knows nothing of
    // it.
    const QByteArray whole = readFile(CfeRecord::fileName).value_or("");

    // A signing under a clock a year ahead, and a line of a state that a byte spoiled.
    clock.time = {today + 365, std::chrono::hours(9)};
    // The digest of -1 belongs to no other signing here, as the rest are made from numbers of 0
    // and up.
    const SignedCfe ahead = settled(site.company.taxId(), {101, "B", 900}, {"FCTIK B", 900}, today + 365, digestOf(-1));
    ensure(ctx.cfeRecord->noteSigned(ahead)
               && ctx.cfeRecord->noteFiled(ahead.cfe, ahead.digest, ahead.envelopeReference, ahead.envelopeFile),
           "a signing a year ahead, and its filing");
    // The added line names the oldest of the daily CFEs, 101 B 1, by the digest it was really
    // signed with, that of 100,000.
    const QByteArray shaped = readFile(CfeRecord::fileName).value_or("") + "state\t101\tB\t1\t"
                              + digestOf(rowsOfRanges).toLatin1() + "\t2\t\t0000\n";
    // Built on the untouched record, so the broken line is the only difference from the baseline.
    const QByteArray unreadable = whole + "c?e\t1\t0000\n";

    QStringList trail;
    // Puts a file and a clock in place and times only the fetching of the record. Without the
    // reset, the record from the previous start would still be in the context. The check on one
    // number from the middle of the range comes after the time is taken.
    const auto start = [&](const QByteArray& file, Date day) {
        ensure(writeFile(CfeRecord::fileName, file), "the record is put back");
        clock.time = {day, std::chrono::hours(9)};
        ctx.cfeRecord.reset();
        const Stopwatch watch;
        ensure(knownCfeRecord(ctx) != nullptr, "the start compares the record");
        const Seconds took = watch.elapsed();
        ensure(ctx.cfeRecord->signingsOf({111, "A", first + 7}).empty(), "no holder of a range is taken in");
        return took;
    };
    // The shapes together, under a clock set back 200 days: the first start after them notes that the spoiled line
    // told nothing that it lacks, and the starts after it are measured.
    const Seconds firstAfter = start(shaped, today - daysAgo);
    // Kept so that each measured round begins from the same bytes, whatever the start before it
    // wrote to the file.
    const QByteArray after = readFile(CfeRecord::fileName).value_or("");
    const Sides sides = compareRounds(
        rounds, [&] { return start(after, today - daysAgo); }, [&] { return start(whole, today); });
    // Only the subject's median is used, and only in the remark; the ratio doesn't depend on it.
    const Sides everyRow = compareRounds(
        3, [&] { return start(unreadable, today); }, [&] { return start(whole, today); });
    // Counted after the last start, so that it covers the trail lines of every shape.
    const int seconds = site.count("AUDITO WHERE AudiTexto LIKE '% repite CFE %'");
    ensure(seconds == 0, "no holder of a range is made a second");
    return {sides,
            {QString("beside %1 signed rows that the record keeps as ranges, and as many lines of the trail: a start "
                     "takes %2 ms, and %3 ms after a spoiled line, a signing a year ahead and under a clock set back "
                     "%4 days (the first start after them, which notes the line taken back, %5 ms); the one start "
                     "that compares every row after a line spoiled past telling what it was takes %6 ms")
                 .arg(rowsOfRanges)
                 .arg(sides.baseline.count() * 1e3, 0, 'f', 1)
                 .arg(sides.subject.count() * 1e3, 0, 'f', 1)
                 .arg(daysAgo)
                 .arg(firstAfter.count() * 1e3, 0, 'f', 1)
                 .arg(everyRow.subject.count() * 1e3, 0, 'f', 0)}};
}

} // namespace telvoran::bench
