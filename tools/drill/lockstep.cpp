/*
 * Serves one program's tripwire at a time: each step arrives as one message, is decided on, and is
 * answered by a byte that lets it go on or by SIGKILL. The time of the last answer, shared between
 * the threads, tells a resting program from a busy one.
 */
#include "drill/lockstep.h"

#include <QUuid>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace telvoran::drill {

namespace {

constexpr std::chrono::milliseconds longestStep{50};

int listenAt(const QByteArray& name)
{
    // The name follows a zero byte, which puts it in Linux's abstract namespace, so no file is
    // left behind. The zeros after it belong to the name too, as the whole address is bound.
    sockaddr_un address{.sun_family = AF_UNIX};
    std::ranges::copy(name, address.sun_path + 1);
    const int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0)
        throw std::runtime_error("Cannot listen for the tripwire.");
    return listener;
}

void killPeerOf(int line)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(line, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0)
        kill(peer.pid, SIGKILL);
}

} // namespace

Lockstep::Lockstep(Decision decide)
    : m_decide(std::move(decide)), m_name("telvoran-drill-" + QUuid::createUuid().toByteArray(QUuid::Id128)),
      m_listener(listenAt(m_name)), m_thread([this] {
          for (int line = 0; (line = TEMP_FAILURE_RETRY(accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC))) >= 0;) {
              follow(line);
              // Between two programs nothing counts as quiet, until the next one's first step.
              m_quietFrom = Time::max();
              close(line);
          }
      })
{}

Lockstep::~Lockstep()
{
    // This wakes the thread from its blocked accept, which then fails and ends the loop. Without
    // it, join would wait for ever.
    shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    close(m_listener);
}

sandbox::Company::SettingList Lockstep::environment() const
{
    return {{"LD_PRELOAD", TELVORAN_TRIPWIRE_LIBRARY}, {socketVariable, QString::fromLatin1(m_name)}};
}

bool Lockstep::isQuiet() const
{
    return Time::clock::now() > m_quietFrom.load();
}

void Lockstep::follow(int line)
{
    constexpr char goOn = 1;
    for (Step step; TEMP_FAILURE_RETRY(recv(line, &step, sizeof step, 0)) == sizeof step;) {
        if (m_decide(step) == Fate::IsKilled)
            return killPeerOf(line);
        m_quietFrom = Time::clock::now() + longestStep;
        send(line, &goOn, 1, MSG_NOSIGNAL);
    }
}

} // namespace telvoran::drill
