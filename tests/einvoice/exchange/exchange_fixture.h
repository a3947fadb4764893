#pragma once

#include "einvoice/store/efactur_store.h"
#include "sandbox/mail_servers.h"
#include "support/einvoice/invoicing_fixture.h"

namespace telvoran {

/// A company that issues, with a customer and a supplier whom the authority lists as issuers.
class ExchangeTest : public InvoicingTest {
protected:
    static constexpr const char* supplierTaxId = "217777770011";

    /// An invoice of a supplier's to us: 100 net, 22 of VAT.
    struct SupplierCfe {
        QString part = "eFact";
        int type = 111;
        QString receiver = companyTaxId;
        /// Its own issuer; the envelope's sender when empty.
        QString issuer{};
        QString totals = "<MntNetoIVATasaBasica>100</MntNetoIVATasaBasica><MntIVATasaBasica>22</MntIVATasaBasica>"
                         "<MntTotal>122</MntTotal><MntPagar>122</MntPagar>";
    };

    explicit ExchangeTest(Dialect dialect = Dialect::Sqlite);

    /// The company's mail servers, started at their first use.
    sandbox::SmtpServer& smtp();
    sandbox::Pop3Server& pop3();

    /// Adds a document, and signs it into the outbox.
    DocumentKey issue(const DocumentKey& key, int customer = walkInCustomer);
    DgiState stateOf(const DocumentKey& key);
    QString logOf(const DocumentKey& key);

    /// An envelope as a supplier writes it. Its CFEs are numbered from 501; its cover counts them,
    /// unless `declared` says otherwise.
    static QByteArray supplierEnvelope(int id, const std::vector<SupplierCfe>& cfes, std::optional<int> declared = {},
                                       const QString& sender = supplierTaxId);

    /// All the files of a folder, hidden ones too.
    static QStringList namesIn(const StoreFolder& where);

    EfacturStore store{folder.path("EFACTUR")};

private:
    std::optional<sandbox::SmtpServer> m_smtp;
    std::optional<sandbox::Pop3Server> m_pop3;
};

/// Puts a file where a folder was, so that not even root can write into it, for as long as this lives.
class BlockedFolder {
public:
    explicit BlockedFolder(const StoreFolder& folder);
    ~BlockedFolder();

private:
    QString m_path;
};

} // namespace telvoran
