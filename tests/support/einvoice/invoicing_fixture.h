#pragma once

#include "einvoice/issuing/issuing.h"
#include "sandbox/parsed_xml.h"
#include "support/einvoice/authority_fixture.h"
#include "tables/documents.h"

namespace telvoran {

/// "Element" or "Parent/Element", and the texts of all such elements with "|" between them.
using Expected = std::vector<std::pair<QByteArray, QString>>;

/// The texts of every element of such a path in a part of a CFE, each on one line, joined by "|".
QString textsOf(const sandbox::ParsedXml& part, const QByteArray& path);

/// A line of a test's document. Its net amount is worked out as the ERP would.
struct TestLine {
    Decimal quantity = 1;
    Decimal price = 100;
    Decimal rate = 22;
    qint64 product = 1'001'000'000; ///< yerba, sold by the kilo
    Decimal discount{};
    Decimal bonus{};
    int indicator = 0;
};

/// A company that can issue every class of CFE into the folder "EFACTUR" of the working folder.
///
/// VAT is 22% and 10%, a dollar 39.1255 and the indexed unit 6. Each kind has numbers 1 to 999,999 of
/// series " A" and " B":
///
///     FCTIK 101  NCTIK 102  DCTIK 103  FCAJT 131  FCFAC 111  NCFAC 112  DCFAC 113  FCAJF 141  NCRFA 112
///     FCEXP 121  NCEXP 122  DCEXP 123  REMIX 124  REMIT 181  NDREM 181  ERESG 182  ERDEV 182  EBOLE 151
///     FCDOT 111 (the outside provider's)  FCCON 211  NCEXC 222
class InvoicingTest : public AuthorityTest {
protected:
    /// `Nro_deudor` of the customers.
    static constexpr int companyCustomer = 1;
    static constexpr int personCustomer = 2; ///< identity card 1234567
    static constexpr int walkInCustomer = 3; ///< without any data
    static constexpr int foreignCustomer = 4;
    static constexpr int smallTaxpayer = 5; ///< without an address
    static constexpr const char* customerTaxId = "211234560019";

    /// `Nro_acreed` of a supplier.
    static constexpr int principalSupplier = 7;
    /// A product whose withholding code is "2183114".
    static constexpr qint64 withholdingProduct = 2183;

    explicit InvoicingTest(Dialect dialect = Dialect::Sqlite);

    /// Adds and commits an unsigned document of today, in pesos, of branch 1. `header` overrides that.
    DocumentKey addDocument(const DocumentKey& key, int customer, const std::vector<TestLine>& lines = {TestLine()},
                            const ColumnValues& header = {});

    /// Changes and commits columns of a document.
    void setDocument(const DocumentKey& key, const ColumnValues& values);

    /// A document's row as other programs see it.
    Row stored(const DocumentKey& key);

    /// As if the program had never signed anything: its record is empty from here on, and takes in nothing.
    void forgetWhatWasSigned();

    /// Signs and files as a program that keeps no record of what it signed would, such as the version before: the
    /// record of this one learns of nothing.
    IssueError signUnrecorded(const DocumentKey& key);

    /// Signs the documents 200 days ago, each sent, accepted and filed away, and then one CFE a day of another kind up
    /// to today, and writes the record whole: of the documents it keeps only that their numbers are spent.
    void signLongAgoAndWriteWhole(const std::vector<DocumentKey>& keys);

private:
    void addCompany();
    void addRates();
    void addKinds();
    void addParties();
    void addProducts();
};

} // namespace telvoran
