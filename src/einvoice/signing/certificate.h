#pragma once

#include "einvoice/signing/cryptography.h"
#include "platform/net/soap_transport.h"

#include <QString>

namespace telvoran {

struct Context;

/// A certificate with its private key, and all that a signature says of it, worked out once.
class xCryptoUtils {
public:
    /// Reads a certificate file and the ".pfx" beside it. The password is the scrambled one, or empty
    /// for the base name. Returns null after telling the operator why it failed.
    static std::shared_ptr<xCryptoUtils> FindCertificate(Context& ctx, const QString& file, const QString& password);

    xCryptoUtils(const X509Certificate& certificate, RsaKey key, QString keyFile, QString baseName);

    /// Cleans the text down to 7-bit characters and signs every element of that name; empty on failure.
    [[nodiscard]] QString SignXML(const QString& xml, const QString& tag) const;
    /// Signs one element, which must already be in canonical form; empty on failure.
    [[nodiscard]] QString SignTag2(const QString& element, const QString& tag) const;
    /// The WS-Security message for an action of the tax authority; empty for an unknown one, or on failure.
    [[nodiscard]] QString SignSoap(const QString& payload, const QString& action) const;

    const std::optional<RsaKey> publickey;
    const RsaKey privatekey;
    /// The ".pfx" that the private key came from.
    const QString privkfile;
    const QString issuername;
    const QString issuerserial;
    /// One line of base64.
    const QString x509certificate;
    /// The subject's serialNumber as it stands, "RUC" and the company's 12 digits on a sound certificate. A
    /// subject without one gives "RUC" and the 12 characters that follow its first "=RUC", or "RUC" alone.
    const QString _rut;
    /// The file's path in lower case, without ".pem".
    const QString _base;
    const QString _notafter;
    const TlsIdentity identity;
};

/// Makes that certificate the loaded one, unless it already is, and returns it in base64. After a
/// failure, which the operator is told of, none is loaded and the result is empty.
QString xCrypCreate(Context& ctx, const QString& file, const QString& scrambledPassword);

/// Releases the loaded certificate.
void xCrypClose(Context& ctx);

/// Releases, at shutdown, the certificate and the connections that were opened with it.
void xBye(Context& ctx);

/// The loaded certificate, or null. One that has expired is reported to the operator and released.
std::shared_ptr<const xCryptoUtils> usableCertificate(Context& ctx);

/// Loads the company's certificate and returns it in base64; empty when there is none.
QString pgetcertemp(Context& ctx);

/// Where the company's certificate was looked for in vain: its row, or the files that it names. Empty when
/// a file was found, since its loading has told the operator what is wrong with it.
QString companyCertificateLack(Context& ctx);

/// Why what the loaded certificate signs cannot name the company by this tax id, its own: the authority
/// refuses a blank one, one whose check digit fails, and one that is not the certificate's. Empty when it can.
QString issuerTaxIdFault(const Context& ctx, const QString& taxId);

} // namespace telvoran
