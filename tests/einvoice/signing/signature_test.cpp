/*
 * Signs documents, acknowledgements and SOAP messages, and has the sandbox's judge check the
 * results. Most tests sign with the certificate the fixture has loaded, parse the result and
 * compare single elements; two compare the whole text, because a signature depends on each byte.
 * Damage done after signing must be noticed too, which shows that the judge can fail. The rest
 * covers the cleaning of text before signing and the copy of an envelope that carries an addendum.
 */
#include "einvoice/signing/addendum.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/signing/xml_signature.h"
#include "platform/os/files.h"
#include "support/einvoice/authority_fixture.h"
#include "support/einvoice/sample_envelope.h"

#include <QDir>
#include <QRegularExpression>

namespace telvoran {
namespace {

using sandbox::ParsedXml;

class Signature : public SigningTest {
protected:
    /// The document passes the judge, and fails it once the first digit of that element is another.
    void expectSoundAndSealed(const QString& signedXml, const QString& element)
    {
        // The undamaged document has to pass first, or the failure below would prove nothing.
        EXPECT_TRUE(judged(signedXml));
        QString changed = signedXml;
        // The start of the element's content: for SecEnvio, 8 letters and 2 brackets after the tag
        // begins. The element must be there, without attributes and not empty.
        const qsizetype digit = changed.indexOf('<' + element + '>') + element.size() + 2;
        // A 1 becomes 2 and anything else becomes 1, so the character does change and the element
        // still holds a digit.
        changed[digit] = changed[digit] == u'1' ? u'2' : u'1';
        EXPECT_EQ(sandbox::signedDocumentFault(changed), "the digest does not match");
    }

    // A template, because the two acknowledgements have covers of different types with the same
    // fields. The file name brings an accent and an ampersand into the signed text.
    template <typename Cover>
    static void fillAnswerCover(Cover& cover)
    {
        cover.rucreceptor = companyTaxId;
        cover.rucemisor = "211111110013";
        cover.nomarch = "sob_peña&cía.xml";
        cover.fechrecibido = cover.tmst = "2026-03-10T10:00:00-03:00";
    }

    /// Digests and signature values differ with the key; the judge checks those.
    QString withoutKeyMaterial(QString text) const
    {
        // 344 characters of Base64 are the 256 bytes of a signature by a 2048-bit key. A key of
        // another size would leave the value in place and fail the comparisons.
        return text.replace(ctx.certificate->x509certificate, "CERT")
            .replace(QRegularExpression("<SignatureValue>[A-Za-z0-9+/=]{344}<"), "<SignatureValue>SIG<");
    }
};

TEST_F(Signature, AnEnvelopeAndItsAddendumCopyPassTheJudge)
{
    const QString envelope = signedSampleEnvelope(ctx, 7);
    expectSoundAndSealed(envelope, "MntTotal");
    // Cleaning has dropped the accents, and also the ampersand, which leaves two blanks. The
    // issuer's name below comes from the certificate and keeps both.
    EXPECT_EQ(ParsedXml::parse(envelope).text("RznSoc"), "Perez  Cia S.A.");
    EXPECT_EQ(ParsedXml::parse(envelope).text("X509IssuerName"), "CN=Certificación Pérez & Cía,C=UY");

    ASSERT_TRUE(writeFile("Sob_1.xml", envelope.toUtf8()));
    // The first text holds markup and blanks at its end, the second a control character and "%1".
    // They must come back as text, without the control character and with "%1" not taken for a
    // placeholder.
    ASSERT_TRUE(xAdenda("Sob_1.xml", "Año & </Observaciones><x>  ", "uno\r\ndos\x01 %1"));
    const QString copy = QString::fromUtf8(*readFile("Sob_1AD.xml"));
    // The copy must still pass the judge, so the addendum goes in without touching what the
    // signature covers.
    expectSoundAndSealed(copy, "MntTotal");
    const auto parsed = ParsedXml::parse(copy);
    EXPECT_EQ(parsed.text("RutReceptor"), "211111110015");
    // The type 111 followed by the number 7 in seven digits.
    EXPECT_EQ(parsed.text("Idemisor"), "1110000007");
    EXPECT_EQ(parsed.text("Observaciones"), "Año & </Observaciones><x>  ");
    EXPECT_EQ(parsed.text("Notas"), "uno\ndos %1");
    // Without the envelope's file the call fails and leaves no copy behind.
    EXPECT_FALSE(xAdenda("Sob_2.xml", "", ""));
    EXPECT_FALSE(fileExists("Sob_2AD.xml"));
}

TEST_F(Signature, AReportAndBothAcknowledgementsPassTheJudge)
{
    ReporteDefType report;
    report.caratula.version = "1.0";
    report.caratula.rucemisor = companyTaxId;
    report.caratula.fecharesumen = "2026-03-09";
    report.caratula.secenvio = 1;
    report.caratula.tmstfirmaenv = "2026-03-10T02:00:01-03:00";
    // The sequence is the digit that gets changed, so the report's cover is shown to be under the
    // signature.
    expectSoundAndSealed(xCryptoSign(ctx, report.toXml(), "Reporte"), "SecEnvio");

    dgiACKSobredefType envelopeAnswer;
    envelopeAnswer.version = "1.0";
    fillAnswerCover(envelopeAnswer.caratula);
    envelopeAnswer.detalle.estado = "AS";
    expectSoundAndSealed(xCryptoSign(ctx, envelopeAnswer.toXml(), "ACKSobre"), "IDRespuesta");

    dgiACKCFEdefType cfeAnswer;
    cfeAnswer.version = "1.0";
    fillAnswerCover(cfeAnswer.caratula);
    // add() returns the new line by reference, so the fields set here end up in the document.
    auto& line = cfeAnswer.ackcfe_dets.add();
    line.nro_ordinal = 1;
    line.estado = "AE";
    expectSoundAndSealed(xCryptoSign(ctx, cfeAnswer.toXml(), "ACKCFE"), "Nro_ordinal");
}

TEST_F(Signature, TheJudgeAlsoSeesAWrongSignatureValueAndAnInvalidDocument)
{
    QString envelope = signedSampleEnvelope(ctx, 7);
    // The tag takes 16 characters, so this is the 15th of the value. An A or a B keeps it readable
    // as Base64, and the digest, which lies elsewhere, still fits.
    const qsizetype value = envelope.indexOf("<SignatureValue>") + 30;
    envelope[value] = envelope[value] == u'A' ? u'B' : u'A';
    EXPECT_EQ(sandbox::signatureFault(envelope, "CFE"), "the signature value does not match");
    EXPECT_EQ(sandbox::signatureFault(sampleEnvelope(ctx, 7).toXml(), "CFE"), "no signature");

    // The last check needs the schemas. Skipping ends the test here, so checks that do without
    // them must stay above.
    if (!sandbox::schemasAvailable())
        GTEST_SKIP() << "the schema checks need DGI_SCHEMA_DIR";
    // The signature value is still damaged from above, yet the answer is about validity: the
    // schemas are consulted before the signature.
    EXPECT_TRUE(sandbox::signedDocumentFault(envelope.replace("Idemisor", "IDEmisor")).startsWith("not valid"));
}

TEST_F(Signature, CleansTheTextDownToWhatCanonicalisationLeavesAlone)
{
    // Known accented letters become plain ones, and other characters outside ASCII vanish, as the
    // Ü of MÜLLER does. Entities are resolved once and their characters dropped, so "&amp;lt;"
    // leaves "lt;". Tabs and carriage returns go, line feeds stay.
    const std::pair<QString, QString> cases[] = {
        {"ÑñàáÀÁèéêÈÉìíÌÍòóÒÓùúüÙÚ", "NnaaAAeeeEEiiIIooOOuuuUU"},
        {"Peña &amp; Cía, A & B", "Pena  Cia, A  B"},
        {"a&lt;b&gt;c &amp;lt;", "abc lt;"},
        {"Müller MÜLLER Êâçº¿ ļ€😀", "Muller MLLER  "},
        {"D'Elía ^`´\"x\"", "DElia \"x\""},
        {"a\tb\r\nc\x01\x1F", "ab\nc"},
    };
    for (const auto& [given, cleaned] : cases) {
        const QString signedXml = xCryptoSign(ctx, "<CFE><T>" + given + "</T></CFE>", "CFE");
        EXPECT_EQ(ParsedXml::parse(signedXml).text("T"), cleaned);
        // The signature must fit the cleaned text, so cleaning has to come before the digest is
        // taken.
        EXPECT_EQ(sandbox::signatureFault(signedXml, "CFE"), "");
    }
}

// The digests of these two come from `openssl sha1`.

TEST_F(Signature, TheEnvelopedSignatureByteForByte)
{
    // The start tag is written anew: id is gone and version 2.0 becomes 1.0. SignedInfo repeats
    // the namespaces and its empty elements have end tags, as canonical XML has them, so the text
    // as written is the text that was signed.
    const QString signedXml = xCryptoSign(ctx, "<a>\r\n<CFE id=\"1\" version=\"2.0\">x</CFE>\n</a>", "CFE");
    EXPECT_EQ(withoutKeyMaterial(signedXml),
              "<a>\n<CFE xmlns=\"http://cfe.dgi.gub.uy\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
              " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"1.0\">x"
              "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
              "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
              " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
              "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\">"
              "</CanonicalizationMethod>"
              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod>"
              "<Reference URI=\"\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"></Transform></Transforms>"
              "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"></DigestMethod>"
              "<DigestValue>xMboolD/BDJrslPBdCBxBEPP9tc=</DigestValue></Reference></SignedInfo>"
              "<SignatureValue>SIG</SignatureValue><KeyInfo><X509Data><X509IssuerSerial>"
              "<X509IssuerName>CN=Certificación Pérez &amp; Cía,C=UY</X509IssuerName>"
              "<X509SerialNumber>4242</X509SerialNumber></X509IssuerSerial><X509Certificate>CERT</X509Certificate>"
              "</X509Data></KeyInfo></Signature></CFE>\n</a>");
    // The digest is read back out of the signed text, not computed again.
    EXPECT_EQ(xGetDigest(signedXml), "xMboolD/BDJrslPBdCBxBEPP9tc=");
}

TEST_F(Signature, TheSoapMessageByteForByte)
{
    // Holds an accent, an entity and a carriage return, three things that could change on the way
    // through the message.
    const QString payload = "<a>ñ &amp;\r\n</a>";
    const QString message = ctx.certificate->SignSoap(payload, "SOBRE");
    // %1 stands for the common start of the WS-Security names and %2 for the namespace of XML
    // signatures. The payload is escaped as text, and its carriage return is written as &#xD;,
    // because a parser would turn a plain one into a line feed and the payload would no longer be
    // the same.
    const QString expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<s:Envelope xmlns:dgi="http://dgi.gub.uy" xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" )"
                             R"(xmlns:u="%1-wssecurity-utility-1.0.xsd">
<s:Header><o:Security xmlns:o="%1-wssecurity-secext-1.0.xsd">
<o:BinarySecurityToken u:Id="TheX509Certificate" ValueType="%1-x509-token-profile-1.0#X509v3" )"
                             R"(EncodingType="%1-soap-message-security-1.0#Base64Binary">CERT</o:BinarySecurityToken>
<Signature xmlns="%2"><SignedInfo xmlns="%2">)"
                             R"(<CanonicalizationMethod Algorithm="http://www.w3.org/2001/10/xml-exc-c14n#">)"
                             R"(</CanonicalizationMethod><SignatureMethod Algorithm="%2rsa-sha1"></SignatureMethod>)"
                             R"(<Reference URI="#TheBody"><DigestMethod Algorithm="%2sha1"></DigestMethod>)"
                             R"(<DigestValue>nNfof3UI/iVJNfpm+Bd8dOi37Oc=</DigestValue></Reference></SignedInfo>
<SignatureValue>SIG</SignatureValue>
<KeyInfo><o:SecurityTokenReference><o:Reference ValueType="%1-x509-token-profile-1.0#X509v3" URI="#TheX509Certificate"/>
</o:SecurityTokenReference></KeyInfo></Signature>
</o:Security></s:Header>
<s:Body xmlns="%2" xmlns:dgi="http://dgi.gub.uy" xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" )"
                             R"(xmlns:u="%1-wssecurity-utility-1.0.xsd" xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
                             R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" u:Id="TheBody">)"
                             R"(<dgi:WS_eFactura.EFACRECEPCIONSOBRE><dgi:Datain><dgi:xmlData>&lt;a&gt;ñ &amp;amp;&#xD;
&lt;/a&gt;</dgi:xmlData></dgi:Datain></dgi:WS_eFactura.EFACRECEPCIONSOBRE></s:Body>
</s:Envelope>)";
    EXPECT_EQ(withoutKeyMaterial(message), expected.arg("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss",
                                                        "http://www.w3.org/2000/09/xmldsig#"));

    EXPECT_EQ(sandbox::soapSignatureFault(ParsedXml::parse(message)), "");
    EXPECT_EQ(ParsedXml::parse(message).text("xmlData"), payload);
    // The accent is part of the signed body, so changing it breaks the digest.
    EXPECT_EQ(sandbox::soapSignatureFault(ParsedXml::parse(QString(message).replace("ñ", "n"))),
              "the digest does not match");
    // A name without a signed message gives an empty text, and so does half of a surrogate pair,
    // which has no UTF-8 form.
    EXPECT_EQ(ctx.certificate->SignSoap(payload, "resprep"), "");
    EXPECT_EQ(ctx.certificate->SignSoap(QString(QChar(0xD800)), "sobre"), "");
}

TEST_F(Signature, SignsEveryElementOfTheNameOrOneAsItStands)
{
    // The text between two signed elements is dropped, while the text after the last one stays. No
    // version is added where the start tag had none.
    const QString two = xCryptoSign(ctx, "<a><CFE>1</CFE> lost <CFE>2</CFE>tail</a>", "CFE");
    EXPECT_EQ(ParsedXml::parse(two).all("Signature").size(), 2U);
    EXPECT_EQ(sandbox::signatureFault(two, "CFE"), "");
    EXPECT_TRUE(two.contains("</CFE><CFE ") && two.endsWith("</CFE>tail</a>") && !two.contains("version="));

    // In this mode the text is signed without cleaning, so the accent and the ampersand survive.
    const QString uncleaned = xCryptoSign(ctx, "<CFE><T>ñ &amp;</T></CFE>", "CFE", SignMode::Element);
    EXPECT_EQ(ParsedXml::parse(uncleaned).text("T"), "ñ &");
    EXPECT_EQ(sandbox::signatureFault(uncleaned, "CFE"), "");

    // Where no such element exists the text comes back cleaned but unsigned, so a result that is
    // not empty does not prove a signature.
    EXPECT_EQ(xCryptoSign(ctx, "<a>ñ</a>", "CFE"), "<a>n</a>");
    // An element that is not closed gives an empty result.
    EXPECT_EQ(xCryptoSign(ctx, "<CFE>cut short", "CFE", SignMode::Element), "");
}

TEST(AddendumPath, CutsOnlyTheExtensionAndLeavesTheAcceptedFolder)
{
    // The dots in the address and in "erp.v2" belong to folders, and only the one in the file name
    // starts the extension.
    EXPECT_EQ(addendumPath(R"(\\10.0.0.5\erp.v2\EFACTUR\Sob_1.xml)"), R"(\\10.0.0.5\erp.v2\EFACTUR\Sob_1AD.xml)");
    // The copy goes to the folder above the accepted one, so the month's folder is left out as
    // well. Case does not matter in the folder's name, and the new extension is in small letters.
    EXPECT_EQ(addendumPath(R"(C:\EFACTUR\Aceptads\2026-03\sob_1.XML)"), R"(C:\EFACTUR\sob_1AD.xml)");
    // The same holds with forward slashes.
    EXPECT_EQ(addendumPath("/srv/EFACTUR/ACEPTADS/sob_1.xml"), "/srv/EFACTUR/sob_1AD.xml");
}

} // namespace
} // namespace telvoran
