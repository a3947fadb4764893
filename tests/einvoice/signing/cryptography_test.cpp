/*
 * Checks the conversions between encodings, the reading of keys, the extraction of certificates
 * and the encryption for the authority. Expected values come from the openssl program wherever
 * keys are involved, so the code is not measured against itself. The fixture's key pair is first
 * exported as plain.key, which openssl then uses to sign and to decrypt.
 */
#include "einvoice/signing/conversions.h"
#include "einvoice/signing/key_files.h"
#include "einvoice/signing/xml_encryption.h"
#include "platform/os/files.h"
#include "support/einvoice/authority_fixture.h"

#include <QProcess>

namespace telvoran {
namespace {

/// Checked against the `openssl` program.
class Cryptography : public SigningTest {
protected:
    // Runs before each test of the class and needs the fixture's empresa.pfx to be there already.
    // It leaves the private key without a password.
    Cryptography() { openssl("pkcs12 -in empresa.pfx -passin pass:secreto -nocerts -noenc -out plain.key"); }

    // The arguments are split at blanks, so none may contain one. A failure of the tool fails the
    // test but does not end it, and whatever was printed is still returned.
    static QByteArray openssl(const QString& arguments, const QByteArray& input = {})
    {
        QProcess tool;
        tool.start("openssl", arguments.split(' '));
        tool.write(input);
        // Closing the input tells the tool that no more is coming; commands that read their input
        // would otherwise wait on.
        tool.closeWriteChannel();
        EXPECT_TRUE(tool.waitForFinished() && tool.exitCode() == 0) << tool.readAllStandardError().toStdString();
        return tool.readAllStandardOutput();
    }
};

TEST(Conversions, ConvertWhatIsWellFormedAndNothingElse)
{
    EXPECT_EQ(ConvertUTF8("a\xF1"), "a\xC3\xB1");
    EXPECT_EQ(ConvertLatin1("a\xC3\xB1"), "a\xF1");
    // Small and capital hex digits are both read, and capitals are written. Line breaks within
    // Base64 are skipped.
    EXPECT_EQ(cnvB64StrFromHexStr("4d616E00"), "TWFuAA==");
    EXPECT_EQ(cnvHexStrFromB64Str("TWFu\r\nAA=="), "4D616E00");

    // Input with one bad part gives an empty result and not the part that could be converted. The
    // cases are bytes that are not UTF-8, a character outside Latin-1, an odd number of hex
    // digits, letters that are not hex, and a character foreign to Base64.
    EXPECT_EQ(ConvertLatin1("a\xF1"), "");
    EXPECT_EQ(ConvertLatin1("€"), "");
    EXPECT_EQ(cnvBytesFromHexStr("4d6"), "");
    EXPECT_EQ(cnvBytesFromHexStr("4dzz"), "");
    EXPECT_EQ(cnvBytesFromB64Str("TW?u"), "");
}

TEST_F(Cryptography, ReadsKeysFromEachKindOfFile)
{
    openssl("pkcs8 -topk8 -in plain.key -passout pass:otra -outform DER -out locked.key");
    openssl("rsa -in plain.key -pubout -out public.key");
    // The tool prints "Modulus=" and then hex digits, and mid(8) cuts off those eight characters.
    const QByteArray modulus = QByteArray::fromHex(openssl("x509 -in empresa.pem -noout -modulus").mid(8));
    const QString keyValue =
        "<RSAKeyValue><Modulus>" + modulus.toBase64() + "</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>";

    EXPECT_EQ(GetRSAKeyValueFromCert(op, "empresa.pem"), keyValue);
    EXPECT_EQ(rsaReadPublicKey("public.key").value().keyValue(), keyValue);
    EXPECT_EQ(rsaReadPrivateKeyInfo("plain.key").value().keyValue(), keyValue);
    // An RSA signature of this kind has no random part, so the two can be compared byte for byte.
    EXPECT_EQ(rsaReadPrivateKey("locked.key", "otra").value().sign("dato"),
              openssl("dgst -sha1 -sign plain.key", "dato"));

    // A wrong password gives no key, and the reason is kept for pkiGetLastError().
    EXPECT_FALSE(rsaReadPrivateKey("locked.key", "mala"));
    EXPECT_NE(pkiGetLastError(), "");
    EXPECT_EQ(pkiErrorLookup(0x1C800064), "bad decrypt");
    // A public key alone is not a certificate: the result is empty and the operator is told.
    EXPECT_EQ(GetRSAKeyValueFromCert(op, "public.key"), "");
    EXPECT_THAT(op.messages, testing::ElementsAre("Cannot read certificate file 'public.key'"));
}

TEST_F(Cryptography, ExtractsTheCertificateOfAKeyFile)
{
    // Both forms are taken while the certificate is still there. It is then removed, so the files
    // compared below must be those that xmakecert wrote.
    const QByteArray der = openssl("x509 -in empresa.pem -outform DER");
    const QByteArray pem = openssl("x509 -in empresa.pem");
    removeFile("empresa.pem");

    // A missing key file and a password that does not open it are told apart.
    EXPECT_EQ(xmakecert("otra", "secreto"), Extraction::NoPfxFile);
    EXPECT_EQ(xmakecert("empresa", "mala"), Extraction::Failed);
    EXPECT_EQ(xmakecert(" Empresa.PFX ", "secreto"), Extraction::Done);
    EXPECT_EQ(readFile("empresa.cer"), der);
    EXPECT_EQ(readFile("empresa.pem"), pem);
}

TEST_F(Cryptography, EncryptsTheFiscalComplementForTheAuthority)
{
    // 48 hex digits make the 24 bytes of a triple DES key, and 16 make the 8 bytes of its initial
    // vector.
    const QString key = "0123456789abcdef23456789abcdef01456789abcdef0123";
    const QString iv = "fedcba9876543210";
    settings.set("DgiEncKey", key);
    settings.set("DgiEncIv", iv);
    const QString xml = "<a><Compl_Fiscal_Data>dato</Compl_Fiscal_Data><b/></a>";
    EXPECT_EQ(xtriple(settings, xml), xml) << "the authority's certificate is missing";

    // The fixture's certificate takes the authority's place, because its private key is at hand to
    // decrypt the result.
    ASSERT_TRUE(moveFile("empresa.pem", "dgiprueba.pem"));
    // Without a fiscal complement there is nothing to encrypt, and the text comes back as it was.
    EXPECT_EQ(xtriple(settings, "<a/>"), "<a/>");
    const QString encrypted = xtriple(settings, xml);
    EXPECT_TRUE(encrypted.startsWith("<a><EncryptedData ") && encrypted.endsWith("</EncryptedData><b/></a>"));
    const auto values = sandbox::ParsedXml::parse(encrypted).all("CipherValue");
    ASSERT_EQ(values.size(), 2U);
    // The first value holds the initial vector followed by the key, 8 + 24 bytes, encrypted with
    // the certificate's public key. Another order would give the receiver a wrong key.
    EXPECT_EQ(openssl("pkeyutl -decrypt -inkey plain.key", cnvBytesFromB64Str(values[0].text())).toHex(),
              (iv + key).toLatin1());
    // The element has 43 characters, and five blanks fill it up to 48, a multiple of the block's 8
    // bytes. These blanks belong to the text, as openssl has already removed the padding of the
    // cipher.
    EXPECT_EQ(openssl("enc -d -des-ede3-cbc -K " + key + " -iv " + iv, cnvBytesFromB64Str(values[1].text())),
              "<Compl_Fiscal_Data>dato</Compl_Fiscal_Data>     ");

    // Four digits in place of 16: a vector of the wrong length throws, and no text comes back
    // unencrypted.
    settings.set("DgiEncIv", "fedc");
    EXPECT_THROW(xtriple(settings, xml), SettingError);
}

} // namespace
} // namespace telvoran
