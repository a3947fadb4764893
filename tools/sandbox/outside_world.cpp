/*
 * Plays the parties around the company in one process. The constructor starts the servers, writes
 * their addresses into the company's settings and its EMPRES row, and fills the authority with two
 * issuers and a run of dollar rates. After that, mailSupplierInvoice signs an invoice and leaves
 * it in the POP3 mailbox, while mailTo reads back what reached the SMTP server. The supplier's tax
 * number ties the pieces together: it is in the certificate, the authority's list and the invoice.
 */
#include "sandbox/outside_world.h"

#include "einvoice/signing/certificate.h"
#include "library/scrambler.h"
#include "tables/installation.h"

#include <QTemporaryDir>

namespace telvoran::sandbox {

namespace {

constexpr const char* supplierTaxId = "219001110016";

/// Longer than the nightly review looks back.
constexpr int daysRemembered = 110;

// The words that begin with @ are markers for mailSupplierInvoice to replace. @certificate and
// @cfe are filled last, from the supplier's certificate and the signed document.
constexpr auto supplierEnvelope = R"(<?xml version="1.0" encoding="UTF-8"?>
<EnvioCFE_entreEmpresas version="1.0" xmlns="http://cfe.dgi.gub.uy">
<Caratula version="1.0"><RutReceptor>@company</RutReceptor><RUCEmisor>@supplier</RUCEmisor>
<Idemisor>@number</Idemisor><CantCFE>1</CantCFE><Fecha>@dateT09:30:00-03:00</Fecha>
<X509Certificate>@certificate</X509Certificate></Caratula>
<CFE_Adenda>@cfe<Adenda>Gracias por su compra</Adenda></CFE_Adenda>
</EnvioCFE_entreEmpresas>
)";

// It has no XML declaration because it is signed and then set inside the envelope. The amounts are
// fixed and agree with each other: 100 units at 640.00 make 64000.00, 22 % of that is 14080.00,
// and the total is 78080.00.
constexpr auto supplierCfe = R"(<CFE xmlns="http://cfe.dgi.gub.uy" version="1.0"><eFact>
<TmstFirma>@dateT09:30:00-03:00</TmstFirma>
<Encabezado>
<IdDoc><TipoCFE>111</TipoCFE><Serie>A</Serie><Nro>@number</Nro><FchEmis>@date</FchEmis><FmaPago>2</FmaPago></IdDoc>
<Emisor><RUCEmisor>@supplier</RUCEmisor><RznSoc>Textil Araza S.A.</RznSoc><CdgDGISucur>1</CdgDGISucur>
<DomFiscal>Camino Carrasco 4680</DomFiscal><Ciudad>Montevideo</Ciudad><Departamento>Montevideo</Departamento></Emisor>
<Receptor><TipoDocRecep>2</TipoDocRecep><CodPaisRecep>UY</CodPaisRecep><DocRecep>@company</DocRecep>
<RznSocRecep>Almacenes Nandubay S.A.</RznSocRecep><DirRecep>Av. 18 de Julio 1450</DirRecep>
<CiudadRecep>Montevideo</CiudadRecep></Receptor>
<Totales><TpoMoneda>UYU</TpoMoneda><MntNetoIVATasaBasica>64000.00</MntNetoIVATasaBasica>
<IVATasaBasica>22</IVATasaBasica><MntIVATasaBasica>14080.00</MntIVATasaBasica><MntTotal>78080.00</MntTotal>
<CantLinDet>1</CantLinDet><MntPagar>78080.00</MntPagar></Totales>
</Encabezado>
<Detalle><Item><NroLinDet>1</NroLinDet><IndFact>3</IndFact><NomItem>Camisa de algodon</NomItem><Cantidad>100</Cantidad>
<UniMed>UNID</UniMed><PrecioUnitario>640.00</PrecioUnitario><MontoItem>64000.00</MontoItem></Item></Detalle>
<CAEData><CAE_ID>90250077001</CAE_ID><DNro>1</DNro><HNro>900000</HNro><FecVenc>2049-12-31</FecVenc></CAEData>
</eFact></CFE>)";

// The folder has to exist before the standIn member is built, since the server's certificate is
// written into it.
QString folderForStandIn(const Company& company)
{
    company.folder().mkpath("stand-in");
    return company.pathOf("stand-in");
}

// The temporary folder goes when this returns, so the returned object is all that is left of the
// certificate.
std::shared_ptr<xCryptoUtils> newSupplierCertificate(Context& ctx)
{
    const QTemporaryDir folder;
    const CertificateRequest request{.company = "Textil Arazá S.A.", .taxId = supplierTaxId};
    const QString file = writeCompanyCertificate(folder.filePath("araza"), request);
    return xCryptoUtils::FindCertificate(ctx, file, xencripta(ctx.settings, request.password));
}

} // namespace

// Members are built in the order of the header, so standIn has called startXmlSec before the
// supplier's certificate is looked up. The body needs the servers running, as it reads their
// ports.
OutsideWorld::OutsideWorld(Company& company)
    : standIn(folderForStandIn(company)), smtp({Company::mailUser, Company::mailPassword}),
      mailbox({Company::mailUser, Company::mailPassword}), m_company(company),
      m_supplierCertificate(newSupplierCertificate(company.context()))
{
    company.configure(standIn.settings());
    // The stand-in mail servers speak no TLS, and the company says so.
    company.configure({{"Pop3Port", QString::number(mailbox.port())}, {"MailWithoutTls", "1"}});
    // The address for outgoing mail is a column of the company's row and not a setting, hence the
    // update and its commit.
    company.db().update({EMPRES::EmprWeb(smtp.hostAndPort())}, {EMPRES::Cod_empres(ownCompany)});
    company.db().commit();

    standIn.authority().listIssuer(customerTaxId, Date(2019, 6, 1), customerMail);
    standIn.authority().listIssuer(supplierTaxId, Date(2017, 2, 1), supplierMail);
    // Covers 110 days on both sides of today, 221 dates in all. StandIn quotes 0 for a date
    // outside them.
    for (int days = -daysRemembered; days <= daysRemembered; ++days)
        standIn.setDollarRate(company.today() + days, dollarRate());
}

QString OutsideWorld::mailSupplierInvoice(int number, Date issued)
{
    // Takes the text by value, so the templates stay as they are. The invoice is filled before it
    // is signed and put into the envelope after the envelope's own markers are done, because a
    // replacement inside signed content would break the signature.
    const auto filled = [&](QString text) {
        return text.replace("@company", m_company.taxId())
            .replace("@supplier", supplierTaxId)
            .replace("@number", QString::number(number))
            .replace("@date", issued.toIso());
    };
    const QString envelope = filled(supplierEnvelope)
                                 .replace("@certificate", m_supplierCertificate->x509certificate)
                                 .replace("@cfe", m_supplierCertificate->SignXML(filled(supplierCfe), "CFE"));
    const QString name = QString("Sob_%1_%2_%3.xml").arg(supplierTaxId, issued.toCompact()).arg(number);
    mailbox.deliver(composeMail({.from = {supplierMail, "Textil Arazá"},
                                 .to = {Company::mailUser},
                                 .subject = name,
                                 .body = "Adjuntamos nuestra factura.",
                                 .attachments = {{name, envelope.toUtf8()}}},
                                issued.toQDate().startOfDay()));
    return name;
}

void OutsideWorld::rememberReports(Date except)
{
    // Runs from 110 days ago to yesterday; today's report is not yet due to be known. An empty
    // `except` equals none of these days, so the default leaves no gap.
    for (Date day = m_company.today() - daysRemembered; day < m_company.today(); day = day + 1) {
        if (day != except)
            standIn.authority().rememberReport(day, 1, "DR", m_company.taxId());
    }
}

std::vector<ReceivedMail> OutsideWorld::mailTo(const QString& address) const
{
    std::vector<ReceivedMail> mails;
    for (const SubmittedMail& mail : smtp.messages()) {
        if (mail.recipient == address)
            mails.push_back(parseMail(mail.bytes));
    }
    return mails;
}

} // namespace telvoran::sandbox
