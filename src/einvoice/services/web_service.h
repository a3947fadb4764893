#pragma once

#include "platform/net/soap_transport.h"
#include "platform/os/settings.h"

#include <QString>

namespace telvoran {

struct Context;

/// Seconds of silence after which a call has failed.
inline constexpr NumberSetting soapTimeoutSetting{"SoapTimeout", 60, 1, 3600};

/// Whether this workstation can call web services. When it cannot, the status message says so.
bool xHayWS(Context& ctx);

/// Where a service is found.
struct Endpoint {
    /// The setting that, when given, replaces scheme, host and port.
    QString urlSetting;
    QString hostSetting;
    /// With its colon; empty for the default of HTTPS.
    QString port;
    QString path;
};

/// Throws `SettingError` when neither of the endpoint's settings is given.
QString addressOf(const Context& ctx, const Endpoint& endpoint);

/// The calls of one step of the daemon's work: once a server lets two of them run out of time, the others to it
/// fail at once, and the trail says so once a day.
[[nodiscard]] SoapTransport::Pass webServicePass(Context& ctx);

/// Posts a SOAP message, offering the loaded certificate. Returns the reply; empty when none came.
QString callws(Context& ctx, const QString& url, const QString& action, const QString& taxId, const QString& message);

} // namespace telvoran
