/*
 * Listens on a loopback port that the system chooses; the constructor either ends with a listening
 * socket and its port or throws.
 */
#include "support/listener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace telvoran {

LoopbackListener::LoopbackListener(int backlog, int flags)
    : m_descriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0))
{
    // The port stays 0, so bind() picks a free one and getsockname() reads it back.
    sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    if (m_descriptor < 0 || bind(m_descriptor, reinterpret_cast<sockaddr*>(&address), size) != 0
        || listen(m_descriptor, backlog) != 0
        || getsockname(m_descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // No destructor runs after a constructor throws, so the socket is closed here.
        if (m_descriptor >= 0)
            close(m_descriptor);
        throw std::runtime_error("No socket listens on loopback");
    }
    m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener()
{
    close(m_descriptor);
}

QString LoopbackListener::address() const
{
    return "127.0.0.1:" + QString::number(m_port);
}

} // namespace telvoran
