#pragma once

#include <QByteArrayList>

#include <memory>

namespace telvoran {
class Settings;
}

namespace telvoran::fuzz {

/// Points a program's settings at a server that takes the place of every web service.
void pointServicesAt(Settings& settings, const QString& address);

/// Takes the place of every web service, on a free loopback port, and replies whatever it is told to.
class Replayer {
public:
    Replayer();
    ~Replayer();

    /// Points a program's settings at it.
    void configure(Settings& settings) const;

    /// The bodies of its next replies. After the last, each is empty.
    void play(const QByteArrayList& replies);
    /// Passes the next calls on to the services that these settings name, and keeps their replies.
    void record(const Settings& services);
    /// The replies kept since `record`.
    [[nodiscard]] QByteArrayList recorded() const;

private:
    class Server;
    std::unique_ptr<Server> m_server;
};

/// The same, where each reply is the whole HTTP response, byte for byte. It closes the connection after each.
class RawReplayer {
public:
    RawReplayer();
    ~RawReplayer();

    void configure(Settings& settings) const;
    /// After the last, each is an empty 200.
    void play(const QByteArrayList& responses);

private:
    class Server;
    std::unique_ptr<Server> m_server;
};

} // namespace telvoran::fuzz
