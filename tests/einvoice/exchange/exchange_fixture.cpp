/*
 * Builds the company, mail servers, documents and supplier envelopes that the exchange tests work
 * on. The constructor stores the mail account and lists both issuers. The servers start at the
 * first call of smtp() or pop3(), which also writes their ports where the program looks for them,
 * so a test must call these before the code that connects. Documents go in through issue(), and
 * stateOf() and logOf() then read back their stored rows.
 */
#include "exchange_fixture.h"

#include "einvoice/issuing/issuing.h"
#include "library/scrambler.h"
#include "tables/installation.h"

#include <QDir>

namespace telvoran {
namespace {

const sandbox::MailServerSetup mailAccount{"efactura", "secreto"};

} // namespace

ExchangeTest::ExchangeTest(Dialect dialect) : InvoicingTest(dialect)
{
    if (!db.isConnected())
        return;
    // Port 0 only holds the place until smtp() stores the host and port of a running server.
    setCompany({EMPRES::EmprEMailC("efactura@casa.example"), EMPRES::EmprWeb("127.0.0.1:0")});
    // The company's mail servers speak no TLS.
    settings.set("MailWithoutTls", "1");
    // The password is stored scrambled, and is the one the mail servers are set up with, so that
    // logging in succeeds.
    add({USUARI::UsuaCod(posDaemonUser), USUARI::UsuaPwd(xencripta(settings, mailAccount.password))});
    authority.listIssuer(customerTaxId, Date(2020, 5, 4), "cfe@cliente.example");
    authority.listIssuer(supplierTaxId, Date(2019, 1, 2), "cfe@proveedor.example");
}

sandbox::SmtpServer& ExchangeTest::smtp()
{
    if (!m_smtp)
        setCompany({EMPRES::EmprWeb(m_smtp.emplace(mailAccount).hostAndPort())});
    return *m_smtp;
}

sandbox::Pop3Server& ExchangeTest::pop3()
{
    if (!m_pop3)
        settings.set("Pop3Port", QString::number(m_pop3.emplace(mailAccount).port()));
    return *m_pop3;
}

DocumentKey ExchangeTest::issue(const DocumentKey& key, int customer)
{
    EXPECT_EQ(penviacfe(ctx, addDocument(key, customer)), IssueError::None);
    return key;
}

DgiState ExchangeTest::stateOf(const DocumentKey& key)
{
    return stored(key).as<DgiState>(DOCUME::DocuStatDG);
}

QString ExchangeTest::logOf(const DocumentKey& key)
{
    return stored(key)[DOCUME::DocuXML];
}

QByteArray ExchangeTest::supplierEnvelope(int id, const std::vector<SupplierCfe>& cfes, std::optional<int> declared,
                                          const QString& sender)
{
    QString items;
    // Raised before each use, so the first CFE is number 501.
    int number = 500;
    for (const SupplierCfe& cfe : cfes) {
        // All the values go in with a single arg() call, so a percent sign inside one of them is
        // not taken for a place to fill.
        items += QStringLiteral(R"(<e:CFE_Adenda><CFE xmlns="http://cfe.dgi.gub.uy" version="1.0"><%1>
            <TmstFirma>2026-03-09T18:00:00-03:00</TmstFirma><Encabezado>
            <IdDoc><TipoCFE>%2</TipoCFE><Serie>B</Serie><Nro>%3</Nro><FchEmis>2026-03-09</FchEmis></IdDoc>
            <Emisor><RUCEmisor>%6</RUCEmisor></Emisor>
            <Receptor><DocRecep>%4</DocRecep></Receptor><Totales>%5</Totales></Encabezado></%1></CFE></e:CFE_Adenda>)")
                     .arg(cfe.part, QString::number(cfe.type), QString::number(++number), cfe.receiver, cfe.totals,
                          cfe.issuer.isEmpty() ? sender : cfe.issuer);
    }
    return QStringLiteral(R"(<e:EnvioCFE_entreEmpresas xmlns:e="http://cfe.dgi.gub.uy" version="1.0">
        <e:Caratula version="1.0"><e:RUCEmisor>%1</e:RUCEmisor><e:Idemisor>%2</e:Idemisor><e:CantCFE>%3</e:CantCFE>
        </e:Caratula>%4</e:EnvioCFE_entreEmpresas>)")
        .arg(sender, QString::number(id), QString::number(declared.value_or(std::ssize(cfes))), items)
        .toUtf8();
}

QStringList ExchangeTest::namesIn(const StoreFolder& where)
{
    return QDir(where.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

BlockedFolder::BlockedFolder(const StoreFolder& folder) : m_path(folder.path())
{
    EXPECT_TRUE(QDir().rename(m_path, m_path + "~"));
    EXPECT_TRUE(writeFile(m_path, "blocked"));
}

BlockedFolder::~BlockedFolder()
{
    // The file has to go first, because the folder cannot take its name back while the file holds
    // it.
    removeFile(m_path);
    QDir().rename(m_path + "~", m_path);
}

} // namespace telvoran
