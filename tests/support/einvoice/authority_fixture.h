#pragma once

#include "sandbox/certificates.h"
#include "sandbox/judge.h"
#include "sandbox/stand_in.h"
#include "support/fixture.h"

namespace telvoran {

/// An installation whose company, `EMPRES` row 0, has a certificate. It is loaded already.
class SigningTest : public ErpTest {
protected:
    static constexpr const char* companyName = "Pérez & Cía S.A.";
    static constexpr const char* companyTaxId = "210000000019";

    explicit SigningTest(Dialect dialect = Dialect::Sqlite);

    /// Reports a test that passed as skipped when it called `judged` without the schemas.
    void TearDown() override;

    /// Changes and commits columns of the company's row.
    void setCompany(const ColumnValues& values);

    /// Whether a signed document of any kind validates against its schema and verifies with xmlsec.
    testing::AssertionResult judged(const QString& signedXml);

private:
    bool m_missedSchemas = false;
};

/// The same with a running stand-in for the outside world, at which the settings point.
class AuthorityTest : public SigningTest {
protected:
    explicit AuthorityTest(Dialect dialect = Dialect::Sqlite);
    ~AuthorityTest() override;

    sandbox::StandIn standIn{folder.path()};
    sandbox::TaxAuthority& authority = standIn.authority();
};

} // namespace telvoran
