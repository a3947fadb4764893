/*
 * Builds a fixed e-invoice and wraps it in an envelope that can then be signed. The invoice is
 * filled part by part from constants, so its content depends only on the number and the count of
 * lines; the envelope adds a cover and takes the certificate from the context. Signing works on
 * the envelope's XML text, not on the objects. Invoice and cover share one issuer and one time
 * stamp, so the two agree.
 */
#include "support/einvoice/sample_envelope.h"

#include "einvoice/signing/certificate.h"
#include "einvoice/signing/xml_signature.h"
#include "platform/context.h"

namespace telvoran {

namespace {

const QString issuerTaxId = "210000000019";
const QString stamp = "2026-03-10T10:00:00-03:00";

void fillParties(eFactEncabezado& heading)
{
    heading.emisor.rucemisor = issuerTaxId;
    // The ampersand and the angle brackets need care in XML, so each sample puts the escaping to
    // use.
    heading.emisor.rznsoc = "Pérez & Cía <S.A.>";
    heading.emisor.cdgdgisucur = 1;
    heading.emisor.domfiscal = "Paysandú 1234";
    heading.emisor.ciudad = heading.emisor.departamento = "Montevideo";
    heading.receptor.tipodocrecep = 2;
    heading.receptor.codpaisrecep = "UY";
    heading.receptor.docrecep = "211111110015";
    heading.receptor.rznsocrecep = "Cliente S.R.L.";
    heading.receptor.dirrecep = "Colonia 900";
    heading.receptor.ciudadrecep = "Montevideo";
}

// The totals follow from the number of lines: 3 lines give a net amount of 300, VAT of 66 and a
// total of 366.
void fillLines(dgi_CFEDefTypeeFact& invoice, int lines)
{
    for (int number = 1; number <= lines; ++number) {
        auto& line = invoice.detalle.items.add();
        line.nrolindet = number;
        line.indfact = 3;
        line.nomitem = "Yerba";
        line.cantidad = 1;
        line.unimed = "kg";
        line.preciounitario = line.montoitem = 100;
    }
    auto& totals = invoice.encabezado.totales;
    totals.tpomoneda = "UYU";
    totals.mntnetoivatasabasica = 100 * lines;
    totals.ivatasabasica = 22;
    totals.mntivatasabasica = 22 * lines;
    totals.mnttotal = totals.mntpagar = 122 * lines;
    totals.cantlindet = lines;
}

} // namespace

dgi_CFEDefType sampleInvoice(int number, int lines)
{
    dgi_CFEDefType cfe;
    cfe.version = "1.0";
    auto& invoice = cfe.efact;
    invoice.tmstfirma = stamp;
    invoice.encabezado.iddoc.tipocfe = 111;
    invoice.encabezado.iddoc.serie = "A";
    invoice.encabezado.iddoc.nro = number;
    invoice.encabezado.iddoc.fchemis = "2026-03-10";
    invoice.encabezado.iddoc.fmapago = 1;
    fillParties(invoice.encabezado);
    fillLines(invoice, lines);
    invoice.caedata.cae_id = 90'260'000'001;
    invoice.caedata.dnro = 1;
    invoice.caedata.hnro = 9'999'999;
    invoice.caedata.fecvenc = "2027-12-31";
    return cfe;
}

dgi_EnvioCFE sampleEnvelope(const Context& ctx, int number)
{
    dgi_EnvioCFE envelope;
    envelope.version = envelope.caratula.version = "1.0";
    envelope.caratula.rutreceptor = "214844360018";
    envelope.caratula.rucemisor = issuerTaxId;
    // The number tells envelopes apart: 7 gives 1,110,000,007. The sum is an int, which leaves
    // room for numbers up to 1,037,483,647.
    envelope.caratula.idemisor = 1'110'000'000 + number;
    // Must match the number of invoices added below.
    envelope.caratula.cantcfe = 1;
    envelope.caratula.fecha = stamp;
    envelope.caratula.x509certificate = ctx.certificate->x509certificate;
    envelope.cfes.add(sampleInvoice(number));
    return envelope;
}

QString signedSampleEnvelope(Context& ctx, int number)
{
    return xCryptoSign(ctx, sampleEnvelope(ctx, number).toXml(), "CFE");
}

} // namespace telvoran
