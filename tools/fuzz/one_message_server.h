#pragma once

#include <QByteArray>

#include <mutex>
#include <optional>
#include <thread>

namespace telvoran::fuzz {

/// A POP3 mailbox of one message, on a free loopback port. A real server takes a hundred times as
/// long over a login, and mends the message on its way.
class OneMessageServer {
public:
    OneMessageServer();
    ~OneMessageServer();

    [[nodiscard]] int port() const { return m_port; }

    /// Replaces the message. Gives it as a client receives it, with every line ended by CR LF.
    QByteArray put(QByteArray message);
    [[nodiscard]] bool holdsMessage() const;

private:
    void converse(int client);
    QByteArray answer(const QByteArray& command);

    mutable std::mutex m_mutex;
    std::optional<QByteArray> m_message;
    int m_listener;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace telvoran::fuzz
