/*
 * Relays loopback connections between a mail program and its server, and spoils chosen SMTP or
 * POP3 answers on the way. One thread accepts, and each connection has a relay thread that
 * forwards commands, notes which tamperings match the latest one, collects the answer until it is
 * whole and passes it on spoilt. The tallies and the recorded commands are shared with the test
 * under one mutex, which the counting functions lock themselves. Destruction sets a flag that the
 * relays look at in their loops and waits, and then joins the threads.
 */
#include "support/mail_proxy.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cctype>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace telvoran {
namespace {

using namespace std::chrono_literals;

// The longest that an idle relay takes to notice that the proxy is ending.
constexpr int pollMilliseconds = 100;

sockaddr_in loopback(int port)
{
    return {
        .sin_family = AF_INET, .sin_port = htons(static_cast<uint16_t>(port)), .sin_addr = {htonl(INADDR_LOOPBACK)}};
}

sockaddr* asGeneric(sockaddr_in& address)
{
    return reinterpret_cast<sockaddr*>(&address);
}

// MSG_NOSIGNAL makes sending to a closed connection fail instead of raising SIGPIPE, which would
// end the process. A partial send counts as a failure.
bool sendAll(int socket, const QByteArray& bytes)
{
    return ::send(socket, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size();
}

/// Whether the bytes hold a whole answer. An SMTP reply goes on while its lines have a '-' after the
/// code, and ends with the line that has a blank there. A POP3 answer is a line, or with "+OK" to a
/// command of several lines, all of them up to the line ".". A server may write any of these lines
/// apart.
bool isWhole(const QByteArray& answer, bool ofSeveralLines)
{
    const qsizetype lineEnd = answer.indexOf("\r\n");
    if (lineEnd < 0)
        return false;
    if (!answer.isEmpty() && std::isdigit(static_cast<unsigned char>(answer.front())) != 0) {
        if (!answer.endsWith("\r\n"))
            return false;
        // Starting at size - 3 steps over the final line end. In "250-a\r\n250 b\r\n", of 14
        // characters, it finds the one at 5, so the last line starts at 7 and the blank at 10 ends
        // the reply.
        const qsizetype before = answer.lastIndexOf("\r\n", answer.size() - 3);
        const qsizetype lastLine = before < 0 ? 0 : before + 2;
        // A line as short as "250\r\n" has nothing after its code and counts as the last.
        return answer.size() - lastLine < 6 || answer.at(lastLine + 3) != '-';
    }
    // The search starts at the first line end because that can belong to the closing mark, as in
    // the empty listing "+OK\r\n.\r\n".
    return !ofSeveralLines || !answer.startsWith("+OK") || answer.indexOf("\r\n.\r\n", lineEnd) >= 0;
}

// Adds `by` to the size of one message, or of all when `message` is 0. Negative numbers count from
// the end: in a listing of 5, -1 is message 5 and -2 is message 4.
QByteArray resized(const QByteArray& listing, qint64 by, int message)
{
    static const QRegularExpression line(R"(^(\d+) (\d+)\r$)");
    QByteArrayList lines = listing.split('\n');
    // The first line is the answer's own, and the last two the end and what follows it.
    const int last = static_cast<int>(lines.size()) - 3;
    for (QByteArray& each : lines) {
        const auto match = line.match(QString::fromLatin1(each));
        const int number = match.captured(1).toInt();
        if (match.hasMatch() && (message == 0 || number == message || (message < 0 && number == last + 1 + message)))
            each = (match.captured(1) + u' ' + QString::number(match.captured(2).toLongLong() + by) + u'\r').toLatin1();
    }
    return lines.join('\n');
}

// Replaces each message's identifier with its number, so "2 abc" becomes "2 2". Such identifiers
// shift between sessions once a message is deleted.
QByteArray numbered(const QByteArray& listing)
{
    static const QRegularExpression line(R"(^(\d+) (\S+)\r$)");
    QByteArrayList lines = listing.split('\n');
    for (QByteArray& each : lines) {
        const auto match = line.match(QString::fromLatin1(each));
        if (match.hasMatch())
            each = (match.captured(1) + u' ' + match.captured(1) + u'\r').toLatin1();
    }
    return lines.join('\n');
}

QByteArray unnamed(const QByteArray& listing, int message)
{
    QByteArrayList lines = listing.split('\n');
    // The blank after the number keeps message 1 from matching the line of message 10.
    lines.removeIf([&](const QByteArray& line) { return line.startsWith(QByteArray::number(message) + ' '); });
    return lines.join('\n');
}

QByteArray reversed(const QByteArray& listing)
{
    QByteArrayList lines = listing.split('\n');
    // The first line is the answer's own, and the last two the end and what follows it.
    if (lines.size() > 3)
        std::reverse(lines.begin() + 1, lines.end() - 2);
    return lines.join('\n');
}

} // namespace

MailProxy::MailProxy(int serverPort, Tampering tampering)
    : MailProxy(serverPort, std::vector<Tampering>{std::move(tampering)})
{}

MailProxy::MailProxy(int serverPort, std::vector<Tampering> tamperings)
    : m_tamperings(std::move(tamperings)), m_serverPort(serverPort),
      m_listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    if (::bind(m_listener, asGeneric(address), size) != 0 || ::listen(m_listener, 4) != 0
        || ::getsockname(m_listener, asGeneric(address), &size) != 0)
        throw std::runtime_error("the proxy cannot listen");
    m_port = ntohs(address.sin_port);
    // Each connection has a thread of its own, as a server serves a new session while an old one is
    // still winding down.
    m_thread = std::thread([this] {
        // Ends when accept() fails, which the destructor brings about by shutting the listener
        // down.
        for (int client = 0; (client = ::accept(m_listener, nullptr, nullptr)) >= 0;) {
            const int connection = ++m_connections;
            const std::scoped_lock lock(m_mutex);
            m_relays.emplace_back([this, client, connection] {
                relay(client, connection);
                ::close(client);
            });
        }
    });
}

// The order matters. The flag lets the relays leave their loops, and the shutdown wakes accept().
// Once the accepting thread is joined, no relay can be added while the list is walked. The
// listener is closed last, when no thread uses its descriptor.
MailProxy::~MailProxy()
{
    m_ending = true;
    ::shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    for (std::thread& relay : m_relays)
        relay.join();
    ::close(m_listener);
}

int MailProxy::spoilt(Tampering::Way way) const
{
    const std::scoped_lock lock(m_mutex);
    return m_spoiltIn.contains(way) ? m_spoiltIn.at(way) : 0;
}

QByteArray MailProxy::sent() const
{
    const std::scoped_lock lock(m_mutex);
    return m_sent;
}

// Says whether a tampering acts now, and if so uses up one of its `times`; so it is asked last,
// after the other conditions. With 2 times, the third request is refused; 0 sets no limit.
bool MailProxy::takes(const Tampering& tampering, int connection)
{
    // Connections count from 1, so this leaves the first, the third and so on.
    if (tampering.alternately && connection % 2 == 0)
        return false;
    const std::scoped_lock lock(m_mutex);
    // The key is an address, so the elements of `m_tamperings` must stay in place while relays
    // run.
    int& spoilt = m_spoiltBy[&tampering];
    if (tampering.times > 0 && spoilt >= tampering.times)
        return false;
    ++spoilt;
    return true;
}

// Closes only the server's end; the thread that calls it closes `client`.
void MailProxy::relay(int client, int connection)
{
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(m_serverPort);
    if (::connect(server, asGeneric(address), sizeof address) != 0) {
        ::close(server);
        return;
    }
    std::array<pollfd, 2> ends{pollfd{.fd = client, .events = POLLIN}, pollfd{.fd = server, .events = POLLIN}};
    std::array<char, 4096> buffer{};
    std::vector<const Tampering*> tampered; // that may spoil the answer under way
    bool ofSeveralLines = false;
    QByteArray answer;
    QByteArray transaction; // what the program has sent since its last MAIL FROM
    while (!m_ending) {
        if (::poll(ends.data(), ends.size(), pollMilliseconds) < 0)
            break;
        // Not only data counts: after a hang-up or an error recv() gives 0 or less, which ends the
        // relay.
        if (ends[0].revents != 0) {
            const ssize_t size = ::recv(client, buffer.data(), buffer.size(), 0);
            const QByteArray command(buffer.data(), std::max<ssize_t>(size, 0));
            // Decided before the command is forwarded, so the server never sees a dropped one.
            const bool dropped = std::ranges::any_of(m_tamperings, [&](const Tampering& each) {
                return each.way == Tampering::Way::Drop && command.startsWith(each.command) && takes(each, connection);
            });
            if (dropped) {
                ++m_spoilt;
                const std::scoped_lock lock(m_mutex);
                ++m_spoiltIn[Tampering::Way::Drop];
                break;
            }
            if (size <= 0 || !sendAll(server, command))
                break;
            // Held to the end of this block, so nothing in it may call takes(), which locks the
            // same mutex.
            const std::scoped_lock lock(m_mutex);
            m_sent += command;
            if (command.startsWith("MAIL FROM"))
                transaction.clear();
            transaction += command;
            // The line "." ends a message's text, which may come in the same piece as the text or apart.
            tampered.clear();
            // This only gathers candidates by command. Their turns are used up in pass(), once the
            // answer is known.
            for (const Tampering& each : m_tamperings) {
                if (each.way != Tampering::Way::None && each.way != Tampering::Way::Drop
                    && (each.command == "." ? m_sent.endsWith("\r\n.\r\n") : command.startsWith(each.command))
                    && (each.within.isEmpty() || transaction.contains(each.within)))
                    tampered.push_back(&each);
            }
            // The '\r' singles out the bare commands: "LIST 3" and "UIDL 3" are answered with one
            // line.
            ofSeveralLines = command.startsWith("LIST\r") || command.startsWith("RETR") || command.startsWith("TOP")
                             || command.startsWith("CAPA") || command.startsWith("UIDL\r");
        }
        if (ends[1].revents != 0) {
            const ssize_t size = ::recv(server, buffer.data(), buffer.size(), 0);
            if (size <= 0)
                break;
            if (tampered.empty()) {
                if (!sendAll(client, QByteArray(buffer.data(), size)))
                    break;
                continue;
            }
            answer.append(buffer.data(), size);
            if (!isWhole(answer, ofSeveralLines))
                continue;
            // Both are emptied before the call, so the next answer starts afresh, and what follows
            // passes untouched until another command matches.
            if (!pass(client, connection, std::exchange(tampered, {}), std::exchange(answer, {})))
                break;
        }
    }
    ::close(server);
}

bool MailProxy::pass(int client, int connection, const std::vector<const Tampering*>& tamperings,
                     const QByteArray& answer)
{
    // The text is looked for before takes(), so an answer without it uses up no turn. The first
    // that fits wins, and the later ones keep their turns.
    const auto chosen = std::ranges::find_if(tamperings, [&](const Tampering* each) {
        return (each->holding.isEmpty() || answer.contains(each->holding)) && takes(*each, connection);
    });
    if (chosen == tamperings.end())
        return sendAll(client, answer);
    const Tampering& tampering = **chosen;
    ++m_spoilt;
    {
        // The lock ends with this block, so `meanwhile` may call sent() or spoilt() without a
        // deadlock.
        const std::scoped_lock lock(m_mutex);
        ++m_spoiltIn[tampering.way];
    }
    if (tampering.meanwhile)
        tampering.meanwhile();
    switch (tampering.way) {
    case Tampering::Way::None:
        return sendAll(client, answer);
    case Tampering::Way::Cut:
        sendAll(client, answer.first(std::min<qsizetype>(tampering.bytes, answer.size())));
        return false;
    case Tampering::Way::Resize:
        return sendAll(client, resized(answer, tampering.bytes, tampering.message));
    case Tampering::Way::Delay:
        // Waits in short steps, so the destructor need not sit out the whole delay.
        for (auto waited = 0ms; waited < tampering.delay && !m_ending; waited += 10ms)
            std::this_thread::sleep_for(10ms);
        return !m_ending && sendAll(client, answer);
    case Tampering::Way::Refuse:
        for (auto waited = 0ms; waited < tampering.delay && !m_ending; waited += 10ms)
            std::this_thread::sleep_for(10ms);
        return !m_ending
               && sendAll(client,
                          std::isdigit(static_cast<unsigned char>(answer.front())) != 0 ? "554 No\r\n" : "-ERR\r\n");
    case Tampering::Way::Number:
        return sendAll(client, numbered(answer));
    case Tampering::Way::Unname:
        return sendAll(client, unnamed(answer, tampering.message));
    case Tampering::Way::Reverse:
        return sendAll(client, reversed(answer));
    case Tampering::Way::Deaf:
        if (!sendAll(client, answer))
            return false;
        // The connection stays open, but nothing more is read from either end until the proxy
        // goes.
        while (!m_ending)
            std::this_thread::sleep_for(10ms);
        return false;
    case Tampering::Way::Restamp:
        return sendAll(client, restamped(answer, tampering.command.startsWith("RETR")));
    case Tampering::Way::Withhold:
        return true;
    case Tampering::Way::Drop:
    case Tampering::Way::Drip:
        break;
    }
    // Only Drip comes this far, since relay() never makes Drop a candidate. The first line goes at
    // once and the rest a byte each half second, so 20 bytes take 10 seconds.
    const qsizetype firstLine = answer.indexOf("\r\n") + 2;
    if (!sendAll(client, answer.first(firstLine)))
        return false;
    for (qsizetype at = firstLine; at < answer.size(); ++at) {
        std::this_thread::sleep_for(500ms);
        if (m_ending || !sendAll(client, answer.sliced(at, 1)))
            return false;
    }
    return true;
}

// Changes the header of a message that was retrieved before, and leaves its text alone. A first
// RETR stores the header; any other command only compares.
QByteArray MailProxy::restamped(const QByteArray& answer, bool retrieving)
{
    const qsizetype start = answer.indexOf("\r\n") + 2;
    // Starting at the first line's own end also finds an empty header, where `end` equals `start`.
    const qsizetype end = answer.indexOf("\r\n\r\n", start - 2) + 2;
    // A mark that is not found gives 1 for `start` or `end`, so an incomplete answer passes
    // unchanged.
    if (!answer.startsWith("+OK") || start < 2 || end < start)
        return answer;
    const QByteArray header = answer.sliced(start, end - start);
    {
        const std::scoped_lock lock(m_mutex);
        // The server's own header is what is stored and compared, so later retrievals are
        // recognised too.
        if (std::ranges::find(m_retrieved, header) == m_retrieved.end()) {
            if (retrieving)
                m_retrieved.push_back(header);
            return answer;
        }
    }
    QByteArray changed = "Status: RO\r\n" + header;
    // The Status line in front lets the patterns match even a header's first line. The sender
    // moves to a continuation line, and a bare line feed comes before the subject.
    changed.replace("\r\nFrom: ", "\r\nFrom:\r\n\t").replace("\r\nSubject: ", "\nSubject: ");
    return answer.first(start) + changed + answer.sliced(end);
}

} // namespace telvoran
