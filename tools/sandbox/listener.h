#pragma once

#include <QString>

#include <httplib.h>
#include <thread>

namespace telvoran::sandbox {

/// An HTTP server on a free loopback port, with its threads. Throws when it cannot listen.
class Listener {
public:
    Listener(std::unique_ptr<httplib::Server> server, httplib::Server::Handler handler) : m_server(std::move(server))
    {
        constexpr time_t idleSeconds = 2;
        m_server->set_tcp_nodelay(true);
        m_server->set_keep_alive_max_count(std::numeric_limits<int>::max());
        m_server->set_keep_alive_timeout(idleSeconds);
        // The library's default shares the port with any other process that asks for it.
        m_server->set_socket_options([](socket_t) {});
        m_server->Post(".*", std::move(handler));
        m_port = m_server->is_valid() ? m_server->bind_to_any_port(loopback) : -1;
        if (m_port <= 0)
            throw std::runtime_error("the stand-in cannot listen on the loopback interface");
        m_thread = std::jthread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::yield();
    }

    ~Listener() { m_server->stop(); }

    [[nodiscard]] QString address() const
    {
        return QStringLiteral("%1:%2").arg(QLatin1StringView(loopback)).arg(m_port);
    }

private:
    static constexpr const char* loopback = "127.0.0.1";

    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::jthread m_thread;
};

} // namespace telvoran::sandbox
