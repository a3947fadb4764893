#include "fuzz/one_message_server.h"

#include <csignal>
#include <netinet/in.h>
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

OneMessageServer::OneMessageServer() : m_listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    socklen_t size = sizeof address;
    if (::bind(m_listener, generic, size) != 0 || ::listen(m_listener, 1) != 0
        || ::getsockname(m_listener, generic, &size) != 0)
        throw std::runtime_error("The mailbox cannot listen on the loopback interface.");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] {
        leaveSignalsToOtherThreads();
        for (int client = 0; (client = ::accept(m_listener, nullptr, nullptr)) >= 0; ::close(client))
            converse(client);
    });
}

OneMessageServer::~OneMessageServer()
{
    ::shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    ::close(m_listener);
}

QByteArray OneMessageServer::put(QByteArray message)
{
    if (!message.endsWith('\n'))
        message += '\n';
    const std::scoped_lock lock(m_mutex);
    return m_message.emplace(message.replace("\r\n", "\n").replace("\n", "\r\n"));
}

bool OneMessageServer::holdsMessage() const
{
    const std::scoped_lock lock(m_mutex);
    return m_message.has_value();
}

/// The client sends one short command, and waits for its answer.
void OneMessageServer::converse(int client)
{
    std::array<char, 512> command{};
    for (QByteArray text = "+OK\r\n"; ::send(client, text.constData(), text.size(), MSG_NOSIGNAL) == text.size();) {
        const ssize_t size = ::recv(client, command.data(), command.size(), 0);
        if (size <= 0)
            return;
        text = answer(QByteArray(command.data(), size));
    }
}

QByteArray OneMessageServer::answer(const QByteArray& command)
{
    const std::scoped_lock lock(m_mutex);
    if (command.startsWith("CAPA"))
        return "+OK\r\nUSER\r\n.\r\n";
    if (command.startsWith("LIST"))
        return "+OK\r\n" + (m_message ? "1 " + QByteArray::number(m_message->size()) + "\r\n" : QByteArray()) + ".\r\n";
    if (command.startsWith("RETR"))
        return QByteArray("+OK\r\n" + m_message.value()).replace("\r\n.", "\r\n..") + ".\r\n";
    if (command.startsWith("DELE"))
        m_message.reset();
    return "+OK\r\n";
}

} // namespace telvoran::fuzz
