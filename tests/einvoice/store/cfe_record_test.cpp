#include "einvoice/store/cfe_record.h"
#include "platform/os/files.h"
#include "support/fixture.h"
#include "tables/installation.h"

#include <QCryptographicHash>
#include <QDir>

#include <QFile>
#include <fcntl.h>
#include <linux/fs.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <unistd.h>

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

// A line as the version before wrote it, its checksum worked out by Qt's own.
TEST_F(Record, ReadsTheLinesOfTheVersionBefore)
{
    const QByteArray content = "cfe\t111\tA\t5\t90123456789\t2026-12-30\t2026-12-30T10:11:12-03:00\t2026-12-30"
                               "\tFC A\t5\tdigest\t1110000005\t0";
    ASSERT_TRUE(writeFile(CfeRecord::fileName,
                          content + '\t' + QByteArray::number(qChecksum(content), 16).rightJustified(4, '0') + '\n'));
    const auto record = readAgain();
    EXPECT_EQ(record->unreadableLines(), 0);
    ASSERT_TRUE(record->holderOf(invoice5));
    EXPECT_EQ(record->holderOf(invoice5)->stamp, "2026-12-30T10:11:12-03:00");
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

// A spoiled line in the middle is lost to the record, and it says so with what can be told of it; a line that a kill
// cut short at the end never told of anything that happened.
TEST_F(Record, TellsWhichLinesItCouldNotReadAndWhatTheyMayConcern)
{
    {
        CfeRecord& record = CfeRecord::of(ctx);
        ASSERT_TRUE(record.noteSigned(signing(ticket5, ticket, "before", day - 2)));
        ASSERT_TRUE(record.noteSigned(signing(invoice5, invoice, "lost", day - 1)));
        ASSERT_TRUE(record.noteSigned(signing({111, "A", 6}, {"FC A", 6}, "after", day)));
    }
    QByteArray bytes = fileBytes();
    const qsizetype lost = bytes.indexOf("lost");
    bytes[lost] = 'L';
    // A state whose signing's line is the spoiled one: read, but of nothing that the record has.
    const auto elsewhere = CfeRecord::read(ctx, "elsewhere.txt");
    ASSERT_TRUE(elsewhere->noteSigned(signing(invoice5, invoice, "lost", day - 1)));
    ASSERT_TRUE(elsewhere->noteState(invoice5, "lost", DgiState::Accepted));
    const QByteArray stateLine = readFile("elsewhere.txt")->split('\n')[1] + '\n';
    ASSERT_TRUE(writeFile(CfeRecord::fileName, bytes + stateLine + "cfe\t101\tA\t9\ttorn by a kill"));

    auto record = readAgain();
    ASSERT_EQ(record->unreadableLines(), 2);
    const UnreadableLine& spoiled = record->unreadable()[0];
    EXPECT_EQ(spoiled.kind, "cfe");
    EXPECT_EQ(spoiled.cfe, invoice5);
    EXPECT_EQ(spoiled.day, day - 1);
    EXPECT_EQ(spoiled.after, day - 2);
    EXPECT_EQ(spoiled.before, day);
    const UnreadableLine& orphan = record->unreadable()[1];
    EXPECT_EQ(orphan.kind, "state");
    EXPECT_EQ(orphan.cfe, invoice5);
    EXPECT_EQ(orphan.after, day);
    EXPECT_TRUE(orphan.before.isEmpty());
    EXPECT_FALSE(record->holderOf(invoice5));

    // Written whole, it still knows what it lost; once that was taken back, it vouches again.
    ASSERT_TRUE(record->compact());
    record = readAgain();
    ASSERT_EQ(record->unreadableLines(), 2);
    EXPECT_EQ(record->unreadable()[0].cfe, invoice5);
    EXPECT_EQ(record->unreadable()[0].before, day);
    ASSERT_TRUE(record->noteTakenBack({day, {}}));
    EXPECT_EQ(record->unreadableLines(), 0);
    EXPECT_EQ(readAgain()->unreadableLines(), 0);
    EXPECT_TRUE(readAgain()->holderOf({111, "A", 6}));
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
    ASSERT_EQ(trail.size(), 2);
    EXPECT_EQ(trail[0], "Registro de CFE firmados: un enlace apartado");
    // The name is whole, and is the name that it went to.
    ASSERT_TRUE(trail[1].startsWith("Registro de CFE firmados apartado como signed-cfe.txt.apartado-"))
        << trail[1].toStdString();
    EXPECT_TRUE(QFileInfo(trail[1].section(u' ', -1)).isSymLink());
}

TEST_F(Record, SaysWhatItSetAsideInWordsThatAgree)
{
    ASSERT_TRUE(QDir().mkdir(CfeRecord::fileName));
    ASSERT_TRUE(CfeRecord::of(ctx).noteSigned(signing(invoice5, invoice, "first", day)));
    const QStringList trail = auditTrail().filter("Registro");
    ASSERT_EQ(trail.size(), 2);
    EXPECT_EQ(trail[0], "Registro de CFE firmados: una carpeta apartada");
    EXPECT_TRUE(QFileInfo(trail[1].section(u' ', -1)).isDir()) << trail[1].toStdString();
}

// A working folder copied to start another company brings the first company's record with it.
TEST_F(Record, IsTheRecordOfOneCompanyAndSetsAsideAnothers)
{
    add({EMPRES::Cod_empres(0), EMPRES::Ruc_empres("219004560012")});
    ASSERT_TRUE(CfeRecord::of(ctx).noteSigned(signing(invoice5, invoice, "first's", day)));
    EXPECT_EQ(CfeRecord::of(ctx).company(), "219004560012");
    EXPECT_TRUE(fileBytes().startsWith("company\t219004560012\t"));

    const auto second = CfeRecord::read(ctx, CfeRecord::fileName, "217777770014");
    EXPECT_TRUE(second->isKnown());
    EXPECT_EQ(second->company(), "217777770014");
    EXPECT_FALSE(second->holderOf(invoice5));
    EXPECT_FALSE(second->isSpent(invoice5));
    EXPECT_FALSE(fileExists(CfeRecord::fileName));
    ASSERT_TRUE(second->noteSigned(signing(invoice5, {"FC A", 77}, "second's", day)));
    const auto again = CfeRecord::read(ctx, CfeRecord::fileName, "217777770014");
    EXPECT_EQ(again->holderOf(invoice5)->digest, "second's");

    const QStringList trail = auditTrail().filter("Registro");
    ASSERT_EQ(trail.size(), 2);
    EXPECT_EQ(trail[0], "Registro de CFE firmados de la empresa 219004560012, no de esta");
    const auto aside = CfeRecord::read(ctx, trail[1].section(u' ', -1));
    EXPECT_EQ(aside->company(), "219004560012");
    EXPECT_EQ(aside->holderOf(invoice5)->digest, "first's");
}

// Another company's record that cannot be set aside is not taken for this one's: nothing can be signed until it is,
// and the trail says whose it is.
TEST_F(Record, AnotherCompanysRecordThatCannotBeSetAsideIsNotUsed)
{
    add({EMPRES::Cod_empres(0), EMPRES::Ruc_empres("219004560012")});
    ASSERT_TRUE(CfeRecord::of(ctx).noteSigned(signing(invoice5, invoice, "first's", day)));
    const QByteArray before = fileBytes();
    const Unchangeable unchangeable(folder.path());
    if (!unchangeable.isSet())
        GTEST_SKIP() << "needs a file system whose folders can be made immutable, and the right to do so";

    const auto second = CfeRecord::read(ctx, CfeRecord::fileName, "217777770013");

    EXPECT_FALSE(second->isKnown());
    EXPECT_FALSE(second->noteSigned(signing(invoice5, {"FC A", 77}, "second's", day)));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_THAT(auditTrail().filter("registro"),
                testing::ElementsAre("No se pudo apartar el registro de CFE firmados de la empresa 219004560012"));
}

// The version before wrote no `company` line, and a spoiled one tells nothing: such a record is this company's only
// where the envelopes and reports that it holds name this company. Then what they name of another, as the version
// before took in from suppliers' envelopes of the tree, is taken out and the record is named, written whole, at the
// first start that reads it. Otherwise it is set aside.
TEST_F(Record, ARecordWithoutItsCompanyIsThisCompanysOnlyWhereWhatItHoldsSaysSo)
{
    const QString ours = "219004560012";
    const CfeNumber suppliers{111, "A", 5521};
    SignedCfe own = settled(invoice5, invoice, day, DgiState::Accepted);
    SignedCfe supplier = settled(suppliers, {"", 0}, day, DgiState::Accepted);
    supplier.envelopeFile = "sob_219001110016_20261230_1110005521.xml";
    const auto write = [&](const QByteArray& first, bool withOwn) {
        removeFile(CfeRecord::fileName);
        {
            const auto record = CfeRecord::read(ctx, CfeRecord::fileName);
            for (const SignedCfe& each : withOwn ? std::vector{own, supplier} : std::vector{supplier}) {
                ASSERT_TRUE(record->noteSigned(each));
                ASSERT_TRUE(record->noteFiled(each.cfe, each.digest, each.envelopeReference, each.envelopeFile));
                ASSERT_TRUE(record->noteState(each.cfe, each.digest, each.state));
            }
            ASSERT_TRUE(record->noteReportSigned(
                {.date = day, .sequence = 1, .file = "Rep_219001110016_20261230_1.xml", .counts = {suppliers}}));
        }
        ASSERT_TRUE(writeFile(CfeRecord::fileName, first + fileBytes()));
    };
    const QByteArray spoiled = "company\t" + ours.toUtf8() + "\t0000\n";
    struct Case {
        const char* what;
        QByteArray first;
        bool withOwn;
    };
    for (const Case& each : {Case{"as the version before wrote it", "", true},
                             {"with a spoiled company line", spoiled, true},
                             {"of another company", "", false},
                             {"of another, spoiled", spoiled, false}}) {
        SCOPED_TRACE(each.what);
        write(each.first, each.withOwn);
        const int linesBefore = int(auditTrail().size());

        const auto record = CfeRecord::read(ctx, CfeRecord::fileName, ours);

        // A spoiled line is one that could not be read, as any.
        QStringList trail = auditTrail().mid(linesBefore).filter("Registro");
        trail.removeIf([](const QString& line) { return line.contains("ilegibles"); });
        EXPECT_FALSE(record->holderOf(suppliers));
        EXPECT_FALSE(record->isSpent(suppliers));
        EXPECT_TRUE(record->reportsOf(day).empty());
        if (!each.withOwn) {
            EXPECT_FALSE(record->isSpent(invoice5));
            ASSERT_EQ(trail.size(), 2) << trail.join('\n').toStdString();
            EXPECT_EQ(trail[0], "Registro de CFE firmados de la empresa 219001110016, no de esta");
            continue;
        }
        expectSame(record->holderOf(invoice5), own);
        EXPECT_THAT(trail, testing::ElementsAre("Registro de CFE firmados: quitado CFE 111 A 5521, de 219001110016",
                                                "Registro de CFE firmados: quitado Reporte del 30/12/26 (1), de "
                                                "219001110016"));
        EXPECT_TRUE(fileBytes().startsWith("company\t" + ours.toUtf8() + "\t"));
        const auto again = CfeRecord::read(ctx, CfeRecord::fileName, ours);
        EXPECT_FALSE(again->isSpent(suppliers));
        expectSame(again->holderOf(invoice5), own);
        // What the spoiled line told stays unknown, as any line's.
        EXPECT_EQ(again->unreadableLines(), each.first.isEmpty() ? 0 : 1);
        EXPECT_EQ(auditTrail().mid(linesBefore).filter("quitado").size(), 2);
    }
}

// A record of the version before that holds only its own envelopes is named at the first start that reads it, before
// it tells anything new; one that holds only a signing that never had an envelope names no company, and is set aside.
TEST_F(Record, ARecordOfTheVersionBeforeIsNamedAtTheFirstStartThatReadsIt)
{
    const SignedCfe own = settled(invoice5, invoice, day, DgiState::Accepted);
    {
        const auto record = CfeRecord::read(ctx, CfeRecord::fileName);
        ASSERT_TRUE(record->noteSigned(own));
        ASSERT_TRUE(record->noteFiled(own.cfe, own.digest, own.envelopeReference, own.envelopeFile));
    }
    const QByteArray before = fileBytes();
    std::ignore = CfeRecord::read(ctx, CfeRecord::fileName, "219004560012");
    EXPECT_EQ(fileBytes(), before + fileBytes().mid(before.size()));
    EXPECT_TRUE(fileBytes().mid(before.size()).startsWith("company\t219004560012\t"));
    EXPECT_EQ(CfeRecord::read(ctx, CfeRecord::fileName, "219004560012")->holderOf(invoice5)->digest, own.digest);

    removeFile(CfeRecord::fileName);
    ASSERT_TRUE(CfeRecord::read(ctx, CfeRecord::fileName)->noteSigned(signing(ticket5, ticket, "unfiled", day)));
    const auto unnamed = CfeRecord::read(ctx, CfeRecord::fileName, "219004560012");
    EXPECT_FALSE(unnamed->isSpent(ticket5));
    EXPECT_THAT(auditTrail(), testing::Contains("Registro de CFE firmados sin empresa, no de esta"));
}

// Every text reads back as it was written, whatever it holds: a mark of the encoding that begins it, however many.
TEST_F(Record, ReadsEveryTextBackAsItWasWritten)
{
    const QString bom = QString(3, QChar(0xFEFF));
    const CfeNumber odd{111, "A B:C%20", 7};
    const CfeNumber marked{101, QString(2, QChar(0xFEFF)), 9};
    SignedCfe each = settled(odd, {bom + "FC A", 7}, day, DgiState::Accepted);
    each.envelopeFile = "Sob_" + each.envelopeReference + ".xml"; // made by hand: no issuer, and one "_" fewer
    SignedCfe plain = settled(ticket5, {"TK A", 5}, day, DgiState::Rejected);
    plain.reason = bom + "E03 firma" + QChar(0) + "\\\\t\\" + QChar(0xFFFE);
    SignedCfe series = settled(marked, {"FC B", 9}, day, DgiState::Rejected);
    series.reason = QString(QChar(0xFEFF)) + "E05";
    series.stamp = bom + series.stamp;
    {
        CfeRecord& record = CfeRecord::of(ctx);
        for (const SignedCfe& told : {each, plain, series}) {
            ASSERT_TRUE(record.noteSigned(told));
            ASSERT_TRUE(record.noteFiled(told.cfe, told.digest, told.envelopeReference, told.envelopeFile));
            ASSERT_TRUE(record.noteState(told.cfe, told.digest, told.state, told.reason));
        }
        ASSERT_TRUE(record.noteReportSigned(
            {.date = day, .sequence = 1, .file = bom + "Rep.xml", .counts = {odd, ticket5, {101, bom, 3}, marked}}));
        ASSERT_TRUE(record.noteReportFate(day, 1, ReportFate::Rejected, bom + "BR"));
    }
    for (int run = 0; run < 3; ++run) {
        const auto record = readAgain();
        expectSame(record->holderOf(odd), each);
        expectSame(record->signingWithDigest(plain.digest), plain);
        expectSame(record->holderOf(marked), series);
        const auto report = record->report(day, 1);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->file, bom + "Rep.xml");
        EXPECT_EQ(report->reason, bom + "BR");
        EXPECT_EQ(report->counts, (std::vector<CfeNumber>{odd, ticket5, {101, bom, 3}, marked}));
        EXPECT_EQ(record->unreadableLines(), 0);
        ASSERT_TRUE(record->compact());
    }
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

// Written whole, a record keeps of what settled long ago only its number; whatever else it holds reads as before,
// and what comes after is added to it.
TEST_F(Record, KeepsOfWhatSettledLongAgoOnlyItsNumber)
{
    const int days = CfeRecord::daysKeptWhole + 20;
    clock.time = DateTime{day, std::chrono::hours(12)};
    std::vector<SignedCfe> told;
    for (int number = 1; number <= days * 3; ++number) {
        // Three a day, the oldest first; every fifth number never signed here.
        if (number % 5 == 0)
            continue;
        told.push_back(settled({111, "A", number}, {"FC A", number}, day - days + (number - 1) / 3,
                               number % 7 == 0 ? DgiState::Rejected : DgiState::Accepted));
    }
    SignedCfe waiting = signing({101, "A", 1}, {"TK A", 1}, "still waiting", day - days);
    SignedCfe held = settled({101, "A", 2}, {"TK A", 2}, day - days, DgiState::Accepted);
    SignedCfe second = settled(held.cfe, {"TK B", 20}, day - days, DgiState::Accepted);
    second.second = true;
    const SignedReport oldReport{.date = day - days, .sequence = 1, .file = "Rep_1.xml", .counts = {told[0].cfe}};
    const SignedReport oldWaiting{.date = day - days + 1, .sequence = 1, .file = "Rep_2.xml"};
    const SignedReport recent{.date = day - 1, .sequence = 1, .file = "Rep_3.xml", .counts = {told.back().cfe}};
    {
        CfeRecord& record = CfeRecord::of(ctx);
        for (const SignedCfe& each : told) {
            ASSERT_TRUE(record.noteSigned(each));
            ASSERT_TRUE(record.noteFiled(each.cfe, each.digest, each.envelopeReference, each.envelopeFile));
            ASSERT_TRUE(record.noteState(each.cfe, each.digest, each.state));
        }
        ASSERT_TRUE(record.noteSigned(waiting));
        for (const SignedCfe& each : {held, second}) {
            ASSERT_TRUE(record.noteSigned(each));
            ASSERT_TRUE(record.noteFiled(each.cfe, each.digest, each.envelopeReference, each.envelopeFile));
            ASSERT_TRUE(record.noteState(each.cfe, each.digest, each.state));
        }
        for (const SignedReport& each : {oldReport, oldWaiting, recent})
            ASSERT_TRUE(record.noteReportSigned(each));
        ASSERT_TRUE(record.noteReportFate(oldReport.date, 1, ReportFate::Accepted));
        ASSERT_TRUE(record.noteReportFate(recent.date, 1, ReportFate::Accepted));
        ASSERT_TRUE(record.noteBuilt({}, {}, clock.time));
    }
    // A clock a year ahead does not make the days that the review still reports old.
    clock.time = DateTime{day + 365, std::chrono::hours(12)};
    ASSERT_TRUE(readAgain()->compact());
    // The kept, and those that stay whole however old.
    const auto keptWhole = std::ranges::count_if(
        told, [&](const SignedCfe& each) { return !(each.signedOn < day - CfeRecord::daysKeptWhole); });
    EXPECT_EQ(fileBytes().count("\ncfe\t"), keptWhole + 3);
    EXPECT_EQ(QDir().entryList({"*.tmp", "signed*"}, QDir::Files | QDir::Hidden), QStringList{CfeRecord::fileName});

    auto record = readAgain();
    const Date firstKept = day - CfeRecord::daysKeptWhole;
    EXPECT_EQ(record->wholeSince(), firstKept);
    EXPECT_TRUE(record->wasBuilt());
    for (const SignedCfe& each : told) {
        EXPECT_TRUE(record->isSpent(each.cfe)) << each.cfe.number;
        if (each.signedOn < firstKept) {
            EXPECT_FALSE(record->holderOf(each.cfe)) << each.cfe.number;
        } else {
            expectSame(record->holderOf(each.cfe), each);
        }
    }
    for (int number = 5; number <= days * 3; number += 5)
        EXPECT_FALSE(record->isSpent({111, "A", number})) << "never signed: " << number;
    EXPECT_FALSE(record->isSpent({111, "B", 1}));
    EXPECT_FALSE(record->isSpent({111, "A", days * 3 + 1}));
    // What waits, and a number that two signings share, stay whole.
    expectSame(record->holderOf(waiting.cfe), waiting);
    ASSERT_EQ(record->signingsOf(held.cfe).size(), 2U);
    expectSame(record->signingsOf(held.cfe)[1], second);
    EXPECT_TRUE(record->signedOn(day - days + 3).empty());
    EXPECT_EQ(record->signedOn(day - 1).size(), told.back().signedOn == day - 1 ? 2U : 3U);
    EXPECT_FALSE(record->report(oldReport.date, 1));
    EXPECT_TRUE(record->report(oldWaiting.date, 1));
    EXPECT_EQ(record->report(recent.date, 1)->counts, recent.counts);

    // What comes after is added, and a second compaction keeps what the first kept.
    ASSERT_TRUE(record->noteState(waiting.cfe, waiting.digest, DgiState::Accepted));
    ASSERT_TRUE(record->noteSigned(signing({111, "A", days * 3 + 1}, {"FC A", 9999}, "new", day)));
    ASSERT_TRUE(record->compact());
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(record->holderOf(waiting.cfe)->state, DgiState::Accepted);
        EXPECT_TRUE(record->isSpent({111, "A", days * 3 + 1}));
        EXPECT_TRUE(record->isSpent(told.front().cfe));
        EXPECT_FALSE(record->isSpent({111, "A", 5}));
        expectSame(record->holderOf(told.back().cfe), told.back());
        record = readAgain();
    }
}

// A doubt is a fact of the record: it lasts across runs and writings whole until each of its numbers is placed, by a
// signing or by the authority's answer, and then a line ends it.
TEST_F(Record, KeepsADoubtUntilEachOfItsNumbersIsPlaced)
{
    clock.time = DateTime{day, std::chrono::hours(12)};
    const RecordDoubt doubt{.type = 111, .series = "A", .from = 5, .to = 7, .since = clock.time};
    {
        CfeRecord& record = CfeRecord::of(ctx);
        ASSERT_TRUE(record.noteSigned(settled({111, "A", 6}, {"FC A", 6}, day, DgiState::Accepted)));
        ASSERT_TRUE(record.noteDoubt(doubt));
        ASSERT_TRUE(record.noteDoubt({.type = 101, .series = "A", .from = 1, .to = 1, .since = clock.time}));
        ASSERT_TRUE(record.settleDoubts(clock.time));
        EXPECT_EQ(record.doubts().size(), 2U);
    }
    ASSERT_TRUE(readAgain()->compact());
    auto record = readAgain();
    EXPECT_EQ(record->doubts().size(), 2U);
    EXPECT_EQ(record->doubtOver({111, "A", 7}), doubt);
    EXPECT_FALSE(record->doubtOver({111, "A", 8}));
    EXPECT_FALSE(record->doubtOver({111, "B", 6}));

    ASSERT_TRUE(record->noteSigned(settled({111, "A", 5}, {"FC A", 5}, day, DgiState::Accepted)));
    EXPECT_TRUE(record->doubtOver({111, "A", 7})) << "7 is not placed yet";
    ASSERT_TRUE(record->notePlacedByTheAuthority({111, "A", 7}));
    EXPECT_FALSE(record->doubtOver({111, "A", 5}));
    EXPECT_TRUE(record->isSpent({111, "A", 7}));
    EXPECT_EQ(fileBytes().count("\nsettled\t111\tA\t5\t7\t"), 1);
    record = readAgain();
    EXPECT_FALSE(record->doubtOver({111, "A", 6}));
    EXPECT_TRUE(record->isSpent({111, "A", 7}));
    EXPECT_TRUE(record->doubtOver({101, "A", 1}));
}

// A writing whole that the folder refused is not tried again at each line, but once the record has grown by half
// again or on another day; the trail says so once.
TEST_F(Record, WaitsADayToWriteItselfWholeAgainAfterItCouldNot)
{
    clock.time = DateTime{day, std::chrono::hours(12)};
    ASSERT_TRUE(CfeRecord::of(ctx).noteSigned(settled({111, "B", 1}, {"FC B", 1}, day, DgiState::Accepted)));
    // Some 9 MB of 160 days, long settled, which a writing whole would keep only the numbers of.
    std::vector<SignedCfe> old;
    for (int number = 1; number <= 32'000; ++number)
        old.push_back(settled({111, "A", number}, {"FC A", number}, day - 160 + number / 200, DgiState::Accepted));
    {
        const Unchangeable unchangeable(folder.path());
        if (!unchangeable.isSet())
            GTEST_SKIP() << "needs a file system whose folders can be made immutable, and the right to do so";
        ASSERT_TRUE(CfeRecord::of(ctx).noteBuilt(old, {}, clock.time));
        ASSERT_GE(CfeRecord::of(ctx).fileSize(), CfeRecord::smallestCompacted);
        for (int number = 2; number <= 21; ++number)
            ASSERT_TRUE(
                CfeRecord::of(ctx).noteSigned(settled({111, "B", number}, {"FC B", number}, day, DgiState::Accepted)));
    }
    ASSERT_TRUE(CfeRecord::of(ctx).noteSigned(settled({111, "B", 22}, {"FC B", 22}, day, DgiState::Accepted)));
    EXPECT_FALSE(fileBytes().contains("\ncompacted\t")) << "not again on the same day";

    clock.time = DateTime{day + 1, std::chrono::hours(9)};
    ASSERT_TRUE(CfeRecord::of(ctx).noteSigned(settled({111, "B", 23}, {"FC B", 23}, day + 1, DgiState::Accepted)));
    EXPECT_TRUE(fileBytes().contains("\ncompacted\t"));
    EXPECT_TRUE(CfeRecord::of(ctx).isSpent({111, "A", 1}));
    EXPECT_EQ(auditTrail(), QStringList{"No se pudo escribir entero el registro de CFE firmados signed-cfe.txt"});
}

// What the version before, which reads no ranges, appends under a number that a range holds is found by the next
// start, even when the record is written whole before it looks; what was written whole before it is not looked at.
TEST_F(Record, FindsTheSigningsAppendedUnderARangeThroughAWritingWhole)
{
    clock.time = DateTime{day, std::chrono::hours(12)};
    const SignedCfe old = settled(invoice5, invoice, day - 300, DgiState::Accepted);
    {
        CfeRecord& record = CfeRecord::of(ctx);
        ASSERT_TRUE(record.noteSigned(old));
        ASSERT_TRUE(record.noteFiled(old.cfe, old.digest, old.envelopeReference, old.envelopeFile));
        ASSERT_TRUE(record.noteState(old.cfe, old.digest, old.state));
        const SignedCfe oldTicket = settled(ticket5, ticket, day - 300, DgiState::Accepted);
        ASSERT_TRUE(record.noteBuilt({oldTicket}, {}, clock.time));
        std::vector<SignedCfe> later;
        for (int each = 0; each <= CfeRecord::daysKeptWhole; ++each)
            later.push_back(settled({101, "B", each + 1}, {"TK B", each + 1}, day - each, DgiState::Accepted));
        ASSERT_TRUE(record.noteBuilt(later, {}, clock.time));
        ASSERT_TRUE(record.compact());
        ASSERT_TRUE(record.signingsOf(invoice5).empty());
    }
    const SignedCfe before = settled(invoice5, {"FD A", 5}, day, DgiState::Accepted);
    ASSERT_TRUE(readAgain()->noteSigned(before));
    // The range's own holder, which an earlier version took in again as a second of itself.
    SignedCfe itself = settled(ticket5, ticket, day - 300, DgiState::Signed);
    itself.second = true;
    ASSERT_TRUE(readAgain()->noteSigned(itself));
    EXPECT_EQ(readAgain()->signingsUnderRanges().size(), 1U);
    ASSERT_TRUE(readAgain()->compact());

    auto record = readAgain();
    EXPECT_TRUE(record->signingsOf(ticket5).empty());
    EXPECT_TRUE(record->isSpent(ticket5));
    ASSERT_EQ(record->signingsUnderRanges().size(), 1U);
    EXPECT_EQ(record->signingsUnderRanges()[0].digest, before.digest);
    EXPECT_FALSE(record->holderOf(invoice5)) << "a range holds it";
    ASSERT_TRUE(record->noteSecond(invoice5, before.digest));
    record = readAgain();
    EXPECT_TRUE(record->signingsUnderRanges().empty());
    EXPECT_TRUE(record->signingsOf(invoice5).at(0).second);
}

// Days signed under a clock a year ahead, or set far back, do not push out of what is kept whole the days that the
// review of the daily reports needs once the clock is set right: each day keeps its CFEs and its reports' states
// through every writing whole, whenever it is written and read.
TEST_F(Record, KeepsWholeWhatTheReviewNeedsWhateverTheClockSaysAroundAWritingWhole)
{
    const int realDays = CfeRecord::daysKeptWhole + 20;
    const Date last = day;
    const auto signDay = [&](CfeRecord& record, Date date, int number) {
        const SignedCfe each = settled({111, "A", number}, {"FC A", number}, date, DgiState::Accepted);
        ASSERT_TRUE(record.noteSigned(each));
        ASSERT_TRUE(record.noteFiled(each.cfe, each.digest, each.envelopeReference, each.envelopeFile));
        ASSERT_TRUE(record.noteState(each.cfe, each.digest, each.state));
        ASSERT_TRUE(record.noteReportSigned({.date = date,
                                             .sequence = 1,
                                             .file = "Rep_219004560012_" + date.toCompact() + "_1.xml",
                                             .counts = {each.cfe}}));
        ASSERT_TRUE(record.noteReportFate(date, 1, ReportFate::Accepted));
    };
    struct Case {
        const char* what;
        int shift; ///< of the clock, in days, while the last days were signed and the record was written whole
        int days;  ///< signed under that clock
    };
    for (const Case& each : {Case{"a year ahead for five weeks", 365, 35}, {"200 days back", -200, 30}}) {
        SCOPED_TRACE(each.what);
        removeFile(CfeRecord::fileName);
        ctx.cfeRecord.reset();
        clock.time = DateTime{last, std::chrono::hours(12)};
        {
            CfeRecord& record = CfeRecord::of(ctx);
            int number = 0;
            for (Date date = last - realDays + 1; date <= last; date = date + 1)
                signDay(record, date, ++number);
            for (int shifted = 1; shifted <= each.days; ++shifted)
                signDay(record, last + each.shift + shifted, ++number);
        }
        clock.time = DateTime{last + each.shift + each.days, std::chrono::hours(12)};
        ASSERT_TRUE(readAgain()->compact());
        clock.time = DateTime{last + 1, std::chrono::hours(3)};
        ASSERT_TRUE(readAgain()->compact());

        const auto record = readAgain();
        for (Date date = last - 100; date <= last; date = date + 1) {
            EXPECT_EQ(record->signedOn(date).size(), 1U) << date.toText().toStdString();
            EXPECT_EQ(record->report(date, 1).value_or(SignedReport()).state, ReportFate::Accepted)
                << date.toText().toStdString();
        }
    }
}

class RecordOnPostgres : public PostgresTest {};

// A compaction that cannot be written leaves the record and its file as they were.
TEST_F(RecordOnPostgres, KeepsItsFileAsItWasWhenItCannotBeWrittenWhole)
{
    const Date day{2026, 12, 30};
    CfeRecord& record = CfeRecord::of(ctx);
    ASSERT_TRUE(record.noteSigned(signing(invoice5, {"FC A", 5}, "first", day)));
    const QByteArray before = readFile(CfeRecord::fileName).value_or("");
    {
        const FullDisk full(10);
        EXPECT_FALSE(record.compact());
    }
    EXPECT_EQ(readFile(CfeRecord::fileName), before);
    EXPECT_EQ(QDir().entryList({"*.tmp", "signed*"}, QDir::Files | QDir::Hidden), QStringList{CfeRecord::fileName});
    ASSERT_TRUE(record.noteSigned(signing(ticket5, {"TK A", 5}, "second", day)));
    const auto again = CfeRecord::read(ctx, CfeRecord::fileName);
    EXPECT_TRUE(again->holderOf(ticket5));
    EXPECT_TRUE(again->holderOf(invoice5));
    EXPECT_EQ(auditTrail(), QStringList{"No se pudo escribir entero el registro de CFE firmados signed-cfe.txt"});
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
    const std::size_t held = heap() - before;
    EXPECT_LE(held / signings, CfeRecord::bytesPerSettledCfe * 5 / 4);
    // Its own count, which the soak takes away from the daemon's memory, is the heap's but for the room made ahead.
    EXPECT_LE(record->heldBytes(), held);
    EXPECT_GE(record->heldBytes(), held * 7 / 8);
    EXPECT_EQ(record->holderOf({111, "A", 4321})->stamp, (day - 4321 / 20).toIso() + "T14:00:02+00:00");
}

} // namespace
} // namespace telvoran
