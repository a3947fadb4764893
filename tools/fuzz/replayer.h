#pragma once

#include <QByteArrayList>

#include <memory>

namespace telvoran {
class Settings;
}

namespace telvoran::fuzz {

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

} // namespace telvoran::fuzz
