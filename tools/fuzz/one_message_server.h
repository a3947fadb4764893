#pragma once

#include "fuzz/loopback_server.h"

#include <mutex>
#include <optional>

namespace telvoran::fuzz {

/// A POP3 mailbox of one message, on a free loopback port. A real server takes a hundred times as
/// long over a login, and mends the message on its way.
class OneMessageServer {
public:
    [[nodiscard]] int port() const { return m_server.port(); }

    /// Replaces the message. Gives it as a client receives it, with every line ended by CR LF.
    QByteArray put(QByteArray message);
    [[nodiscard]] bool holdsMessage() const;

private:
    void converse(int client);
    QByteArray answer(const QByteArray& command);

    mutable std::mutex m_mutex;
    std::optional<QByteArray> m_message;
    int m_put = 0; ///< gives each message its lasting name
    // Last, so that its thread ends before anything that it uses.
    LoopbackServer m_server{[this](int client) { converse(client); }};
};

} // namespace telvoran::fuzz
