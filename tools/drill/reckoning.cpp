/*
 * Judges what the drill left behind, by holding the rows, the files, the record of signings and
 * the outside world against each other. Before that, seedOldSignings fills the record with numbers
 * of long ago, which signedRecord later expects to find again. Afterwards, reckon gathers one
 * Finding from each check, tells them in order and returns their faults together. The ledger is
 * measured against a second company, in which the same documents are posted without trouble.
 */
#include "drill/reckoning.h"

#include "accounting/sales_posting.h"
#include "einvoice/store/cfe_record.h"
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "sandbox/inspection.h"
#include "sandbox/judge.h"
#include "tables/currencies.h"
#include "tables/documents.h"
#include "tables/jobs.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>

#include <sstream>

namespace telvoran::drill {

using namespace sandbox;

namespace {

/// The record's CFEs of long ago: so many days of them, the last well before the days whose signings it keeps whole,
/// in a series of their own. Enough that the record is written whole at the first start.
constexpr int oldDays = 300;
// With 300 days this makes 33,000 CFEs, numbered from 1 to 33,000 without a gap.
constexpr int oldCfesADay = 110;
const CfeNumber firstOld{101, "Z", 1};

// Counted back from the company's today, so that the last of the old days, 299 days later, is one
// day older than daysKeptWhole.
Date firstOldDay(const Company& company)
{
    return company.today() - oldDays - CfeRecord::daysKeptWhole;
}

/// What was looked at, and what is wrong with it.
struct Finding {
    // Worded as if all were well, and told in either case; it holds only when there are no faults.
    QString summary;
    QStringList faults{};
};

/// How often each text has been met.
using Tally = QHash<QString, int>;

// All meetings less the different texts: counts of 1, 3 and 1 make 5 - 3 = 2 repeats.
int repeatsIn(const Tally& tally)
{
    return std::accumulate(tally.begin(), tally.end(), 0) - static_cast<int>(tally.size());
}

// Only today's documents. The date is added as the last parameter because its question mark comes
// last, after those of the condition. A condition with an OR needs brackets of its own, or the AND
// that follows would bind to its last part alone.
Rows documentsOf(Company& company, const QString& condition = "1 = 1", Parameters parameters = {})
{
    parameters.emplace_back(company.today());
    return company.db().all("SELECT DocuTip, DocuNro, DocuSobre, DocuDigest, DocuStatDG FROM DOCUME WHERE " + condition
                                + " AND DocuFchEmi = ? ORDER BY DocuTip, DocuNro",
                            parameters);
}

QString nameOf(const Row& document)
{
    return document[DOCUME::DocuTip] + formatNumber(document[DOCUME::DocuNro], 8);
}

// A file that cannot be read is parsed as an empty text, so that the check goes on and tells of it
// instead of stopping.
ParsedXml parsedFile(const QString& path)
{
    return ParsedXml::parse(readFile(path).value_or(""));
}

// Looks into subfolders too. The mask ignores case, as QDirIterator does unless told otherwise, so
// "sob*" also finds "Sob_…".
std::vector<ParsedXml> filesIn(const Company& company, const QString& folder, const QString& mask)
{
    std::vector<ParsedXml> files;
    for (QDirIterator each(company.pathOf(folder), {mask}, QDir::Files, QDirIterator::Subdirectories); each.hasNext();)
        files.push_back(parsedFile(each.next()));
    return files;
}

Finding documents(Company& company, OutsideWorld& world)
{
    // The inspection also writes to a stream. That text is dropped here, and only the faults it
    // returns are kept.
    std::ostringstream unread;
    Finding finding{
        QString("%1 documents, each under one signature and in the authority's state; %2 envelopes were sent")
            .arg(documentsOf(company).size())
            .arg(world.standIn.received(Service::Envelope).size()),
        inspectDocuments(company, world, company.today(), unread)};

    // The digest of the signature ties a row to its envelope, whatever the file is called.
    QSet<QString> accepted;
    QSet<QString> rejected;
    for (const ParsedXml& envelope : filesIn(company, "EFACTUR/ACEPTADS", "sob*"))
        accepted << envelope.text("DigestValue");
    for (const ParsedXml& envelope : filesIn(company, "EFACTUR/RECHAZDS", "sob*"))
        rejected << envelope.text("DigestValue");
    for (const Row& document : documentsOf(company)) {
        // Blanks around the stored digest would make it differ from the one in the file.
        const QString digest = trimBlanks(document[DOCUME::DocuDigest]);
        // An auditor reads the folder as the state.
        if (document.as<DgiState>(DOCUME::DocuStatDG) == DgiState::Accepted && !accepted.contains(digest))
            finding.faults << nameOf(document) + " is accepted, but its envelope is not filed among the accepted";
        else if (!accepted.contains(digest) && !rejected.contains(digest))
            finding.faults << nameOf(document) + " has no filed envelope";
        if (isBlank(document[DOCUME::DocuSobre]))
            finding.faults << nameOf(document) + " does not name its envelope";
    }
    return finding;
}

// By now all work must be done, so a file that is only on its way is a fault as well as a broken
// one.
Finding files(Company& company)
{
    std::ostringstream unread;
    QStringList faults = inspectFiles(company, unread);
    int count = 0;
    const QDir tree(company.pathOf("EFACTUR"));
    // Hidden files must be asked for, or the unfinished ones among them would be passed over.
    for (QDirIterator each(tree.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); each.hasNext();
         ++count) {
        // Relative to EFACTUR, so a path without a slash lies at the top, not yet moved into a
        // folder.
        const QString path = tree.relativeFilePath(each.next());
        if (each.fileInfo().isHidden() || !parsedFile(each.filePath()))
            faults << path + " is an unfinished file";
        else if (!path.contains(u'/') || path.startsWith("RECIBIDS/"))
            faults << path + " is still waiting";
    }
    return {QString("%1 files in EFACTUR, each whole and filed; the signed ones verify%2")
                .arg(count)
                .arg(schemasAvailable() ? " and validate" : ""),
            faults};
}

/// Counts the sound attachments that went to an address, by what tells them apart.
Tally mailedTo(OutsideWorld& world, const char* address, const std::function<QString(const ParsedXml&)>& keyOf)
{
    // An attachment whose signature does not verify is not counted, so a document or envelope
    // answered only by such a one shows up as never answered.
    Tally tally;
    for (const ReceivedMail& mail : world.mailTo(address)) {
        for (const MailAttachment& attachment : mail.attachments) {
            if (signedDocumentFault(QString::fromUtf8(attachment.bytes)).isEmpty())
                ++tally[keyOf(ParsedXml::parse(attachment.bytes))];
        }
    }
    return tally;
}

Finding suppliersEnvelopes(Company& company, OutsideWorld& world, const SupplierEnvelopes& envelopes)
{
    // The key is the kind of answer and the number of the envelope it answers, such as
    // "ACKSobre17" and "ACKCFE17", so the two answers are counted apart.
    const Tally answers = mailedTo(world, OutsideWorld::supplierMail,
                                   [](const ParsedXml& answer) { return answer.name() + answer.text("IDEmisor"); });
    Finding finding{QString("%1 suppliers' envelopes, each kept once and given both answers; %2 answers went again")
                        .arg(envelopes.size())
                        .arg(repeatsIn(answers))};
    Tally kept;
    // The company's own envelopes are filed in the same folder; the name of the root element sets
    // the suppliers' apart.
    for (const ParsedXml& envelope : filesIn(company, "EFACTUR/ACEPTADS", "sob*")) {
        if (envelope.name() == "EnvioCFE_entreEmpresas")
            ++kept[envelope.text("Idemisor")];
    }
    for (const auto& [number, name] : envelopes) {
        const QString id = QString::number(number);
        // An envelope that was never filed reads as 0 here, and one filed twice as 2; both are
        // faults. Answers are judged more mildly: one must have gone out, and repeats are only
        // told in the summary, since a program killed after sending cannot know that it has sent.
        if (kept[id] != 1)
            finding.faults << name + QString(" is kept %1 times").arg(kept[id]);
        for (const char* answer : {"ACKSobre", "ACKCFE"}) {
            if (!answers.contains(answer + id))
                finding.faults << name + " got no " + answer;
        }
    }
    return finding;
}

Finding addendumCopies(Company& company, OutsideWorld& world)
{
    // Customers' copies are told apart by their digest, which the row has too.
    const Tally copies =
        mailedTo(world, OutsideWorld::customerMail, [](const ParsedXml& copy) { return copy.text("DigestValue"); });
    // Owed are today's documents of every debtor with the customer's tax number. A copy that went
    // twice is no fault, only one that never went.
    const Rows owed = documentsOf(company, "Nro_deudor IN (SELECT Nro_deudor FROM DEUDOR WHERE Ruc_deudor = ?)",
                                  {QString(OutsideWorld::customerTaxId)});
    Finding finding{QString("%1 addendum copies, each mailed; %2 went again").arg(owed.size()).arg(repeatsIn(copies))};
    for (const Row& document : owed) {
        if (!copies.contains(trimBlanks(document[DOCUME::DocuDigest])))
            finding.faults << nameOf(document) + " was never mailed to its customer";
    }
    return finding;
}

Finding dailyReport(Company& company, OutsideWorld& world)
{
    // Each entry is a report's number and its state, so a filed report with SecEnvio 2 needs "2
    // AR" among them.
    const QStringList known = world.standIn.authority().reportsOf(company.today());
    Finding finding{"The daily report is accepted and filed, and counts every document; the authority has "
                    + known.join(", ")};
    const auto filed = filesIn(company, "EFACTUR/ACEPTADS", "rep_*_" + company.today().toCompact() + "_*");
    // The size is tested first, so `front` is not reached when nothing is filed. The count is
    // looked at only when there is exactly one report, and a count that is no number reads as 0.
    if (filed.size() != 1 || !known.contains(filed.front().text("SecEnvio") + " AR"))
        finding.faults << "There is not just one accepted daily report on file";
    else if (const QString count = filed.front().text("CantComprobantes");
             count.toULongLong() != documentsOf(company).size())
        finding.faults << "The daily report counts " + count + " documents";
    return finding;
}

/// Of the CFEs signed long ago, those that it no longer keeps whole are still spent numbers, and none of its days is
/// kept whole that it need not keep: a kill in the middle of writing it whole lost nothing, and left it written.
void oldSignings(const CfeRecord& record, const Company& company, Finding& finding)
{
    // Asks for each number that seedOldSignings wrote, by the same constants, so a single lost one
    // shows.
    int spent = 0;
    for (int number = firstOld.number; number < firstOld.number + oldDays * oldCfesADay; ++number)
        spent += record.isSpent({firstOld.type, firstOld.series, number}) ? 1 : 0;
    if (spent != oldDays * oldCfesADay)
        finding.faults << QString("Of the %1 CFEs signed long ago, the record has %2 as spent")
                              .arg(oldDays * oldCfesADay)
                              .arg(spent);
    // The seeding leaves this at the first old day, and makes sure of it. A later day therefore
    // proves that the record has since been written whole, and the very first CFE must then be
    // known only as a spent number, without its signing.
    const Date wholeSince = record.wholeSince();
    if (wholeSince.isEmpty() || !(firstOldDay(company) < wholeSince))
        finding.faults << "The record was never written whole";
    else if (record.holderOf(firstOld))
        finding.faults << "The record keeps whole what it no longer needs";
    finding.summary += QString("; of %1 CFEs signed long ago, %2 are spent, and those before the %3 only that")
                           .arg(oldDays * oldCfesADay)
                           .arg(spent)
                           .arg(wholeSince.toText());
}

} // namespace

// Puts 33,000 accepted signings into the company's record through CfeRecord itself, so that the
// file is just as the program would write it. Throws when the result would not put the program's
// compacting to the test.
void seedOldSignings(Company& company)
{
    std::vector<SignedCfe> signings;
    const QString issuer = company.taxId();
    for (int day = 0; day < oldDays; ++day) {
        const Date signedOn = firstOldDay(company) + day;
        for (int each = 0; each < oldCfesADay; ++each) {
            // The numbers run on from day to day: the sixth CFE of the third day has 1 + 2 * 110 +
            // 5 = 226.
            const int number = firstOld.number + day * oldCfesADay + each;
            // The type goes before seven digits of number, so 101 and 226 give 1010000226. Widened
            // before the multiplication, as types from 215 on would overflow an int.
            const qint64 envelope = qint64(firstOld.type) * 10'000'000 + number;
            const QString reference = signedOn.toCompact() + u'_' + QString::number(envelope);
            // The digest is the SHA-1 of the number, so each signing has its own, in the usual
            // form and the same at every run.
            signings.push_back(
                {.cfe = {firstOld.type, firstOld.series, number},
                 .authorisation = 90'000'000'001,
                 .issued = signedOn,
                 .stamp = signedOn.toIso() + "T10:00:00-03:00",
                 .signedOn = signedOn,
                 .document = {"TCKZZ Z", number},
                 .digest = QString::fromLatin1(
                     QCryptographicHash::hash(QByteArray::number(number), QCryptographicHash::Sha1).toBase64()),
                 .envelopeNumber = envelope,
                 .envelopeReference = reference,
                 .envelopeFile = "Sob_" + issuer + u'_' + reference + ".xml",
                 .state = DgiState::Accepted});
        }
    }
    // Written when the last of them was signed, and so whole.
    class Then final : public Clock {
    public:
        // Stands still at noon. The offset of three hours behind and the UTC time of 15:00 must
        // agree, as a caller may use either.
        explicit Then(Date day) : m_now{day, std::chrono::hours(12)} {}
        [[nodiscard]] DateTime now() const override { return m_now; }
        [[nodiscard]] std::chrono::minutes utcOffset() const override { return std::chrono::hours(-3); }
        [[nodiscard]] DateTime utcNow() const override { return m_now + std::chrono::hours(3); }

    private:
        DateTime m_now;
    } then(firstOldDay(company) + CfeRecord::daysKeptWhole);
    // The company's own context in all but the clock. By that clock the first old day is exactly
    // daysKeptWhole back, so it is still one to be kept whole.
    Context& now = company.context();
    Context ctx{now.db, then, now.op, now.host, now.settings};
    const auto record = CfeRecord::read(ctx, company.pathOf(CfeRecord::fileName), issuer);
    // Besides being written, the record must be large enough to be compacted later and still whole
    // from the first old day. Otherwise oldSignings could not tell whether the program ever
    // compacted it.
    if (!record->noteBuilt(signings, {}, then.now()) || record->fileSize() < CfeRecord::smallestCompacted
        || record->wholeSince() != firstOldDay(company))
        throw std::runtime_error("Cannot leave the record of long ago in the working folder.");
}

namespace {

/// The program's record of what it signed agrees with the rows, the files and the authority: every document's
/// signing holds its number, in the state that the row and the authority give it, and names its filed envelope; a
/// signing that no row holds was never committed, and never reached the authority.
Finding signedRecord(Company& company, OutsideWorld& world)
{
    // Read from the file as it lies there now, so it shows what outlasted the kills and not what a
    // program had in memory.
    const auto record = CfeRecord::read(company.context(), company.pathOf(CfeRecord::fileName));
    Finding finding{"The record of what was signed has every document, in its state, with its filed envelope"};
    // Names in small letters, as are the record's when they are looked up, so a difference in case
    // is no fault.
    QSet<QString> filed;
    for (const char* folder : {"EFACTUR/ACEPTADS", "EFACTUR/RECHAZDS"}) {
        for (QDirIterator each(company.pathOf(folder), {"sob*"}, QDir::Files, QDirIterator::Subdirectories);
             each.hasNext();)
            filed << QFileInfo(each.next()).fileName().toLower();
    }
    const TaxAuthority& authority = world.standIn.authority();
    QSet<QString> held;
    for (const Row& document : documentsOf(company)) {
        const QString digest = trimBlanks(document[DOCUME::DocuDigest]);
        // Looked up by digest first and then by number, as the two must lead to the same signing.
        // A number given out twice would be found under another digest.
        const auto signing = record->signingWithDigest(digest);
        if (!signing) {
            finding.faults << nameOf(document) + " is not in the record of what was signed";
            continue;
        }
        // Remembered, so that the signings left over below are those without a row.
        held << digest;
        const auto holder = record->holderOf(signing->cfe);
        if (!holder || holder->digest != digest)
            finding.faults << nameOf(document) + ": the record has its CFE number for another signing";
        if (signing->state != document.as<DgiState>(DOCUME::DocuStatDG))
            finding.faults << nameOf(document)
                                  + QString(": the record has state %1, the row %2")
                                        .arg(int(signing->state))
                                        .arg(int(document.as<DgiState>(DOCUME::DocuStatDG)));
        // Both sides are yes or no, so it is a fault when the authority has accepted and the
        // record has not, and also the other way round. Other states are not told apart here.
        const QString atAuthority = authority.stateOf({signing->cfe.type, signing->cfe.series, signing->cfe.number});
        if ((atAuthority == u"AE") != (signing->state == DgiState::Accepted))
            finding.faults << nameOf(document) + ": the record has state " + QString::number(int(signing->state))
                                  + ", the authority \"" + atAuthority + u'"';
        if (!filed.contains(signing->envelopeFile.toLower()))
            finding.faults << nameOf(document) + ": the record names the envelope \"" + signing->envelopeFile
                                  + "\", which is not filed";
    }
    int neverCommitted = 0;
    // Only today's are gone through, so the seeded ones, all older, are not taken for signings
    // without a row.
    for (const SignedCfe& signing : record->signedOn(company.today())) {
        if (held.contains(signing.digest))
            continue;
        // Such a signing is no fault in itself: a kill between the record and the commit leaves
        // one. It becomes a fault when it names an envelope or the authority knows its number, for
        // then it went further than its row.
        ++neverCommitted;
        if (!signing.envelopeFile.isEmpty())
            finding.faults << "The record has " + cfeNumberText(signing.cfe) + " filed, but no row holds its signing";
        if (!authority.stateOf({signing.cfe.type, signing.cfe.series, signing.cfe.number}).isEmpty())
            finding.faults << "The authority has " + cfeNumberText(signing.cfe) + ", which no row holds";
    }
    finding.summary += QString("; %1 signings that a kill cut short before their rows").arg(neverCommitted);
    // Adds its faults and its part of the summary to this finding, as it needs the same record.
    oldSignings(*record, company, finding);
    return finding;
}

/// Sums in pesos, by what they are the sums of.
using Sums = std::map<QString, Decimal>;

/// The query gives an account, a branch, a side and an amount. They are added here, where it is exact.
Sums sumsOf(Database& db, const Sql& query)
{
    // An amount of zero makes no entry, so a missing name means a sum of zero, which is how
    // differences reads it.
    Sums sums;
    for (const Row& row : db.all(query)) {
        if (!row.number(3).isZero())
            sums[QString("Account %1, branch %2, side %3").arg(row.number(0).toString(3), row.text(1), row.text(2))] +=
                row.number(3);
    }
    return sums;
}

// Takes both as copies, because it fills in what either lacks with zero. If only the expected sums
// have an account, with 2.00, it is still compared, as 0.00 against 2.00, and is a fault.
QStringList differences(Sums found, Sums expected, const QString& source)
{
    for (const auto& [name, sum] : expected)
        found.try_emplace(name);
    QStringList faults;
    for (const auto& [name, sum] : found) {
        if (sum != expected[name])
            faults << QString("%1: the lines add up to %2, %3 to %4")
                          .arg(name, sum.toString(2), source, expected[name].toString(2));
    }
    return faults;
}

// Calls the posting function directly, one document after another, without the daemon or its jobs.
// The day's dollar rate is inserted before the first of them. Meant to be run once on a company,
// as it posts whatever it finds.
void postInOneGo(Company& company)
{
    company.db().insert(COTIZA::table, {COTIZA::Cod_moneda(dollarCurrency), COTIZA::Fecha_coti(company.today()),
                                        COTIZA::Imp_cotiz(OutsideWorld::dollarRate())});
    for (const Row& document : documentsOf(company, "(DocuTip LIKE 'FC%' OR DocuTip LIKE 'DC%')"))
        pasiven2(company.context(), {document[DOCUME::DocuTip], document[DOCUME::DocuNro]});
}

/// Lines are merged, so a document posted twice shows only in the sums.
Finding ledger(Company& company, Company& untroubled)
{
    // The untroubled company must have the same documents of today, none of them posted yet, or
    // the sums would differ for reasons that have nothing to do with the kills.
    const Sql lines = "SELECT Cod_imputa, RengSucu, Debe_haber, Imp_mn FROM LINAST";
    // A balance has both sides in one row; this makes two rows of it, in the form that sumsOf
    // reads. It must be UNION ALL: a plain UNION would merge equal rows, and an account with 100
    // in each of two months would add up to 100 instead of 200.
    const Sql balances = "SELECT Cod_imputa, SucuCod, 'D', RubMnD FROM COSAME"
                         " UNION ALL SELECT Cod_imputa, SucuCod, 'H', RubMnC FROM COSAME";
    postInOneGo(untroubled);
    // Used for both comparisons: with the untroubled lines it shows what was posted twice or not
    // at all, with the balances whether lines and totals were changed together.
    const Sums posted = sumsOf(company.db(), lines);

    std::ostringstream unread;
    Finding finding{
        QString("%1 documents posted, to the cent as without any trouble; totals and balances equal the lines")
            .arg(documentsOf(company, "DocuNAsie > 0").size()),
        inspectEntries(company, unread)};
    finding.faults += differences(posted, sumsOf(untroubled.db(), lines), "those of an untroubled posting");
    finding.faults += differences(posted, sumsOf(company.db(), balances), "the monthly balances");
    // One row is enough to know that some job is left in another state.
    if (company.db().first("SELECT CoboStat FROM COBOL WHERE CoboStat <> ?", {JobState::Done}))
        finding.faults << "A posting job is not done";
    return finding;
}

} // namespace

// All checks are done, in the order written, before the first line is told, so an exception in one
// of them leaves nothing printed. The ledger's check also posts into the untroubled company, so
// this cannot be repeated on the same one.
QStringList reckon(Company& company, OutsideWorld& world, const SupplierEnvelopes& envelopes, Company& untroubled,
                   std::ostream& out)
{
    QStringList faults;
    for (const Finding& finding : {documents(company, world), signedRecord(company, world), files(company),
                                   suppliersEnvelopes(company, world, envelopes), addendumCopies(company, world),
                                   dailyReport(company, world), ledger(company, untroubled)}) {
        out << (finding.faults.isEmpty() ? "  holds  " : "  FAILS  ") << finding.summary.toStdString() << ".\n";
        faults += finding.faults;
    }
    // These belong to no finding, so the drill can fail although every line above says that it
    // holds.
    for (const QString& complaint : world.standIn.complaints())
        faults << "The stand-in complains: " + complaint;
    return faults;
}

} // namespace telvoran::drill
