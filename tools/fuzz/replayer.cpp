#include "fuzz/replayer.h"

#include "platform/os/settings.h"
#include "sandbox/listener.h"

#include <mutex>

namespace telvoran::fuzz {

namespace {

QByteArray forwarded(const httplib::Request& request, const Settings& services)
{
    const QString address = request.path.starts_with("/Inbox")
                                ? "http://" + services.text("UcfeHosts").section(u',', 0, 0)
                                : services.text("DgiUrl");
    httplib::Client client(address.toStdString());
    client.set_ca_cert_path(services.text("CaFile").toStdString());
    const auto reply =
        client.Post(request.path, {{"SOAPAction", request.get_header_value("SOAPAction")}}, request.body, "text/xml");
    return reply ? QByteArray::fromStdString(reply->body) : QByteArray();
}

} // namespace

class Replayer::Server {
public:
    mutable std::mutex mutex;
    QByteArrayList replies;
    std::optional<Settings> services;
    // Last, so that its threads end before anything that they use.
    sandbox::Listener listener{std::make_unique<httplib::Server>(), std::bind_front(&Server::serve, this)};

private:
    void serve(const httplib::Request& request, httplib::Response& response)
    {
        const std::scoped_lock lock(mutex);
        if (services)
            response.body = replies.emplace_back(forwarded(request, *services)).toStdString();
        else if (!replies.isEmpty())
            response.body = replies.takeFirst().toStdString();
    }
};

Replayer::Replayer() : m_server(std::make_unique<Server>()) {}

Replayer::~Replayer() = default;

void Replayer::configure(Settings& settings) const
{
    const QString address = m_server->listener.address();
    for (const char* name : {"DgiUrl", "DgiUrlConsultas", "BcuUrl"})
        settings.set(name, "http://" + address);
    settings.set("UcfeHosts", address + u',' + address);
}

void Replayer::play(const QByteArrayList& replies)
{
    const std::scoped_lock lock(m_server->mutex);
    m_server->services.reset();
    m_server->replies = replies;
}

void Replayer::record(const Settings& services)
{
    const std::scoped_lock lock(m_server->mutex);
    m_server->services = services;
    m_server->replies.clear();
}

QByteArrayList Replayer::recorded() const
{
    const std::scoped_lock lock(m_server->mutex);
    return m_server->replies;
}

} // namespace telvoran::fuzz
