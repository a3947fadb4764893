/*
 * Feeds the reader files and byte arrays, and checks the status it returns along with the values
 * left in the object. foreignEnvelope builds the main input, and the second test derives broken
 * variants from it. The rest is about limits on the amount and shape of markup, and about entities
 * and numbers out of range.
 */
#include "einvoice/xml/types.h"
#include "platform/os/files.h"
#include "support/fixture.h"

namespace telvoran {
namespace {

/// An envelope as another firm's program writes it.
QString foreignEnvelope(const QString& encoding, int cfeCount)
{
    QString items;
    for (int number = 1; number <= cfeCount; ++number) {
        // An item mixes two prefixes for one namespace, a number between line breaks, an unknown
        // Novedad whose inner Nro must not replace the real one, a name made of several pieces, a
        // blank second RznSoc, and mntpagar in the wrong case.
        items += QStringLiteral(R"(<DGICFE:CFE_Adenda>
	<ns0:CFE xmlns:ns0="http://cfe.dgi.gub.uy" version="1.0"><ns0:eFact_Exp><ns0:Encabezado>
		<ns0:IdDoc><ns0:Nro>
			%1
		</ns0:Nro><ns0:NroInterno>X9</ns0:NroInterno><ns0:Novedad><ns0:Nro>0</ns0:Nro></ns0:Novedad></ns0:IdDoc>
		<ns0:Emisor><ns0:RznSoc>Peña &amp; <!-- no --><![CDATA[<Hijos>]]>&#x13C;</ns0:RznSoc><ns0:RznSoc> </ns0:RznSoc></ns0:Emisor>
		<ns0:Totales><ns0:MntTotal>+0012.50</ns0:MntTotal><ns0:mntpagar>1</ns0:mntpagar></ns0:Totales>
	</ns0:Encabezado></ns0:eFact_Exp><ds:Signature><ds:SignatureValue>QUJD</ds:SignatureValue></ds:Signature></ns0:CFE>
	<DGICFE:Adenda>texto libre</DGICFE:Adenda>
</DGICFE:CFE_Adenda>)")
                     .arg(number);
    }
    return QStringLiteral(R"(<?xml version="1.0" encoding="%1"?>
<DGICFE:EnvioCFE_entreEmpresas xmlns:DGICFE="http://cfe.dgi.gub.uy" version="1.0">
	<DGICFE:Caratula version="1.1"><DGICFE:Idemisor>9999999999</DGICFE:Idemisor></DGICFE:Caratula>
%2</DGICFE:EnvioCFE_entreEmpresas>)")
        .arg(encoding, items);
}

TEST(XmlReader, ReadsEnvelopesAsOtherFirmsWriteThem)
{
    const WorkingFolder folder;
    for (const QByteArray& bytes :
         {"\xEF\xBB\xBF" + foreignEnvelope("UTF-8", 250).toUtf8(), foreignEnvelope("ISO-8859-1", 250).toLatin1()}) {
        ASSERT_TRUE(writeFile("sob.xml", bytes));
        EnvioCFE_entreEmpresas envelope;

        ASSERT_EQ(envelope.FromXml("sob.xml"), XmlRead::Done);

        EXPECT_EQ(envelope.version, "1.0");
        EXPECT_EQ(envelope.caratula.version, "1.1");
        EXPECT_EQ(envelope.caratula.idemisor, 9'999'999'999);
        ASSERT_EQ(envelope.cfe_adendas.count(), 250);
        const dgi_CFEDefType& cfe = envelope.cfe_adendas.Item(250)->cfe;
        const auto& header = cfe.efact_exp.encabezado;
        EXPECT_EQ(header.iddoc.nro, 250);
        EXPECT_EQ(header.iddoc.nrointerno, "X9");
        // The blank second RznSoc has not replaced the first, and the character 0x13C, beyond
        // Latin-1, leaves no trace.
        EXPECT_EQ(header.emisor.rznsoc, "Peña & <Hijos>");
        EXPECT_EQ(header.totales.mnttotal, 12.5_dec);
        // The lower-case mntpagar does not match, so its 1 is ignored and the amount stays at
        // zero.
        EXPECT_EQ(header.totales.mntpagar, 0);
        EXPECT_EQ(cfe.signature, "QUJD");
        EXPECT_TRUE(cfe.efact.esNulo());
    }
}

TEST(XmlReader, SaysWhenItCouldNotRead)
{
    const WorkingFolder folder;
    EnvioCFE_entreEmpresas envelope;
    EXPECT_EQ(envelope.FromXml("absent.xml"), XmlRead::NoFile);
    // In order: no bytes, an end tag cut short, Latin-1 bytes declared as UTF-8, where ñ is an
    // invalid sequence, and elements nested 100,000 deep.
    for (const QByteArray& bytes :
         {QByteArray(), foreignEnvelope("UTF-8", 1).toUtf8().chopped(9), foreignEnvelope("UTF-8", 1).toLatin1(),
          QByteArray("<a>").repeated(100'000) + QByteArray("</a>").repeated(100'000)})
        EXPECT_EQ(envelope.fromBytes(bytes), XmlRead::Malformed);
    // The same object went through all the readings above, and what the cut envelope held before
    // its end has not stayed in it.
    EXPECT_TRUE(envelope.esNulo());
}

TEST(XmlReader, RefusesMarkupThatWouldExhaustMemoryOrTime)
{
    QByteArray attributes;
    // The names differ, so the refusal below cannot come from a repeated attribute.
    for (int number = 0; number < 6000; ++number)
        attributes += " a" + QByteArray::number(number) + " = ''";
    const auto resultFor = [](const QByteArray& content) {
        return EnvioCFE_entreEmpresas().fromBytes("<e>" + content + "</e>");
    };

    // The root is called e here and in the accepted case at the end, so its name is not what
    // causes a refusal.
    EXPECT_EQ(resultFor(QByteArray("<CFE_Adenda/>").repeated(1000)), XmlRead::Malformed);
    EXPECT_EQ(resultFor("<a>" + QByteArray("<b/>").repeated(1'000'000) + "</a>"), XmlRead::Malformed);
    EXPECT_EQ(resultFor("<a" + attributes + "/>"), XmlRead::Malformed);
    // As many equals signs and attributes are accepted once they are spread out: the signs stand
    // in text, and each element has a single attribute.
    EXPECT_EQ(resultFor("<a>" + QByteArray(6000, '=') + QByteArray("<b c='d'/>").repeated(6000) + "</a>"),
              XmlRead::Done);
}

TEST(XmlReader, AHostileFileReachesNothingOutsideItAndOverflowsNothing)
{
    const WorkingFolder folder;
    ASSERT_TRUE(writeFile("secret.txt", "secret"));
    ASSERT_TRUE(writeFile("outside.dtd", "<!ENTITY fromDtd 'secret'>"));
    const QString file = QStringLiteral(R"(<!DOCTYPE c SYSTEM "%1" [<!ENTITY file SYSTEM "%2"><!ENTITY own "lol">]>
<c version="1&own;"><Fecha>a&file;&fromDtd;&own;b</Fecha><Idemisor>%3</Idemisor><CantCFE>-%3</CantCFE></c>)")
                             .arg(folder.path("outside.dtd"), folder.path("secret.txt"), QString(9000, u'7'));
    dgi_EnvioCFECaratula cover;

    ASSERT_EQ(cover.fromBytes(file.toUtf8()), XmlRead::Done);

    EXPECT_EQ(cover.version, "1");
    // Internal and external entities alike yield nothing, so only the a and the b around them
    // remain.
    EXPECT_EQ(cover.fecha, "ab");
    // The 9000 sevens are held at eighteen nines, which fit in 64 bits, and the negative count at
    // the same bound with its sign.
    EXPECT_EQ(cover.idemisor, 999'999'999'999'999'999);
    EXPECT_EQ(cover.cantcfe, -999'999'999'999'999'999);
}

} // namespace
} // namespace telvoran
