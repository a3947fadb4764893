/*
 * Plays a POP3 server whose mailbox holds at most one message. `put` stores it from the test's
 * thread while `converse` answers commands on the server's thread, so both reach it under the
 * mutex.
 */
#include "fuzz/one_message_server.h"

#include <chrono>

namespace telvoran::fuzz {

using namespace std::chrono_literals;

QByteArray OneMessageServer::put(QByteArray message)
{
    if (!message.endsWith('\n'))
        message += '\n';
    const std::scoped_lock lock(m_mutex);
    ++m_put;
    // Going through bare LF first keeps an existing CR LF from becoming CR CR LF.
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
    for (QByteArray text = "+OK\r\n"; LoopbackServer::send(client, text);) {
        const QByteArray command = LoopbackServer::receive(client, 1h);
        if (command.isEmpty())
            return;
        text = answer(command);
    }
}

QByteArray OneMessageServer::answer(const QByteArray& command)
{
    const std::scoped_lock lock(m_mutex);
    if (command.startsWith("CAPA"))
        return "+OK\r\nUSER\r\nUIDL\r\n.\r\n";
    // The third message put is "1 m3" in every session, so a client can tell a message that stayed
    // from a new one.
    if (command.startsWith("UIDL"))
        return "+OK\r\n" + (m_message ? "1 m" + QByteArray::number(m_put) + "\r\n" : QByteArray()) + ".\r\n";
    if (command.startsWith("LIST"))
        return "+OK\r\n" + (m_message ? "1 " + QByteArray::number(m_message->size()) + "\r\n" : QByteArray()) + ".\r\n";
    // Lines that begin with a dot get a second one, or a line "." in the message would end the
    // answer early.
    if (command.startsWith("RETR"))
        return QByteArray("+OK\r\n" + m_message.value()).replace("\r\n.", "\r\n..") + ".\r\n";
    // Takes effect at once, without waiting for QUIT.
    if (command.startsWith("DELE"))
        m_message.reset();
    return "+OK\r\n";
}

} // namespace telvoran::fuzz
