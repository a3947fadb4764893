#pragma once

#include "platform/net/tls_trouble.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace telvoran {

class CurlPool;

/// A certificate with its private key, both in PEM form.
struct TlsIdentity {
    QByteArray certificate;
    QByteArray privateKey;
};

/// One SOAP 1.1 call.
struct SoapRequest {
    QString url;
    QString action;
    /// Says who is calling, in the user agent.
    QString taxId;
    QString envelope;
    /// Offered when the server asks for a certificate; may be empty.
    TlsIdentity identity;
    /// The authorities to trust; empty for those of the system.
    QString caFile;
    std::chrono::milliseconds timeout;
};

/// Posts SOAP messages over HTTP or verified HTTPS, and keeps its connections open between calls.
class SoapTransport {
public:
    /// No reply is longer: the answer to a full envelope is some 150 kB.
    static constexpr qsizetype maxReplyBytes = 8 * 1024 * 1024;

    SoapTransport();
    ~SoapTransport();

    /// False when the HTTP library could not be set up on this workstation.
    bool available();

    /// The reply's text; empty after any transport error, a time-out or a status other than 2xx.
    /// `whileWaiting` runs several times a second, so that the window stays alive.
    QString post(const SoapRequest& request, const std::function<void()>& whileWaiting);

    /// Why the last call could not have TLS with its server, if that is why it failed: a file of
    /// authorities that cannot be read, or a server that is not trusted, keeps every call from going
    /// out until the installation mends it.
    [[nodiscard]] TlsTrouble tlsTrouble() const { return m_tlsTrouble; }

    /// Closes the connections kept open.
    void disconnect();

private:
    std::unique_ptr<CurlPool> m_connections;
    TlsTrouble m_tlsTrouble = TlsTrouble::None;
};

} // namespace telvoran
