#include "einvoice/exchange/daily_report.h"
#include "einvoice/exchange/outbox.h"
#include "einvoice/exchange/received_envelopes.h"
#include "einvoice/exchange/report_sending.h"
#include "einvoice/exchange/state_query.h"
#include "einvoice/issuing/issuing.h"
#include "einvoice/store/cfe_record.h"
#include "exchange_fixture.h"
#include "tables/installation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace telvoran {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using namespace std::chrono_literals;

const DocumentKey invoice{"FCFAC A", 1234};
const DocumentKey ticket{"FCTIK A", 7};
const Date signingDay(2026, 3, 10);

/// Copies a file, or a folder's files and those of its subfolders, hidden ones too, over what the other holds.
void copyTree(const QString& from, const QString& to)
{
    const auto copy = [](const QString& source, const QString& target) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path())) << target.toStdString();
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(source, target)) << target.toStdString();
    };
    ASSERT_TRUE(QFileInfo::exists(from)) << from.toStdString();
    if (QFileInfo(from).isFile())
        return copy(from, to);
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        copy(source, to + source.mid(from.size()));
    }
}

/// "CantComprobantes: type series first-last …" of a daily report.
QString countedIn(const QByteArray& report)
{
    const sandbox::ParsedXml read = sandbox::ParsedXml::parse(QString::fromUtf8(report));
    QStringList ranges{read.text("CantComprobantes") + ':'};
    for (const sandbox::ParsedXml& kind : read.all("RsmnData")) {
        for (const sandbox::ParsedXml& range : kind.all("RDU_Item"))
            ranges << range.text("Serie") + ' ' + range.text("NroDesde") + '-' + range.text("NroHasta");
    }
    return ranges.join(' ');
}

/// A company of its own database and working folder, with its own stand-in for the authority.
class Company : public ExchangeTest {
public:
    explicit Company(Dialect dialect) : ExchangeTest(dialect) {}

    void TestBody() override {}

    [[nodiscard]] bool isConnected() const { return db.isConnected(); }

    void becomeAnotherCompany(const QString& taxId)
    {
        sandbox::writeCompanyCertificate(folder.path("segunda"), {.company = "Segunda S.R.L.", .taxId = taxId});
        setCompany(
            {EMPRES::Ruc_empres(taxId), EMPRES::Des_empres("Segunda S.R.L."), EMPRES::EmprCertif("segunda.pem")});
    }

    /// The daemon starts over the working folder as it now is.
    void start() { ctx.cfeRecord.reset(); }

    /// The daemon's passes of a day: each document signed, sent and accepted; the next day, the day's report.
    void workADay(const std::vector<DocumentKey>& keys)
    {
        for (const DocumentKey& key : keys)
            pdaemdgi(ctx, addDocument(key, key == ticket ? walkInCustomer : companyCustomer));
        pdaemdgi2(ctx);
        for (const DocumentKey& key : keys)
            pdaemdgi3(ctx, key);
        clock.advance(24h);
        report = prepdiar(ctx, signingDay);
        reportText = readFile(report.file).value_or(QByteArray());
        pdaemdgi4(ctx);
    }

    DailyReport report;
    QByteArray reportText;

    static QString companyTaxIdText() { return companyTaxId; }
    static constexpr int companyCustomerNumber = companyCustomer;

    using ExchangeTest::addDocument;
    using ExchangeTest::auditTrail;
    using ExchangeTest::authority;
    using ExchangeTest::ctx;
    using ExchangeTest::folder;
    using ExchangeTest::standIn;
    using ExchangeTest::stateOf;
    using ExchangeTest::store;
    using ExchangeTest::supplierEnvelope;
};

class SecondCompany : public testing::TestWithParam<Dialect> {};

INSTANTIATE_TEST_SUITE_P(OnBothEngines, SecondCompany, testing::Values(Dialect::Sqlite, Dialect::PostgreSql));

/// How the copied record names its company.
enum class Named { AsWritten, NotAtAll, Spoiled };

/// The record as it arrives: as this version wrote it; as the version before did, with no `company` line; or with
/// that line spoiled.
void nameRecord(const QString& path, Named named)
{
    QByteArray bytes = readFile(path).value_or(QByteArray());
    ASSERT_TRUE(bytes.startsWith("company\t")) << bytes.left(40).toStdString();
    const qsizetype end = bytes.indexOf('\n') + 1;
    if (named == Named::NotAtAll)
        bytes.remove(0, end);
    if (named == Named::Spoiled)
        bytes.replace(end - 5, 4, "0000");
    ASSERT_TRUE(writeFile(path, bytes));
}

// A working folder copied from a company that has signed and reported starts another company, with a database of
// its own: its first invoice holds the very number that the copied record holds, and is signed; its report of the day
// counts its own CFE alone. So also where the record names no company, as the version before wrote it, or its
// `company` line is spoiled: what it holds names the first company.
TEST_P(SecondCompany, SignsItsOwnFirstInvoiceAndReportsOnlyItsOwnCfesFromACopiedWorkingFolder)
{
    for (const Named named : {Named::AsWritten, Named::NotAtAll, Named::Spoiled}) {
        SCOPED_TRACE(int(named));
        const QString secondTaxId = "217777770013";
        const auto first = std::make_unique<Company>(GetParam());
        if (!first->isConnected())
            GTEST_SKIP() << "needs PostgreSQL: use ./run test, or tools/with-postgres";
        first->workADay({invoice, ticket});
        ASSERT_EQ(first->stateOf(invoice), DgiState::Accepted);
        ASSERT_EQ(first->stateOf(ticket), DgiState::Accepted);
        ASSERT_EQ(countedIn(first->reportText), "2: A 7-7 A 1234-1234");
        ASSERT_THAT(first->authority.reportsOf(signingDay), ElementsAre("1 AR"));

        const auto second = std::make_unique<Company>(GetParam());
        second->becomeAnotherCompany(secondTaxId);
        copyTree(first->folder.path(CfeRecord::fileName), second->folder.path(CfeRecord::fileName));
        copyTree(first->folder.path("EFACTUR"), second->folder.path("EFACTUR"));
        nameRecord(second->folder.path(CfeRecord::fileName), named);
        second->start();

        second->workADay({invoice});

        EXPECT_EQ(second->stateOf(invoice), DgiState::Accepted);
        EXPECT_THAT(second->auditTrail().filter("Sin Firmar"), IsEmpty());
        QStringList recordTrail = second->auditTrail().filter("Registro de CFE firmados");
        recordTrail.removeIf([](const QString& line) { return line.contains("ilegibles"); });
        ASSERT_EQ(recordTrail.size(), 2) << recordTrail.join('\n').toStdString();
        EXPECT_EQ(recordTrail[0], "Registro de CFE firmados de la empresa 210000000019, no de esta");
        EXPECT_TRUE(recordTrail[1].startsWith("Registro de CFE firmados apartado como signed-cfe.txt.apartado-"));
        EXPECT_EQ(CfeRecord::of(second->ctx).company(), secondTaxId);
        EXPECT_EQ(second->report.outcome, ReportOutcome::Written);
        EXPECT_TRUE(second->report.file.endsWith("Rep_217777770013_20260310_1.xml"))
            << second->report.file.toStdString();
        const auto reports = CfeRecord::of(second->ctx).reportsOf(signingDay);
        ASSERT_EQ(reports.size(), 1U);
        EXPECT_EQ(reports[0].file, "Rep_217777770013_20260310_1.xml");
        EXPECT_EQ(reports[0].state, ReportFate::Accepted);
        EXPECT_EQ(countedIn(second->reportText), "1: A 1234-1234");
        EXPECT_THAT(second->authority.reportsOf(signingDay), ElementsAre("1 AR"));
        EXPECT_THAT(second->standIn.complaints(), IsEmpty());
    }
}

// The version before took a supplier's envelope of the tree into its record when it built it, and so held the
// supplier's CFE 111 A 5521 as signed. The first start of this version takes it out, and says so; the company's own
// invoice of that number is signed.
TEST_P(SecondCompany, TakesOutOfARecordOfTheVersionBeforeTheSuppliersCfeThatItHeld)
{
    Company company(GetParam());
    if (!company.isConnected())
        GTEST_SKIP() << "needs PostgreSQL: use ./run test, or tools/with-postgres";
    company.workADay({ticket});
    const QString path = company.folder.path(CfeRecord::fileName);
    nameRecord(path, Named::NotAtAll);
    {
        const auto before = CfeRecord::read(company.ctx, path);
        const SignedCfe suppliers{.cfe = {111, "A", 5521},
                                  .issued = signingDay,
                                  .stamp = "2026-03-10T11:00:00-03:00",
                                  .signedOn = signingDay,
                                  .digest = "c3VwcGxpZXIncyBjZmU=",
                                  .envelopeNumber = 1110005521};
        ASSERT_TRUE(before->noteSigned(suppliers));
        ASSERT_TRUE(before->noteFiled(suppliers.cfe, suppliers.digest, "", "sob_219001110016_20260310_1110005521.xml"));
    }
    company.start();

    const DocumentKey own{"FCFAC A", 5521};
    pdaemdgi(company.ctx, company.addDocument(own, Company::companyCustomerNumber));

    EXPECT_EQ(company.stateOf(own), DgiState::Signed);
    EXPECT_THAT(company.auditTrail().filter("Sin Firmar"), IsEmpty());
    EXPECT_THAT(company.auditTrail(),
                testing::Contains("Registro de CFE firmados: quitado CFE 111 A 5521, de 219001110016"));
    EXPECT_TRUE(readFile(path).value_or("").startsWith("company\t210000000019\t"));
}

// A supplier's envelope whose cover names us, over the supplier's own CFE: the reception refuses it; a record built
// from the tree leaves its CFE out, whether it lies among the rejected or, as the version before accepted it, in
// ACEPTADS, so the company's invoice of that number is signed.
TEST_P(SecondCompany, LeavesOutAnEnvelopeWhoseCoverNamesUsOverAnotherIssuersCfe)
{
    Company company(GetParam());
    if (!company.isConnected())
        GTEST_SKIP() << "needs PostgreSQL: use ./run test, or tools/with-postgres";
    QByteArray envelope = Company::supplierEnvelope(9, {{.issuer = "219001110016"}}, {}, Company::companyTaxIdText());
    // In the default namespace, as a supplier may write it.
    envelope.replace("</eFact>", "<DigestValue>c3VwcGxpZXIncyBjZmU=</DigestValue></eFact>")
        .replace("xmlns:e=", "xmlns=")
        .replace("<e:", "<")
        .replace("</e:", "</");
    ASSERT_TRUE(company.store.received.replace("sob_9.xml", envelope));
    pdaemdgi6(company.ctx);
    EXPECT_TRUE(company.store.rejected.has("sob_9.xml"));
    EXPECT_FALSE(company.store.accepted.has("sob_9.xml"));

    ASSERT_TRUE(company.store.accepted.replace("sob_9.xml", envelope));
    // One that names us throughout, which nobody checked, is no signing of ours either: ours lie in ACEPTADS's months.
    ASSERT_TRUE(
        company.store.accepted.replace("sob_10.xml", QByteArray(envelope)
                                                         .replace("219001110016", Company::companyTaxIdText().toUtf8())
                                                         .replace("<Nro>501<", "<Nro>502<")
                                                         .replace("c3VwcGxpZXIncyBjZmU=", "Zm9yZ2Vk")));
    QFile::remove(company.folder.path(CfeRecord::fileName));
    company.start();
    for (const DocumentKey& own : {DocumentKey{"FCFAC B", 501}, DocumentKey{"FCFAC B", 502}}) {
        pdaemdgi(company.ctx, company.addDocument(own, Company::companyCustomerNumber));
        EXPECT_EQ(company.stateOf(own), DgiState::Signed) << own.number;
    }
    EXPECT_THAT(company.auditTrail().filter("Sin Firmar"), IsEmpty());
}

// The company's tax id changes with its certificate: its record, of the old one, is set aside, and the one built anew
// takes in no row signed under the old tax id. A report under the new one counts only what was signed under it.
TEST_P(SecondCompany, ReportsNothingOfTheOldTaxIdAfterItChanges)
{
    Company company(GetParam());
    if (!company.isConnected())
        GTEST_SKIP() << "needs PostgreSQL: use ./run test, or tools/with-postgres";
    company.workADay({invoice, ticket});
    ASSERT_EQ(countedIn(company.reportText), "2: A 7-7 A 1234-1234");
    company.becomeAnotherCompany("217777770013");
    company.start();

    const DocumentKey next{"FCFAC A", 1235};
    pdaemdgi(company.ctx, company.addDocument(next, Company::companyCustomerNumber));
    const DailyReport old = prepdiar(company.ctx, signingDay);
    const DailyReport today = prepdiar(company.ctx, signingDay + 1);

    EXPECT_EQ(company.stateOf(next), DgiState::Signed);
    ASSERT_EQ(old.outcome, ReportOutcome::Written);
    EXPECT_TRUE(old.file.endsWith("Rep_217777770013_20260310_1.xml")) << old.file.toStdString();
    EXPECT_EQ(countedIn(readFile(old.file).value_or("")), "0:");
    ASSERT_EQ(today.outcome, ReportOutcome::Written);
    EXPECT_EQ(countedIn(readFile(today.file).value_or("")), "1: A 1235-1235");
    EXPECT_THAT(company.auditTrail().filter("Sin Reporte"), IsEmpty());
}

} // namespace
} // namespace telvoran
