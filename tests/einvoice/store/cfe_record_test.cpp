#include "einvoice/store/cfe_record.h"
#include "platform/os/files.h"
#include "support/fixture.h"

#include <QCryptographicHash>
#include <QDir>

#include <QFile>
#include <malloc.h>

namespace telvoran {
namespace {

const CfeNumber invoice5{111, "A", 5};
const CfeNumber ticket5{101, "A", 5};

SignedCfe signing(const CfeNumber& cfe, const DocumentKey& document, const QString& digest, Date day)
{
    return {.cfe = cfe,
            .authorisation = 90'123'456'789,
            .issued = day,
            .stamp = day.toIso() + "T10:11:12-03:00",
            .signedOn = day,
            .document = document,
            .digest = digest,
            .envelopeNumber = qint64(cfe.type) * 10'000'000 + cfe.number};
}

class Record : public ErpTest {
protected:
    /// The record as the next run of the program reads it.
    std::unique_ptr<CfeRecord> readAgain() { return CfeRecord::read(ctx, CfeRecord::fileName); }

    QByteArray fileBytes() const { return readFile(CfeRecord::fileName).value_or("(none)"); }

    const Date day{2026, 12, 30};
    const DocumentKey invoice{"FC A", 5};
    const DocumentKey ticket{"TK A", 5};
};

TEST_F(Record, TellsTheNextRunAllThatItWasTold)
{
    {
        CfeRecord& record = CfeRecord::of(ctx);
        ASSERT_TRUE(record.noteSigned(signing(invoice5, invoice, "digest+of/the=invoice", day)));
        ASSERT_TRUE(record.noteFiled(invoice5, "digest+of/the=invoice", "20261230_1110000005",
                                     "Sob_21_20261230_1110000005.xml"));
        ASSERT_TRUE(record.noteSigned(signing(ticket5, ticket, "ticket", day - 1)));
        ASSERT_TRUE(record.noteState(ticket5, "ticket", DgiState::EnvelopeRejected, "E03\tFirma\r\ninválida\\"));
        ASSERT_TRUE(
            record.noteRepetitionRefused(invoice5, "digest+of/the=invoice", DateTime{day, std::chrono::hours(9)}));
        // Only the first refusal begins the wait.
        ASSERT_TRUE(record.noteRepetitionRefused(invoice5, "digest+of/the=invoice", DateTime{day + 1, {}}));
        const auto steady = std::chrono::steady_clock::time_point{} + std::chrono::hours(3);
        ASSERT_EQ(record.countRepetitionWait(invoice5, "digest+of/the=invoice", {day, std::chrono::hours(10)}, steady,
                                             "boot"),
                  std::chrono::seconds(0));
        ASSERT_EQ(record.countRepetitionWait(invoice5, "digest+of/the=invoice", {day, std::chrono::hours(11)},
                                             steady + std::chrono::minutes(40), "boot"),
                  std::chrono::minutes(40));
        ASSERT_TRUE(record.noteReportSigned({.date = day,
                                             .sequence = 1,
                                             .file = "Rep_21_20261230_1.xml",
                                             .signedAt = {day + 1, std::chrono::minutes(5)},
                                             .counts = {invoice5}}));
        ASSERT_TRUE(record.noteReportFate(day, 1, ReportFate::Rejected, "BR: repetido"));
        ASSERT_TRUE(record.noteReportSigned(
            {.date = day, .sequence = 2, .file = "Rep_21_20261230_2.xml", .counts = {invoice5, ticket5}}));
        ASSERT_TRUE(record.noteReportFate(day, 2, ReportFate::Accepted));
    }
    const auto record = readAgain();
    ASSERT_TRUE(record->isKnown());
    EXPECT_FALSE(record->wasBuilt());

    const auto held = record->holderOf(invoice5);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->document, invoice);
    EXPECT_EQ(held->authorisation, 90'123'456'789);
    EXPECT_EQ(held->issued, day);
    EXPECT_EQ(held->stamp, "2026-12-30T10:11:12-03:00");
    EXPECT_EQ(held->envelopeNumber, 1'110'000'005);
    EXPECT_EQ(held->envelopeReference, "20261230_1110000005");
    EXPECT_EQ(held->state, DgiState::Signed);
    ASSERT_TRUE(held->repetition);
    EXPECT_EQ(held->repetition->firstRefusal, (DateTime{day, std::chrono::hours(9)}));
    EXPECT_EQ(held->repetition->waited, std::chrono::minutes(40));
    EXPECT_EQ(held->repetition->lastNoted, (DateTime{day, std::chrono::hours(11)}));
    EXPECT_EQ(held->repetition->steadyEpoch, "boot");
    EXPECT_EQ(held->repetition->steadyAt, std::chrono::minutes(220));
    EXPECT_EQ(held->envelopeFile, "Sob_21_20261230_1110000005.xml");
    EXPECT_EQ(record->signingWithDigest("ticket")->reason, "E03\tFirma\r\ninválida\\");
    EXPECT_EQ(record->signingWithDigest("ticket")->state, DgiState::EnvelopeRejected);
    EXPECT_FALSE(record->holderOf({111, "B", 5}));
    EXPECT_FALSE(record->holderOf({111, "A", 6}));

    const auto signedThatDay = record->signedOn(day);
    ASSERT_EQ(signedThatDay.size(), 1U);
    EXPECT_EQ(signedThatDay[0].cfe, invoice5);
    EXPECT_EQ(record->signedOn(day - 1).size(), 1U);

    const auto reports = record->reportsOf(day);
    ASSERT_EQ(reports.size(), 2U);
    EXPECT_EQ(reports[0].state, ReportFate::Rejected);
    EXPECT_EQ(reports[0].reason, "BR: repetido");
    EXPECT_EQ(reports[0].signedAt, (DateTime{day + 1, std::chrono::minutes(5)}));
    EXPECT_EQ(reports[1].counts, (std::vector<CfeNumber>{invoice5, ticket5}));
    EXPECT_FALSE(reports[1].tallied) << "this version counts every CFE by its number";
    EXPECT_TRUE(record->reportsOf(day + 1).empty());
}

TEST_F(Record, RefusesChangesToWhatItNeverHeard)
{
    CfeRecord& record = CfeRecord::of(ctx);
    ASSERT_TRUE(record.noteSigned(signing(invoice5, invoice, "first", day)));

    EXPECT_FALSE(record.noteFiled(invoice5, "other", "20261230_1110000005", "Sob_a.xml"));
    EXPECT_FALSE(record.noteState(ticket5, "first", DgiState::Accepted));
    EXPECT_FALSE(record.countRepetitionWait(invoice5, "first", {day, {}}, {}, "boot")); // no wait has begun
    EXPECT_FALSE(record.noteReportFate(day, 1, ReportFate::Accepted));
    EXPECT_FALSE(record.noteSigned(signing(ticket5, ticket, "", day)));
    EXPECT_EQ(fileBytes().count('\n'), 1);
}

TEST_F(Record, LetsADocumentSignedAgainReplaceOnlyASigningThatNeverReachedItsFile)
{
    CfeRecord& record = CfeRecord::of(ctx);
    ASSERT_TRUE(record.noteSigned(signing(invoice5, invoice, "never committed", day)));
    ASSERT_TRUE(record.noteSigned(signing(invoice5, invoice, "committed", day)));
    ASSERT_TRUE(record.noteFiled(invoice5, "committed", "r", "Sob_r.xml"));
    ASSERT_TRUE(record.noteSigned(signing(invoice5, invoice, "again", day)));
    SignedCfe second = signing(invoice5, ticket, "a second", day);
    second.second = true;
    ASSERT_TRUE(record.noteSigned(second));

    const auto again = readAgain();
    for (const CfeRecord* each : {&record, again.get()}) {
        const auto signings = each->signingsOf(invoice5);
        ASSERT_EQ(signings.size(), 3U);
        EXPECT_EQ(signings[0].digest, "committed");
        EXPECT_EQ(signings[1].digest, "again");
        EXPECT_TRUE(signings[2].second);
        EXPECT_EQ(each->holderOf(invoice5)->digest, "committed");
        EXPECT_FALSE(each->signingWithDigest("never committed"));
        EXPECT_EQ(each->signedOn(day).size(), 1U);
    }
}

TEST_F(Record, PassesOverATornLastLineAndBeginsTheNextOnALineOfItsOwn)
{
    ASSERT_TRUE(CfeRecord::of(ctx).noteSigned(signing(invoice5, invoice, "whole", day)));
    const QByteArray whole = fileBytes();
    // A kill in the middle of the next line, and the operator's editor on Windows before it.
    QByteArray bytes = whole;
    bytes.replace('\n', "\r\n");
    const auto elsewhere = CfeRecord::read(ctx, "elsewhere.txt");
    ASSERT_TRUE(elsewhere->noteSigned(signing(ticket5, ticket, "torn", day)));
    bytes += readFile("elsewhere.txt").value_or("").chopped(10);
    ASSERT_TRUE(writeFile(CfeRecord::fileName, bytes));

    const auto record = readAgain();
    EXPECT_TRUE(record->holderOf(invoice5));
    EXPECT_FALSE(record->holderOf(ticket5));
    ASSERT_TRUE(record->noteSigned(signing(ticket5, ticket, "after", day)));

    const auto third = readAgain();
    EXPECT_TRUE(third->holderOf(invoice5));
    EXPECT_EQ(third->holderOf(ticket5)->digest, "after");
    EXPECT_TRUE(auditTrail().filter("Registro").isEmpty());
}

TEST_F(Record, PassesOverASpoiledLineAndSaysSo)
{
    CfeRecord& record = CfeRecord::of(ctx);
    ASSERT_TRUE(record.noteSigned(signing(invoice5, invoice, "first", day)));
    ASSERT_TRUE(record.noteSigned(signing(ticket5, ticket, "second", day)));
    QByteArray bytes = fileBytes();
    // A block that the disk lost, in the first line.
    bytes.replace(bytes.indexOf("first"), 5, QByteArray(5, '\0'));
    ASSERT_TRUE(writeFile(CfeRecord::fileName, bytes + "not a line\n"));

    const auto again = readAgain();
    EXPECT_FALSE(again->holderOf(invoice5));
    EXPECT_EQ(again->holderOf(ticket5)->digest, "second");
    EXPECT_EQ(auditTrail().filter("Registro"),
              QStringList{"Registro de CFE firmados: 2 líneas ilegibles pasadas por alto"});
}

TEST_F(Record, SetsAsideWhatIsNoFileOfItsOwnAndBeginsAnew)
{
    ASSERT_TRUE(writeFile("elsewhere.txt", "secret"));
    ASSERT_TRUE(QFile::link("elsewhere.txt", CfeRecord::fileName));

    CfeRecord& record = CfeRecord::of(ctx);
    ASSERT_TRUE(record.isKnown());
    EXPECT_FALSE(record.holderOf(invoice5));
    ASSERT_TRUE(record.noteSigned(signing(invoice5, invoice, "first", day)));

    EXPECT_EQ(readFile("elsewhere.txt"), "secret");
    EXPECT_FALSE(QFileInfo(CfeRecord::fileName).isSymLink());
    const QStringList trail = auditTrail().filter("Registro");
    ASSERT_EQ(trail.size(), 1);
    EXPECT_TRUE(trail[0].startsWith("Registro de CFE firmados: un enlace apartado como signed-cfe.txt.apartado-"))
        << trail[0].toStdString();
}

TEST_F(Record, ChangesNothingThatItCouldNotWrite)
{
    CfeRecord& record = CfeRecord::of(ctx);
    ASSERT_TRUE(record.noteSigned(signing(invoice5, invoice, "first", day)));
    const QByteArray before = fileBytes();
    {
        const FullDisk full(before.size() + 20);
        EXPECT_FALSE(record.noteSigned(signing(ticket5, ticket, "second", day)));
        EXPECT_FALSE(record.noteFiled(invoice5, "first", "20261230_1110000005", "Sob_21_20261230_1110000005.xml"));
    }
    EXPECT_FALSE(record.holderOf(ticket5));
    EXPECT_TRUE(record.holderOf(invoice5)->envelopeFile.isEmpty());
    // What was cut short is passed over, and the next line stands on its own.
    ASSERT_TRUE(record.noteSigned(signing(ticket5, ticket, "second", day)));
    const auto again = readAgain();
    EXPECT_EQ(again->holderOf(ticket5)->digest, "second");
    EXPECT_EQ(again->holderOf(invoice5)->digest, "first");
}

TEST_F(Record, TakesInWhatTheVersionBeforeLeftOnceAndMarksItBuilt)
{
    CfeRecord& record = CfeRecord::of(ctx);
    ASSERT_TRUE(record.noteSigned(signing(invoice5, invoice, "signed here", day)));
    SignedCfe left = signing(ticket5, ticket, "left before", day - 3);
    left.envelopeReference = "20261227_1010000005";
    left.envelopeFile = "Sob_21_20261227_1010000005.xml";
    left.state = DgiState::Accepted;
    left.repetition = RepetitionWait{.firstRefusal = {day - 2, {}}, .waited = std::chrono::hours(5)};
    SignedCfe changed = signing(invoice5, invoice, "signed here", day);
    changed.state = DgiState::Rejected;
    const SignedReport report{.date = day - 3,
                              .sequence = 1,
                              .file = "Rep_21_20261227_1.xml",
                              .counts = {ticket5},
                              .tallied = std::map<int, int>{{201, 2}, {211, 0}},
                              .state = ReportFate::Accepted};
    // A build before this one was stopped after the line of the report and before the line of its counts.
    SignedReport cutShort = report;
    cutShort.tallied.reset();
    ASSERT_TRUE(record.noteReportSigned(cutShort));
    ASSERT_TRUE(record.noteReportFate(day - 3, 1, ReportFate::Accepted));
    ASSERT_TRUE(record.noteBuilt({left, changed}, {report}, DateTime{day, {}}));

    const auto again = readAgain();
    EXPECT_TRUE(again->wasBuilt());
    const auto taken = again->holderOf(ticket5);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->envelopeFile, "Sob_21_20261227_1010000005.xml");
    EXPECT_EQ(taken->state, DgiState::Accepted);
    EXPECT_EQ(taken->repetition->waited, std::chrono::hours(5));
    const auto reported = again->report(day - 3, 1);
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->state, ReportFate::Accepted);
    EXPECT_EQ(reported->counts, std::vector<CfeNumber>{ticket5});
    EXPECT_EQ(reported->tallied, (std::map<int, int>{{201, 2}, {211, 0}}));
    // What the record had stays as it was.
    EXPECT_EQ(again->holderOf(invoice5)->state, DgiState::Signed);
    EXPECT_EQ(again->signingsOf(invoice5).size(), 1U);
}

// A wait is counted by the steady clock, across starts of the program too, and by nothing else; a start of the
// computer counts nothing of what passed since the last line. The version before's askings, a quarter of an hour
// apart and the first at the refusal, are taken for the time that they tell.
TEST_F(Record, CountsAWaitByTheSteadyClockAloneAndTakesTheAskingsOfTheVersionBefore)
{
    using namespace std::chrono_literals;
    const QString digest = "first";
    ASSERT_TRUE(CfeRecord::of(ctx).noteSigned(signing(invoice5, invoice, digest, day)));
    const DateTime noon{day, 12h};
    ASSERT_TRUE(CfeRecord::of(ctx).noteRepetitionRefused(invoice5, digest, noon));
    const auto steady = std::chrono::steady_clock::time_point{} + 1h;
    const auto count = [&](CfeRecord& record, DateTime now, std::chrono::minutes later, const QString& epoch = "a") {
        return std::chrono::duration_cast<std::chrono::minutes>(
            *record.countRepetitionWait(invoice5, digest, now, steady + later, epoch));
    };
    CfeRecord& record = CfeRecord::of(ctx);
    EXPECT_EQ(count(record, noon, 0min), 0min);
    EXPECT_EQ(count(record, noon + 24h, 5min), 5min) << "a wall clock stepped ahead counts nothing";
    EXPECT_EQ(count(record, noon + -24h * 30, 20min), 20min) << "nor does one set back";
    const auto lines = fileBytes().count('\n');
    EXPECT_EQ(count(record, noon, 30min), 30min);
    EXPECT_EQ(fileBytes().count('\n'), lines) << "a line at most every quarter of an hour";

    EXPECT_EQ(count(*readAgain(), noon + 3h, 50min), 50min) << "a start, under a clock ahead";
    EXPECT_EQ(count(*readAgain(), noon, 40min), 50min) << "a steady reading behind the record's counts nothing";
    auto restarted = readAgain();
    EXPECT_EQ(count(*restarted, noon, 2min, "b"), 50min) << "another start of the computer";
    EXPECT_EQ(count(*restarted, noon, 17min, "b"), 65min);
    EXPECT_EQ(readAgain()->holderOf(invoice5)->repetition->waited, 65min);

    // The version before wrote a line for each asking.
    ASSERT_TRUE(CfeRecord::of(ctx).noteSigned(signing(ticket5, ticket, "before", day)));
    ASSERT_TRUE(CfeRecord::of(ctx).noteRepetitionRefused(ticket5, "before", noon));
    QByteArray written = fileBytes();
    for (int asking = 0; asking < 4; ++asking) {
        const QByteArray line = ("asked\t101\tA\t5\tbefore\t" + (noon + asking * 15min).toIso()).toUtf8();
        written += line + '\t' + QByteArray::number(qChecksum(line), 16).rightJustified(4, '0') + '\n';
    }
    ASSERT_TRUE(writeFile(CfeRecord::fileName, written));
    auto upgraded = readAgain();
    EXPECT_EQ(upgraded->holderOf(ticket5)->repetition->waited, 45min);
    const auto countBefore = [&](std::chrono::minutes later) {
        return std::chrono::duration_cast<std::chrono::minutes>(
            *upgraded->countRepetitionWait(ticket5, "before", noon, steady + later, "a"));
    };
    EXPECT_EQ(countBefore(100min), 45min);
    EXPECT_EQ(countBefore(115min), 60min);
}

/// A signing as the program files it: its digest as the signature writes it, its envelope named after it.
SignedCfe settled(const CfeNumber& cfe, const DocumentKey& document, Date day, DgiState state)
{
    SignedCfe each =
        signing(cfe, document,
                QString::fromLatin1(QCryptographicHash::hash(cfeNumberText(cfe).toUtf8() + document.type.toUtf8(),
                                                             QCryptographicHash::Sha1)
                                        .toBase64()),
                day);
    each.envelopeReference = day.toIso().remove(u'-') + u'_' + QString::number(each.envelopeNumber);
    each.envelopeFile = "Sob_219004560012_" + each.envelopeReference + ".xml";
    each.state = state;
    return each;
}

void expectSame(const std::optional<SignedCfe>& found, const SignedCfe& told)
{
    ASSERT_TRUE(found) << cfeNumberText(told.cfe).toStdString();
    EXPECT_EQ(found->cfe, told.cfe);
    EXPECT_EQ(found->authorisation, told.authorisation);
    EXPECT_EQ(found->issued, told.issued);
    EXPECT_EQ(found->stamp, told.stamp);
    EXPECT_EQ(found->signedOn, told.signedOn);
    EXPECT_EQ(found->document, told.document);
    EXPECT_EQ(found->digest, told.digest);
    EXPECT_EQ(found->envelopeNumber, told.envelopeNumber);
    EXPECT_EQ(found->envelopeReference, told.envelopeReference);
    EXPECT_EQ(found->envelopeFile, told.envelopeFile);
    EXPECT_EQ(found->state, told.state);
    EXPECT_EQ(found->reason, told.reason);
    EXPECT_EQ(found->second, told.second);
}

// Settled CFEs are held packed: whatever is asked of them, and whatever changes of them, is as of whole ones.
TEST_F(Record, AnswersOfSettledCfesAsItWasToldThem)
{
    std::vector<SignedCfe> told;
    for (int number = 1; number <= 600; ++number) {
        const CfeNumber cfe{number % 3 == 0 ? 101 : 111, number % 5 == 0 ? "B" : "A", number};
        told.push_back(settled(cfe, {number % 2 == 0 ? "FC A" : "TK A", number}, day - number / 50,
                               number % 7 == 0 ? DgiState::Rejected : DgiState::Accepted));
    }
    told[10].stamp = "2026-12-20T23:59:59+02:00";
    told[11].stamp = "2026-12-20T03:00:00Z";
    told[12].reason = "E03 firma inválida";
    told[13].envelopeFile = "Sob_21_renamed.xml";
    told[14].digest = "not base 64";
    // The version before signed another document under told[20]'s number: both are kept, the first holds it.
    SignedCfe second = settled(told[20].cfe, {"FC B", 9}, day, DgiState::Accepted);
    second.second = true;
    {
        CfeRecord& record = CfeRecord::of(ctx);
        for (const SignedCfe& each : told) {
            ASSERT_TRUE(record.noteSigned(each));
            ASSERT_TRUE(record.noteFiled(each.cfe, each.digest, each.envelopeReference, each.envelopeFile));
            ASSERT_TRUE(record.noteState(each.cfe, each.digest, each.state, each.reason));
        }
        ASSERT_TRUE(record.noteSigned(second));
        ASSERT_TRUE(record.noteFiled(second.cfe, second.digest, second.envelopeReference, second.envelopeFile));
        ASSERT_TRUE(record.noteState(second.cfe, second.digest, second.state));
        // What this run holds packed it answers of as well.
        expectSame(record.holderOf(told[300].cfe), told[300]);
    }
    auto record = readAgain();
    for (const SignedCfe& each : told) {
        expectSame(record->holderOf(each.cfe), each);
        expectSame(record->signingWithDigest(each.digest), each);
    }
    ASSERT_EQ(record->signingsOf(told[20].cfe).size(), 2U);
    expectSame(record->signingsOf(told[20].cfe)[1], second);
    EXPECT_FALSE(record->holderOf({111, "C", 3}));
    EXPECT_FALSE(record->signingWithDigest(QString(told[30].digest).replace(0, 1, u'Z')));
    EXPECT_EQ(record->lastSigningDay(), day);

    // A day, by number, the holder once.
    std::vector<CfeNumber> onTheDay;
    for (const SignedCfe& each : record->signedOn(day - 2))
        onTheDay.push_back(each.cfe);
    std::vector<CfeNumber> expected;
    for (const SignedCfe& each : told) {
        if (each.signedOn == day - 2)
            expected.push_back(each.cfe);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(onTheDay, expected);
    EXPECT_EQ(record->signedOn(day).size(), 49U);

    // An old one changed is changed, for this run and the next.
    ASSERT_TRUE(record->noteState(told[40].cfe, told[40].digest, DgiState::Annulled));
    ASSERT_TRUE(record->noteRepetitionRefused(told[41].cfe, told[41].digest, {day, std::chrono::hours(9)}));
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(record->holderOf(told[40].cfe)->state, DgiState::Annulled);
        EXPECT_EQ(record->signingWithDigest(told[40].digest)->state, DgiState::Annulled);
        EXPECT_EQ(record->signingsOf(told[40].cfe).size(), 1U);
        EXPECT_TRUE(record->holderOf(told[41].cfe)->repetition);
        record = readAgain();
    }
}

// What a year of signing costs at every start.
TEST_F(Record, HoldsASettledCfeInLittleMemory)
{
    constexpr int signings = 5000;
    {
        CfeRecord& record = CfeRecord::of(ctx);
        for (int number = 1; number <= signings; ++number) {
            SignedCfe each = settled({111, "A", number}, {"FC A", number}, day - number / 20, DgiState::Accepted);
            each.stamp = each.signedOn.toIso() + "T14:00:02+00:00"; // as a workstation at UTC signs
            ASSERT_TRUE(record.noteSigned(each));
            ASSERT_TRUE(record.noteFiled(each.cfe, each.digest, each.envelopeReference, each.envelopeFile));
            ASSERT_TRUE(record.noteState(each.cfe, each.digest, each.state));
        }
    }
    const auto heap = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
    const std::size_t before = heap();
    const auto record = readAgain();
    const std::size_t perCfe = (heap() - before) / signings;
    EXPECT_LE(perCfe, CfeRecord::bytesPerSettledCfe * 5 / 4);
    EXPECT_EQ(record->holderOf({111, "A", 4321})->stamp, (day - 4321 / 20).toIso() + "T14:00:02+00:00");
}

} // namespace
} // namespace telvoran
