#pragma once

#include "platform/net/tls_trouble.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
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
    static constexpr int timeOutsOfASilentServer = 2;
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

    /// While a pass is open, a server that let two of its calls run out of time gets no other call: they fail at
    /// once, as calls that it never answered. So a server that has fallen silent costs a pass two time-outs,
    /// however many calls the pass has for it, and one call that it hangs on keeps none of the others from going.
    /// Outside a pass every call goes.
    class Pass {
    public:
        explicit Pass(std::shared_ptr<SoapTransport> transport);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        std::shared_ptr<SoapTransport> m_transport;
    };

    /// Whether the last call failed in a pass because its server is left for the rest of it: the call was not made,
    /// or was the second of the pass that ran out of time.
    [[nodiscard]] bool heldUp() const { return m_heldUp; }
    /// Whether the last call went, and its server let it run out of time.
    [[nodiscard]] bool ranOutOfTime() const { return m_ranOutOfTime; }

    /// Since the transport was made: the calls not made since their server was left for the rest of a pass, and those
    /// that ran out of time. So a caller tells a step that was kept from its server by another from the one that
    /// hung.
    [[nodiscard]] qint64 callsHeldUp() const { return m_callsHeldUp; }
    [[nodiscard]] qint64 callsTimedOut() const { return m_callsTimedOut; }

private:
    std::unique_ptr<CurlPool> m_connections;
    TlsTrouble m_tlsTrouble = TlsTrouble::None;
    int m_passes = 0;                  ///< open, one within another
    std::map<QString, int> m_timeOuts; ///< of the pass, by server
    bool m_heldUp = false;
    bool m_ranOutOfTime = false;
    qint64 m_callsHeldUp = 0;
    qint64 m_callsTimedOut = 0;
};

} // namespace telvoran
