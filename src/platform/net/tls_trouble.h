#pragma once

#include <QString>

namespace telvoran {

/// Why TLS could not be had with a server, whose session then ends before it is given the password.
enum class TlsTrouble {
    None,
    NotOffered,      ///< and the password may not go in clear
    BrokenHandshake, ///< the server offered it, but the handshake broke off or went wrong
    UntrustedCertificate,
    CertificateOfAnotherHost,
    UnreadableAuthorities, ///< the file of authorities to trust cannot be read
};

/// What the trail says of a trouble that lies with the server's side, after "… no pasa TLS: ", such as
/// "su certificado no es de confianza". Empty for the others.
QString serverTlsFault(TlsTrouble trouble);

} // namespace telvoran
