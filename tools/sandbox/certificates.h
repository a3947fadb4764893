#pragma once

#include <QDateTime>
#include <QString>

namespace telvoran::sandbox {

/// How a ".pfx" file is protected. Real ones are often old.
enum class PfxEncryption { Aes, TripleDes, Rc2 };

/// What a generated company certificate says.
struct CertificateRequest {
    QString company = QStringLiteral("Empresa de Prueba S.A.");
    /// Goes into the subject after "RUC"; empty for a subject without one.
    QString taxId = QStringLiteral("210000000019");
    QString issuer = QStringLiteral("Certificación Pérez & Cía");
    /// In decimal. Keep it short where a signed file is validated: libxml2 refuses integers of over 24 digits.
    QString serialNumber = QStringLiteral("4242");
    QDateTime notBefore = QDateTime(QDate(2012, 1, 1), QTime(0, 0), Qt::UTC);
    QDateTime notAfter = QDateTime(QDate(2049, 12, 31), QTime(0, 0), Qt::UTC);
    QString password = QStringLiteral("secreto");
    PfxEncryption encryption = PfxEncryption::Aes;
};

/// Writes `basePath`.pem and `basePath`.pfx, the second readable by its owner alone, and returns the
/// path of the first. Throws when it cannot. All certificates of one process share one RSA-2048 key,
/// since making a key is slow.
QString writeCompanyCertificate(const QString& basePath, const CertificateRequest& request = {});

/// The two PEM files of a TLS server.
struct ServerCertificate {
    /// Self-signed, so it is also the CA file that makes a client trust the server.
    QString certificateFile;
    QString keyFile;
};

/// Writes `basePath`.crt and `basePath`.key for a server on 127.0.0.1 or localhost, or only on the host
/// named; the key is readable by its owner alone. Throws when it cannot.
ServerCertificate writeServerCertificate(const QString& basePath, const QString& onlyHost = {});

} // namespace telvoran::sandbox
