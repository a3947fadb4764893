#pragma once

#include "platform/db/database.h"
#include "platform/operator.h"
#include "platform/os/clock.h"
#include "platform/os/host.h"
#include "platform/os/settings.h"

#include <QStringList>

#include <memory>
#include <set>

namespace telvoran {

class CfeRecord;
class FormRegistry;
class LegacyProductReceiver;
class MissingPriceDialog;
class SlowCalls;
class SoapTransport;
class SupplierFollowUp;
struct AuditedToday;
struct ReceivedEnvelopes;
class UnansweredMail;
class xCryptoUtils;

/// All that a procedure may touch beyond its arguments.
struct Context {
    Database& db;
    Clock& clock;
    Operator& op;
    Host& host;
    const Settings& settings;

    /// The one loaded certificate, if any.
    std::shared_ptr<xCryptoUtils> certificate{};
    /// Made by the first call of a web service, and kept for its connections.
    std::shared_ptr<SoapTransport> soap{};
    /// The folder of received envelopes as last listed, and the envelopes that it left unanswered.
    std::shared_ptr<ReceivedEnvelopes> receivedEnvelopes{};
    /// The lines of today's audit trail that are written once a day.
    std::shared_ptr<AuditedToday> auditedToday{};
    /// The mail that its server had whole and said nothing of, and when.
    std::shared_ptr<UnansweredMail> unansweredMail{};
    /// Every CFE and daily report that the program signed, and what became of each.
    std::shared_ptr<CfeRecord> cfeRecord{};
    /// While the loop's pass is open, the mail servers that it leaves alone, by host and port.
    std::shared_ptr<std::set<QString>> mailServersHeld{};
    /// What the authority's calls left for a later pass: the steps held over, and the items whose calls hung.
    std::shared_ptr<SlowCalls> slowCalls{};

    // What lower folders need of higher ones. The program plugs them in.
    FormRegistry* forms = nullptr;
    MissingPriceDialog* missingPriceDialog = nullptr;
    SupplierFollowUp* supplierFollowUp = nullptr;
    LegacyProductReceiver* legacyProducts = nullptr;
};

} // namespace telvoran
