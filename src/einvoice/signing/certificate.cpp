/*
 * Finds, checks and loads the company's certificate with its private key, and keeps it in the
 * context, where the web calls take their TLS identity from it. pgetcertemp looks up the file,
 * xCrypCreate loads it unless it is the loaded one, and FindCertificate does the reading and the
 * checks, telling the operator of each refusal. usableCertificate asks again about expiry, since a
 * loaded certificate can run out while the program runs. Whoever holds the shared pointer keeps
 * the certificate alive after xCrypClose.
 */
#include "einvoice/signing/certificate.h"

#include "einvoice/signing/conversions.h"
#include "library/basics.h"
#include "library/scrambler.h"
#include "platform/context.h"
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "tables/installation.h"

namespace telvoran {

namespace {

const QString pemExtension = ".pem";

// The null it returns converts to any of the callers' pointers, so that telling the operator and
// giving up is one statement.
std::nullptr_t refuse(Context& ctx, const QString& why)
{
    ctx.op.messageBox(why, "Certificado Digital", BoxIcon::Stop);
    return nullptr;
}

std::nullptr_t refuseAsExpired(Context& ctx, const QString& notAfter)
{
    return refuse(ctx, "Este Certificado caducó en " + notAfter);
}

bool isPemName(const QString& file)
{
    return file.endsWith(u"pem", Qt::CaseInsensitive);
}

QString withoutExtension(const QString& file)
{
    return isPemName(file) ? file.left(file.size() - pemExtension.size()) : file;
}

/// Whether the clock has passed a time of the certificate, which is written in UTC to the second. Both
/// bounds hold their own second.
bool isPast(const Clock& clock, const QString& utcTime)
{
    // With a bound of 12:00:00, the clock at 12:00:00.7 is cut to 12:00:00 and has not passed it;
    // at 12:00:01 it has.
    return clock.utcNow().toWholeSeconds() > DateTime::fromIso(utcTime);
}

/// The subject's serialNumber names the company, as it stands: a text after "=RUC" may be the start of a
/// common name such as "RUCAMAR S.A.", and only a subject without a serialNumber is read for one.
QString taxIdOf(const X509Certificate& certificate)
{
    if (const auto serialNumber = certificate.subjectSerialNumber())
        return *serialNumber;
    // "RUC" and 12 digits; the search starts at the equals sign, which the + 1 below skips.
    constexpr int labelAndDigits = 15;
    const QString subject = certificate.subjectName();
    const qsizetype found = subject.indexOf(u"=RUC");
    return found < 0 ? "RUC" : subject.mid(found + 1, labelAndDigits);
}

} // namespace

// The identity is built from privatekey, not from the parameter, which has been moved from by
// then. That needs privatekey to stay declared before identity in the class.
xCryptoUtils::xCryptoUtils(const X509Certificate& certificate, RsaKey key, QString keyFile, QString baseName)
    : publickey(certificate.publicKey()), privatekey(std::move(key)), privkfile(std::move(keyFile)),
      issuername(certificate.issuerName()), issuerserial(certificate.serialNumber()),
      x509certificate(cnvB64StrFromBytes(certificate.der())), _rut(taxIdOf(certificate)), _base(std::move(baseName)),
      _notafter(certificate.notAfter()), identity{certificate.pem(), privatekey.privatePem()}
{}

std::shared_ptr<xCryptoUtils> xCryptoUtils::FindCertificate(Context& ctx, const QString& file, const QString& password)
{
    // A missing file gives empty bytes, and so the same refusal as one that does not parse.
    const auto certificate = X509Certificate::parse(readFile(file).value_or(QByteArray()));
    if (!certificate)
        return refuse(ctx, QStringLiteral("No pudo leerse el Archivo de Certificado '%1'").arg(file.toLower()));
    if (certificate->serialNumber().isEmpty())
        return refuse(ctx, QStringLiteral("No pudo leerse el archivo de certificado '%1'").arg(file.toLower()));

    const DateTime now = ctx.clock.utcNow().toWholeSeconds();
    if (now < DateTime::fromIso(certificate->notBefore()))
        return refuse(ctx, "Este Certificado recién será válido a partir de " + certificate->notBefore());
    if (isPast(ctx.clock, certificate->notAfter()))
        return refuseAsExpired(ctx, certificate->notAfter());

    // The base is in lower case for comparing names, while the key file keeps the case given,
    // which matters on some file systems.
    const QString base = withoutExtension(file).toLower();
    const QString keyFile = withoutExtension(file) + ".pfx";
    std::optional<RsaKey> key;
    // Any other name leaves the key unset and is refused below.
    if (isPemName(file)) {
        if (!fileExists(keyFile))
            return refuse(ctx, QStringLiteral("No se encuentra Archivo de Clave Privada '%1'").arg(keyFile.toLower()));
        // Without a password the lower-case base, with any folder in it, opens the key file.
        key = RsaKey::fromPkcs12(readFile(keyFile).value_or(QByteArray()),
                                 password.isEmpty() ? base : xencripta(ctx.settings, password));
    }
    if (!key)
        return refuse(ctx, "No es válida la contraseña");
    return std::make_shared<xCryptoUtils>(*certificate, *key, keyFile, base);
}

QString xCrypCreate(Context& ctx, const QString& file, const QString& scrambledPassword)
{
    const QString name = trimBlanks(file);
    // Just the name is compared, in lower case and without its extension: the same file with
    // another password is not loaded again. A failed load puts null here, so the former
    // certificate does not linger under a new name.
    if (!ctx.certificate || ctx.certificate->_base != withoutExtension(name).toLower())
        ctx.certificate = xCryptoUtils::FindCertificate(ctx, name, trimBlanks(scrambledPassword));
    return ctx.certificate ? ctx.certificate->x509certificate : QString();
}

void xCrypClose(Context& ctx)
{
    ctx.certificate.reset();
}

void xBye(Context& ctx)
{
    xCrypClose(ctx);
    // The next web call makes a new transport.
    ctx.soap.reset();
}

std::shared_ptr<const xCryptoUtils> usableCertificate(Context& ctx)
{
    if (ctx.certificate && isPast(ctx.clock, ctx.certificate->_notafter)) {
        // Told before the release, as the date it shows belongs to the certificate.
        refuseAsExpired(ctx, ctx.certificate->_notafter);
        xCrypClose(ctx);
    }
    return ctx.certificate;
}

namespace {

/// The company's certificate file and its scrambled password or, when none is found, where it was looked for.
struct CertificateFile {
    // Empty when no file was found; then lack says why.
    QString path;
    QString scrambledPassword;
    QString lack;
};

CertificateFile findCompanyCertificate(Context& ctx)
{
    const Row company = ctx.db.findRemembered({EMPRES::Cod_empres(ownCompany)},
                                              {EMPRES::Des_empres, EMPRES::EmprCertif, EMPRES::EmprCertPw});
    // An empty setting becomes just ".pem", so the search normally goes on to the company's name.
    QString configured = trimBlanks(company[EMPRES::EmprCertif]);
    if (!configured.contains(pemExtension))
        configured += pemExtension;
    if (fileExists(configured))
        return {configured, company[EMPRES::EmprCertPw]};

    // For a company called "Norte Sur" this tries "norte.pem".
    const QString firstWord = company[EMPRES::Des_empres].section(u' ', 0, 0);
    const QString named = firstWord.toLower() + pemExtension;
    // The first word, in its own case, serves as password. It goes through xencripta here because
    // FindCertificate puts what it gets through xencripta again.
    if (fileExists(named))
        return {named, xencripta(ctx.settings, firstWord)};
    // Asked after both files, to tell a missing row from a row that names no existing file.
    if (company.status() == DataStatus::NoRow)
        return {.lack = QStringLiteral("no hay fila %1 en EMPRES").arg(ownCompany)};
    return {.lack = QStringLiteral("no existe '%1' ni '%2'").arg(configured, named)};
}

} // namespace

QString pgetcertemp(Context& ctx)
{
    const CertificateFile found = findCompanyCertificate(ctx);
    // When no file is found, nothing is loaded and a certificate loaded earlier stays.
    return found.path.isEmpty() ? QString() : xCrypCreate(ctx, found.path, found.scrambledPassword);
}

QString companyCertificateLack(Context& ctx)
{
    // Looks again without loading anything, so it can explain an empty result of pgetcertemp.
    return findCompanyCertificate(ctx).lack;
}

QString issuerTaxIdFault(const Context& ctx, const QString& taxId)
{
    if (taxId.isEmpty())
        return "la empresa no tiene RUT en EMPRES";
    if (!isTaxId(taxId))
        return "RUT " + taxId + " de EMPRES no es válido";
    // Without a loaded certificate this comparison is skipped and the tax id passes on its check
    // digit alone.
    if (ctx.certificate && ctx.certificate->_rut != "RUC" + taxId)
        return "RUT " + taxId + " de EMPRES no es el del certificado";
    return {};
}

} // namespace telvoran
