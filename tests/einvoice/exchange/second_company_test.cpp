#include "einvoice/exchange/daily_report.h"
#include "einvoice/exchange/outbox.h"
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

    using ExchangeTest::auditTrail;
    using ExchangeTest::authority;
    using ExchangeTest::ctx;
    using ExchangeTest::folder;
    using ExchangeTest::standIn;
    using ExchangeTest::stateOf;
};

class SecondCompany : public testing::TestWithParam<Dialect> {};

INSTANTIATE_TEST_SUITE_P(OnBothEngines, SecondCompany, testing::Values(Dialect::Sqlite, Dialect::PostgreSql));

// A working folder copied from a company that has signed and reported starts another company, with a database of
// its own: its first invoice holds the very number that the copied record holds, and is signed; its report of the day
// counts its own CFE alone.
TEST_P(SecondCompany, SignsItsOwnFirstInvoiceAndReportsOnlyItsOwnCfesFromACopiedWorkingFolder)
{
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
    second->start();

    second->workADay({invoice});

    EXPECT_EQ(second->stateOf(invoice), DgiState::Accepted);
    EXPECT_THAT(second->auditTrail().filter("Sin Firmar"), IsEmpty());
    const QStringList recordTrail = second->auditTrail().filter("Registro de CFE firmados");
    ASSERT_EQ(recordTrail.size(), 2) << recordTrail.join('\n').toStdString();
    EXPECT_EQ(recordTrail[0], "Registro de CFE firmados de la empresa 210000000019, no de esta");
    EXPECT_TRUE(recordTrail[1].startsWith("Registro de CFE firmados apartado como signed-cfe.txt.apartado-"));
    EXPECT_EQ(CfeRecord::of(second->ctx).company(), secondTaxId);
    EXPECT_EQ(second->report.outcome, ReportOutcome::Written);
    EXPECT_TRUE(second->report.file.endsWith("Rep_217777770013_20260310_1.xml")) << second->report.file.toStdString();
    const auto reports = CfeRecord::of(second->ctx).reportsOf(signingDay);
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0].file, "Rep_217777770013_20260310_1.xml");
    EXPECT_EQ(reports[0].state, ReportFate::Accepted);
    EXPECT_EQ(countedIn(second->reportText), "1: A 1234-1234");
    EXPECT_THAT(second->authority.reportsOf(signingDay), ElementsAre("1 AR"));
    EXPECT_THAT(second->standIn.complaints(), IsEmpty());
}

} // namespace
} // namespace telvoran
