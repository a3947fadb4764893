#include "support/einvoice/authority_fixture.h"

#include "einvoice/signing/certificate.h"
#include "library/scrambler.h"
#include "tables/installation.h"

namespace telvoran {

SigningTest::SigningTest(Dialect dialect) : ErpTest(dialect)
{
    if (!db.isConnected())
        return;
    const sandbox::CertificateRequest request{.company = companyName, .taxId = companyTaxId};
    sandbox::writeCompanyCertificate(folder.path("empresa"), request);
    add({EMPRES::Cod_empres(ownCompany), EMPRES::Des_empres(companyName), EMPRES::Ruc_empres(companyTaxId),
         EMPRES::EmprCertif("empresa.pem"), EMPRES::EmprCertPw(xencripta(ctx.settings, request.password))});
    EXPECT_NE(pgetcertemp(ctx), "");
}

void SigningTest::TearDown()
{
    // A failed test stays failed; only one that would have passed is turned into a skipped one.
    if (m_missedSchemas && !HasFailure())
        GTEST_SKIP() << "the schema checks need DGI_SCHEMA_DIR";
}

void SigningTest::setCompany(const ColumnValues& values)
{
    ASSERT_TRUE(db.update(values, {EMPRES::Cod_empres(ownCompany)}));
    db.commit();
}

testing::AssertionResult SigningTest::judged(const QString& signedXml)
{
    // Missing schemas are only noted here; the document is judged all the same, so a fault still
    // fails the test.
    m_missedSchemas = !sandbox::schemasAvailable();
    const QString fault = sandbox::signedDocumentFault(signedXml);
    if (fault.isEmpty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << fault.toStdString() << "\nin\n" << signedXml.toStdString();
}

AuthorityTest::AuthorityTest(Dialect dialect) : SigningTest(dialect)
{
    standIn.configure(settings);
}

// Members are destroyed after this body, so `standIn` is still running when the connections are
// closed.
AuthorityTest::~AuthorityTest()
{
    // The stand-in would wait for the open connections to go idle.
    xBye(ctx);
}

} // namespace telvoran
