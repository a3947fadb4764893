#pragma once

#include "platform/values/decimal.h"
#include "sandbox/tax_authority.h"

#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace telvoran {
class Settings;
}

namespace telvoran::sandbox {

/// What can be asked of the outside world. All but the last two are the tax authority's.
enum class Service {
    Envelope,      ///< "sobre"
    Report,        ///< "reporte"
    EnvelopeState, ///< "estado"
    Issuer,        ///< "ruc"
    CfeState,      ///< "statcfe"
    CfeEnvelopes,  ///< "envios"
    ReportState,   ///< "statrep"
    ReceivedCfes,  ///< "diacfe"
    DollarRate,
    ProviderInbox,
};

/// How a call is answered.
enum class Behaviour {
    Normal,
    Reject,    ///< "BS" to an envelope, "BR" to a report, code 11 from the provider
    Silence,   ///< the connection drops at once, and the request has no effect
    LoseReply, ///< the request has its effect, and then the connection drops
    Hang,      ///< no answer until the stand-in stops: the caller must time out
    Fault,     ///< a SOAP fault, with status 500
    Garbage,   ///< status 200, with a page that is no XML
};

/// One request, as it was received.
struct Call {
    Service service;
    QString path;
    /// The whole SOAP message.
    QString message;
    /// The envelope, report, `ConsultaCFE` or CFE that it carried; empty for the other services.
    QString document{};
    /// What was wrong with it; empty when it was sound. A duplicate is sound.
    QString complaint{};
    /// Whether the caller offered a certificate in the TLS handshake.
    bool offeredCertificate = false;
    /// The caller's port, which tells its connections apart.
    int connection = 0;
};

/// Stands in for the tax authority and the central bank (HTTPS) and the provider's inbox (HTTP), on free
/// loopback ports. It judges every request strictly, and rejects what fails. Thread-safe.
class StandIn {
public:
    /// The tax id that the stand-in lists as an issuer from the start, for the daemon's probe.
    static constexpr const char* probeTaxId = "219999830019";

    /// Starts serving, with its TLS files in that folder. Throws when it cannot. With `onlyHost`, its
    /// certificate names that host alone, and not the loopback address at which it serves.
    explicit StandIn(const QString& folder, const QString& onlyHost = {});
    /// Waits up to two seconds for a caller that keeps its connection open.
    ~StandIn();

    /// The settings that point a program at this stand-in, with made-up values for those that go with them.
    [[nodiscard]] std::vector<std::pair<QString, QString>> settings() const;
    void configure(Settings& settings) const;

    [[nodiscard]] TaxAuthority& authority();
    /// The bank has no rate for any other date.
    void setDollarRate(Date date, const Decimal& rate);

    /// Queues a behaviour for the next calls of a service. `Behaviour::Normal` lets calls through first.
    void script(Service service, Behaviour behaviour, int calls = 1);
    /// Queues an answer element of the test's own, which is wrapped as that service wraps its answers.
    void scriptAnswer(Service service, const QString& answer);
    /// The behaviour of a service while nothing is queued for it.
    void always(Service service, Behaviour behaviour);
    /// The behaviour of the calls of a service whose message holds that text, while nothing is queued for it.
    void alwaysFor(Service service, const QString& carried, Behaviour behaviour);
    /// The same as `always` for every service of the tax authority.
    void alwaysAtAuthority(Behaviour behaviour);

    /// The calls of a service so far, however they were answered.
    [[nodiscard]] std::vector<Call> received(Service service) const;
    /// Everything that it found wrong so far.
    [[nodiscard]] QStringList complaints() const;

private:
    class Server;
    std::unique_ptr<Server> m_server;
};

} // namespace telvoran::sandbox
