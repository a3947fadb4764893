#pragma once

#include <QByteArray>

#include <chrono>
#include <functional>
#include <thread>

namespace telvoran::fuzz {

/// A server on a free loopback port, which talks with one client at a time, on a thread of its own.
class LoopbackServer {
public:
    using Conversation = std::function<void(int client)>;

    explicit LoopbackServer(Conversation converse);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    [[nodiscard]] int port() const { return m_port; }

    /// What the client sends next; empty when it has closed, or has said nothing for that long.
    static QByteArray receive(int client, std::chrono::milliseconds patience);
    /// False when the client has gone.
    static bool send(int client, const QByteArray& bytes);

private:
    int m_listener;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace telvoran::fuzz
