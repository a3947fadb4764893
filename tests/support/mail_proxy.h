#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace telvoran {

/// How a proxy spoils the server's answer to one command.
struct Tampering {
    enum class Way {
        None,
        Cut,      ///< breaks the connection after `bytes` bytes of it
        Drip,     ///< sends its first line, then two bytes a second
        Resize,   ///< adds `bytes` to the size that a listing gives every message, or only `message`, which
                  ///< counts from the listing's end when negative
        Delay,    ///< holds it back for `delay`, then sends it whole
        Refuse,   ///< answers "-ERR" in its place, or "554" to an SMTP command, after `delay`
        Number,   ///< gives each message of a UIDL listing its place as its name, as some servers do
        Unname,   ///< leaves the line of `message` out of a UIDL listing
        Reverse,  ///< gives the lines of a listing from its last to its first
        Deaf,     ///< sends it, then neither reads what the program sends nor answers, for as long as it lives
        Withhold, ///< never sends it, and goes on with the commands that follow
        Drop,     ///< breaks the connection in place of handing the command to the server
        Restamp,  ///< to TOP and RETR, gives a message that was retrieved before with "Status: RO" added to
                  ///< its header, its "From" line folded and a line end without CR
    };

    Way way = Way::None;
    /// The command whose answer it is, as the client sends it: "LIST", "RETR", "RETR 4"; "." for the end of
    /// a message's text.
    QByteArray command{};
    qint64 bytes = 0;
    int message = 0;
    std::chrono::milliseconds delay{};
    /// When given, only an answer that holds these bytes is spoilt: so a message is found wherever the
    /// server numbers it.
    QByteArray holding{};
    /// When given, only an answer within an SMTP transaction in which the program has sent these bytes so
    /// far: so one message is told from the others.
    QByteArray within{};
    /// Runs before the answer goes on, as the server would go on with its own work meanwhile.
    std::function<void()> meanwhile{};
    /// How many answers it spoils at most; 0 for any number.
    int times = 0;
    /// Whether it spoils only on every other connection, the first, the third…
    bool alternately = false;
};

/// Stands between the program and a mail server on loopback, on threads of its own: it notes all that
/// the program sends, and spoils the answers to some commands, each by the first tampering that names
/// it and finds what it looks for. Every such answer is read whole from the server before it goes on.
class MailProxy {
public:
    MailProxy(int serverPort, Tampering tampering = {});
    MailProxy(int serverPort, std::vector<Tampering> tamperings);
    ~MailProxy();
    MailProxy(const MailProxy&) = delete;
    MailProxy& operator=(const MailProxy&) = delete;

    [[nodiscard]] int port() const { return m_port; }
    /// How many connections the program has made.
    [[nodiscard]] int connections() const { return m_connections; }
    /// How many answers it has spoilt, in all or in one way.
    [[nodiscard]] int spoilt() const { return m_spoilt; }
    [[nodiscard]] int spoilt(Tampering::Way way) const;
    /// All that the program has sent, over every connection.
    [[nodiscard]] QByteArray sent() const;

private:
    void relay(int client, int connection);
    /// Whether the tampering may spoil one more, and counts it when it may.
    bool takes(const Tampering& tampering, int connection);
    /// Hands the answer on as the tampering says. False when the connection is to end.
    bool pass(int client, int connection, const std::vector<const Tampering*>& tamperings, const QByteArray& answer);
    /// The answer to TOP or RETR, with the header of a message retrieved before restamped.
    QByteArray restamped(const QByteArray& answer, bool retrieving);

    std::vector<Tampering> m_tamperings;
    int m_serverPort;
    int m_listener;
    int m_port = 0;
    std::atomic<int> m_connections = 0;
    std::atomic<int> m_spoilt = 0;
    std::map<Tampering::Way, int> m_spoiltIn;   ///< under the mutex
    std::map<const Tampering*, int> m_spoiltBy; ///< under the mutex
    std::vector<QByteArray> m_retrieved;        ///< the headers of the messages retrieved, under the mutex
    std::atomic<bool> m_ending = false;
    mutable std::mutex m_mutex;
    QByteArray m_sent;
    std::thread m_thread;
    std::vector<std::thread> m_relays; ///< under the mutex while the proxy lives
};

} // namespace telvoran
