/*
 * Two local servers that stand in for web services and take their replies from a list. `Replayer`
 * lets the HTTP library frame each body, and can also forward calls to other services and keep
 * what they reply. `RawReplayer` writes whole responses straight to the socket, so that even the
 * status line and headers can be malformed. Each keeps its list behind a mutex, as the test's
 * thread fills it while a server thread uses it.
 */
#include "fuzz/replayer.h"

#include "fuzz/loopback_server.h"
#include "platform/os/settings.h"
#include "sandbox/listener.h"

#include <mutex>

namespace telvoran::fuzz {

namespace {

QByteArray forwarded(const httplib::Request& request, const Settings& services)
{
    // Of a list such as "a:1,b:2" only the first host, "a:1", is called.
    const QString address = request.path.starts_with("/Inbox")
                                ? "http://" + services.text("UcfeHosts").section(u',', 0, 0)
                                : services.text("DgiUrl");
    httplib::Client client(address.toStdString());
    client.set_ca_cert_path(services.text("CaFile").toStdString());
    const auto reply =
        client.Post(request.path, {{"SOAPAction", request.get_header_value("SOAPAction")}}, request.body, "text/xml");
    // A call that fails is recorded as an empty body, so that later replies keep their places.
    return reply ? QByteArray::fromStdString(reply->body) : QByteArray();
}

} // namespace

class Replayer::Server {
public:
    mutable std::mutex mutex;
    QByteArrayList replies;
    // Set while recording, when `replies` grows with each call; empty while playing, when each
    // call takes one away.
    std::optional<Settings> services;
    // Last, so that its threads end before anything that they use.
    sandbox::Listener listener{std::make_unique<httplib::Server>(), std::bind_front(&Server::serve, this)};

private:
    void serve(const httplib::Request& request, httplib::Response& response)
    {
        // Held during the forwarded call too, so that replies are kept in the order in which calls
        // are served.
        const std::scoped_lock lock(mutex);
        if (services)
            response.body = replies.emplace_back(forwarded(request, *services)).toStdString();
        else if (!replies.isEmpty())
            response.body = replies.takeFirst().toStdString();
    }
};

Replayer::Replayer() : m_server(std::make_unique<Server>()) {}

// Defined here, where `Server` is complete, since the header only declares it and the `unique_ptr`
// must delete it.
Replayer::~Replayer() = default;

void pointServicesAt(Settings& settings, const QString& address)
{
    for (const char* name : {"DgiUrl", "DgiUrlConsultas", "BcuUrl"})
        settings.set(name, "http://" + address);
    settings.set("UcfeHosts", address + u',' + address);
}

void Replayer::configure(Settings& settings) const
{
    pointServicesAt(settings, m_server->listener.address());
}

void Replayer::play(const QByteArrayList& replies)
{
    const std::scoped_lock lock(m_server->mutex);
    // Ends any recording; otherwise calls would still be forwarded and the new replies left
    // untouched.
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

class RawReplayer::Server {
public:
    mutable std::mutex mutex;
    QByteArrayList responses;
    // Last, so that its thread ends before anything that it uses.
    LoopbackServer server{[this](int client) { converse(client); }};

private:
    void converse(int client)
    {
        // A client that closes, or is silent for ten seconds, before its request is complete uses
        // up no response.
        if (!readRequest(client))
            return;
        // The lock covers only the choice of the response, so a slow client does not block `play`.
        const QByteArray response = [&] {
            const std::scoped_lock lock(mutex);
            return responses.isEmpty() ? QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")
                                       : responses.takeFirst();
        }();
        LoopbackServer::send(client, response);
    }

    /// The client sends the whole of its request at once: headers, and a body of the length that they give.
    static bool readRequest(int client)
    {
        using namespace std::chrono_literals;
        QByteArray request;
        for (;;) {
            const QByteArray more = LoopbackServer::receive(client, 10s);
            if (more.isEmpty())
                return false;
            request += more;
            const qsizetype headersEnd = request.indexOf("\r\n\r\n");
            if (headersEnd < 0)
                continue;
            // Header names may come in any case, so they are searched in lower case.
            const QByteArray headers = request.first(headersEnd).toLower();
            const qsizetype length = headers.indexOf("content-length:");
            // The name and its colon are 15 characters: "content-length: 42" leaves " 42", which
            // gives 42. Without the header the body counts as empty.
            const qsizetype bodySize =
                length < 0 ? 0 : headers.sliced(length + 15).split('\r').value(0).trimmed().toLongLong();
            // The 4 is the blank line's CR LF CR LF, which `headersEnd` points to the start of.
            if (request.size() >= headersEnd + 4 + bodySize)
                return true;
        }
    }
};

RawReplayer::RawReplayer() : m_server(std::make_unique<Server>()) {}

RawReplayer::~RawReplayer() = default;

void RawReplayer::configure(Settings& settings) const
{
    pointServicesAt(settings, "127.0.0.1:" + QString::number(m_server->server.port()));
}

void RawReplayer::play(const QByteArrayList& responses)
{
    const std::scoped_lock lock(m_server->mutex);
    m_server->responses = responses;
}

} // namespace telvoran::fuzz
