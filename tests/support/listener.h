#pragma once

#include <QString>

namespace telvoran {

/// A socket that listens on loopback, on a port of its own. Until its user takes and answers a connection, it is a
/// server that takes the connection and never says a word. It stops listening when it goes.
class LoopbackListener {
public:
    /// `flags` go to the socket as it is made, such as SOCK_NONBLOCK, so that taking ends once none is waiting.
    explicit LoopbackListener(int backlog = 16, int flags = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    [[nodiscard]] int descriptor() const { return m_descriptor; }
    [[nodiscard]] int port() const { return m_port; }
    /// As a setting names a server: "127.0.0.1:port".
    [[nodiscard]] QString address() const;

private:
    int m_descriptor = -1;
    int m_port = 0;
};

} // namespace telvoran
