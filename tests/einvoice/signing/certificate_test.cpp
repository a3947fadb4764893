/*
 * Loads company certificates with their private keys and checks what is read from them, how long
 * they stay loaded, and what the operator is told when loading fails. The tests write key files
 * with chosen dates, serial numbers and passwords, load them into ctx.certificate, and sign where
 * the key itself must be proved. The loaded certificate is shared state: the same name asked for
 * again is served from memory, so tests use new names, load another or close it first. Validity is
 * judged by the fixture's clock, in UTC.
 */
#include "einvoice/signing/certificate.h"
#include "einvoice/signing/xml_signature.h"
#include "library/scrambler.h"
#include "platform/os/files.h"
#include "support/einvoice/authority_fixture.h"
#include "tables/installation.h"

#include <QDir>

namespace telvoran {
namespace {

using namespace std::chrono_literals;
using sandbox::PfxEncryption;
using sandbox::writeCompanyCertificate;
using testing::ElementsAre;

class Certificate : public SigningTest {
protected:
    // The password is handed over encrypted, the form in which xCrypCreate takes it. The result is
    // the certificate's text, or empty on failure; the default password fits the fixture's own
    // "empresa" files.
    QString load(const QString& file, const QString& password = "secreto")
    {
        return xCrypCreate(ctx, file, xencripta(ctx.settings, password));
    }

    /// The fixture's clock in UTC: 10:00 in Montevideo is 13:00 there.
    static QDateTime at(int second) { return QDateTime(QDate(2026, 3, 10), QTime(13, 0), Qt::UTC).addSecs(second); }
};

TEST_F(Certificate, ReadsOldAndNewKeyFilesAndWhatASignatureSaysOfThem)
{
    // A serial number far beyond 64 bits, which must come back digit for digit.
    const QString serial = "170141183460469231731687303715884105727";
    for (const auto encryption : {PfxEncryption::Rc2, PfxEncryption::TripleDes, PfxEncryption::Aes}) {
        // The encryption's number gives each round its own file name. With a shared name, the
        // later rounds would find the first certificate still loaded and read no file.
        const QString file = writeCompanyCertificate(
            "c" + QString::number(static_cast<int>(encryption)),
            {.taxId = "219999990011", .issuer = "Correo, Año & Día", .serialNumber = serial, .encryption = encryption});
        const QString pem = QString::fromLatin1(*readFile(file));

        // Splitting at the dashes leaves the Base64 body as the third part, between the BEGIN and
        // END lines.
        EXPECT_EQ(load(file), pem.section("-----", 2, 2).remove('\n'));
        ASSERT_TRUE(ctx.certificate);
        // The comma inside the name is escaped, as a plain one would start the next part of the
        // name.
        EXPECT_EQ(ctx.certificate->issuername, "CN=Correo\\, Año & Día,C=UY");
        EXPECT_EQ(ctx.certificate->issuerserial, serial);
        EXPECT_EQ(ctx.certificate->_rut, "RUC219999990011");
        EXPECT_EQ(ctx.certificate->_notafter, "2049-12-31T00:00:00Z");
        // A sound signature proves that the private key was read as well, and not just the
        // certificate.
        EXPECT_EQ(sandbox::signatureFault(xCryptoSign(ctx, "<CFE>x</CFE>", "CFE"), "CFE"), "");
    }
}

TEST_F(Certificate, OnlyTheOwnerMayReadAPrivateKeyAlsoWhereAnEarlierFileLetEveryoneReadIt)
{
    constexpr auto forEveryone =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Files that everyone can read are there beforehand. Writing to an existing file keeps its
    // permissions, so they have to be narrowed explicitly.
    for (const QString name : {"empresa.pfx", "servidor.key"})
        ASSERT_TRUE(writeFile(name, "old") && QFile::setPermissions(name, forEveryone));
    writeCompanyCertificate("empresa");
    sandbox::writeServerCertificate("servidor");

    constexpr auto everyoneElse = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                  | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString name : {"empresa.pfx", "servidor.key"}) {
        EXPECT_EQ(QFile::permissions(name) & everyoneElse, 0) << name.toStdString();
        // The old content is gone, so the permissions checked are those of a file really written
        // again.
        EXPECT_NE(readFile(name), "old");
    }
    EXPECT_TRUE(QFile::permissions("empresa.pem") & QFileDevice::ReadOther) << "a certificate is public";
}

TEST_F(Certificate, EachFailureIsToldAndLeavesNoneLoaded)
{
    // One starts a second after the clock and the other ended a second before it, the nearest
    // misses on both sides.
    writeCompanyCertificate("early", {.notBefore = at(1)});
    writeCompanyCertificate("late", {.notAfter = at(0).addSecs(-1)});
    writeCompanyCertificate("keyless");
    // The certificate stays and its key file goes, so the missing key is what gets reported.
    removeFile("keyless.pfx");
    writeCompanyCertificate("locked", {.password = "otra"});
    ASSERT_TRUE(writeFile("empresa.crt", *readFile("empresa.pem")));

    // The messages give the file name in small letters, also where it was asked for as
    // "Missing.pem".
    const std::pair<QString, QString> cases[] = {
        {"Missing.pem", "No pudo leerse el Archivo de Certificado 'missing.pem'"},
        {"empresa.pfx", "No pudo leerse el Archivo de Certificado 'empresa.pfx'"},
        {"early.pem", "Este Certificado recién será válido a partir de 2026-03-10T13:00:01Z"},
        {"late.pem", "Este Certificado caducó en 2026-03-10T12:59:59Z"},
        {"keyless.pem", "No se encuentra Archivo de Clave Privada 'keyless.pfx'"},
        {"locked.pem", "No es válida la contraseña"},
        {"empresa.crt", "No es válida la contraseña"},
    };
    for (const auto& [file, message] : cases) {
        // A good certificate is loaded first, so that the failure has something to release.
        // Without this, the last check would pass even if a failed load kept the earlier
        // certificate.
        ASSERT_NE(load("empresa.pem"), "");
        op.messages.clear();
        EXPECT_EQ(load(file), "");
        EXPECT_THAT(op.messages, ElementsAre(message));
        EXPECT_FALSE(ctx.certificate);
    }
}

TEST_F(Certificate, StaysLoadedForTheSameWholeBaseNameOnly)
{
    const QString second = load(writeCompanyCertificate("empresa2", {.taxId = "", .serialNumber = "2"}));
    // Without a tax id in the certificate only the prefix remains.
    EXPECT_EQ(ctx.certificate->_rut, "RUC");
    // With its file gone, the certificate can come only from memory. The next load shows that
    // blanks and case do not matter for that.
    removeFile("empresa2.pem");

    EXPECT_EQ(load(" EMPRESA2.PEM "), second);
    // "empresa" is the beginning of "empresa2", and a comparison of beginnings would hand out the
    // wrong certificate.
    EXPECT_NE(load("empresa.pem"), second);
    EXPECT_EQ(ctx.certificate->issuerserial, "4242");
}

TEST_F(Certificate, SignsInItsLastSecondAndIsThenReleased)
{
    // The certificate ends at the very second the clock shows, and that second still counts as
    // valid.
    ASSERT_NE(load(writeCompanyCertificate("ending", {.notAfter = at(0)})), "");
    EXPECT_NE(xCryptoSign(ctx, "<CFE>x</CFE>", "CFE"), "");

    clock.advance(1s);
    EXPECT_NE(load("ending.pem"), "") << "a loaded certificate is not tested again";
    // The first attempt past the end tells the operator and releases the certificate. The second
    // finds none and stays silent, hence the single message below.
    EXPECT_EQ(xCryptoSign(ctx, "<CFE>x</CFE>", "CFE"), "");
    EXPECT_EQ(xCryptoSign(ctx, "<CFE>x</CFE>", "CFE"), "");
    EXPECT_THAT(op.messages, ElementsAre("Este Certificado caducó en 2026-03-10T13:00:00Z"));
}

// Three hours from UTC, a bound compared with the local clock would be off by as much.
TEST_F(Certificate, BothBoundsAreTakenInUtc)
{
    // The fixture's local time is 10:00 and UTC is 13:00. Against the local time, a start at 12:58
    // would still lie ahead and be refused, and an end at 12:00 would seem not yet reached.
    const struct {
        const char* name;
        sandbox::CertificateRequest request;
        bool loads;
    } cases[] = {
        {"issued two minutes ago", {.notBefore = at(-120)}, true},
        {"issued this second", {.notBefore = at(0)}, true},
        {"issued in an hour", {.notBefore = at(3600)}, false},
        {"expiring in two minutes", {.notAfter = at(120)}, true},
        {"expired an hour ago", {.notAfter = at(-3600)}, false},
    };
    for (const auto& [name, request, loads] : cases) {
        // The cases share one file name, so without closing, a loaded certificate would answer for
        // the next case.
        xCrypClose(ctx);
        EXPECT_EQ(load(writeCompanyCertificate("bounds", request)).isEmpty(), !loads) << name;
    }
}

TEST_F(Certificate, TheCompanysIsFoundByItsConfiguredPathOrItsName)
{
    QDir().mkpath("Claves/DGI");
    // The password is the configured path in small letters, without an extension. The path itself
    // is set in mixed case with backslashes, and still finds the file.
    writeCompanyCertificate("Claves/DGI/Firma", {.serialNumber = "1", .password = "claves\\dgi\\firma"});
    setCompany({EMPRES::EmprCertif("CLAVES\\dgi\\FIRMA"), EMPRES::EmprCertPw("")});
    ASSERT_NE(pgetcertemp(ctx), "") << "without a password the base name serves";
    EXPECT_EQ(ctx.certificate->issuerserial, "1");

    // The configured file does not exist, and neither does one under the company's name yet, so
    // nothing is found.
    setCompany({EMPRES::EmprCertif("gone.pem"), EMPRES::Des_empres("Tienda Norte S.A.")});
    EXPECT_EQ(pgetcertemp(ctx), "");

    // The first word of the company's name serves as file name and, with its capital, as password.
    writeCompanyCertificate("tienda", {.serialNumber = "2", .password = "Tienda"});
    ASSERT_NE(pgetcertemp(ctx), "");
    EXPECT_EQ(ctx.certificate->issuerserial, "2");
    // Not even the search that found nothing bothers the operator.
    EXPECT_THAT(op.messages, ElementsAre());
}

} // namespace
} // namespace telvoran
