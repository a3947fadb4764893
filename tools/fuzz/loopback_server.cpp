/*
 * Listens on a loopback port that the system picks, and hands each accepted connection to a
 * callback on one background thread, so that connections are served strictly in turn. The port is
 * known before the constructor returns. The static helpers give the callback a read with a time
 * limit and a write.
 */
#include "fuzz/loopback_server.h"

#include <array>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace telvoran::fuzz {

namespace {

/// libFuzzer times its inputs by an alarm, which would end a wait on a socket.
void leaveSignalsToOtherThreads()
{
    sigset_t signals;
    sigfillset(&signals);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

} // namespace

LoopbackServer::LoopbackServer(Conversation converse) : m_listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    socklen_t size = sizeof address;
    // Port 0 in `address` lets the system choose; `getsockname` then writes the chosen port back
    // into it.
    if (::bind(m_listener, generic, size) != 0 || ::listen(m_listener, 1) != 0
        || ::getsockname(m_listener, generic, &size) != 0)
        throw std::runtime_error("The server cannot listen on the loopback interface.");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, converse = std::move(converse)] {
        leaveSignalsToOtherThreads();
        // The loop closes each connection once the callback returns, so the callback must not
        // close it too.
        for (int client = 0; (client = ::accept(m_listener, nullptr, nullptr)) >= 0; ::close(client))
            converse(client);
    });
}

LoopbackServer::~LoopbackServer()
{
    ::shutdown(m_listener, SHUT_RDWR);
    // The shutdown makes a waiting `accept` fail, which ends the loop; a conversation under way is
    // waited for.
    m_thread.join();
    ::close(m_listener);
}

QByteArray LoopbackServer::receive(int client, std::chrono::milliseconds patience)
{
    pollfd waiting{.fd = client, .events = POLLIN};
    if (::poll(&waiting, 1, static_cast<int>(patience.count())) <= 0)
        return {};
    std::array<char, 4096> bytes{};
    const ssize_t size = ::recv(client, bytes.data(), bytes.size(), 0);
    return size > 0 ? QByteArray(bytes.data(), size) : QByteArray();
}

bool LoopbackServer::send(int client, const QByteArray& bytes)
{
    // MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE could end the
    // process.
    return ::send(client, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size();
}

} // namespace telvoran::fuzz
