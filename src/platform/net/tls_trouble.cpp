/*
 * Words the three troubles that lie with the server as lower-case Spanish phrases, to follow an
 * introduction; the other values share the default's empty string.
 */
#include "platform/net/tls_trouble.h"

namespace telvoran {

QString serverTlsFault(TlsTrouble trouble)
{
    switch (trouble) {
    case TlsTrouble::BrokenHandshake:
        return QStringLiteral("el saludo cifrado se cortó o falló");
    case TlsTrouble::UntrustedCertificate:
        return QStringLiteral("su certificado no es de confianza");
    case TlsTrouble::CertificateOfAnotherHost:
        return QStringLiteral("su certificado es de otro servidor");
    default:
        return {};
    }
}

} // namespace telvoran
