#pragma once

#include "platform/net/mail_message.h"
#include "platform/net/tls_trouble.h"

#include <QHash>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Sessions with a mail server. They go over to TLS when the server offers it, or from the start on the
// ports of implicit TLS, and then insist on a certificate that is trusted and names the host. A
// password goes only over TLS, unless the login allows otherwise.
//
// A transfer that goes slower than `slowestRate` for longer than the timeout has failed, and none
// runs past the deadline of its login, which a caller shares among its sessions: so a server that
// answers a byte at a time, or announces messages of any size, or holds many of them, cannot hold
// its client past that deadline. A message that an SMTP server already has whole waits for the
// server's answer under a bound of its own, past the deadline too: a message is the server's only
// once it has answered for it, and one cut off before that would go again. Every other answer, the
// goodbye's too, has `timeout`.

namespace telvoran {

/// The moment by which a piece of work is done with mail servers.
using MailDeadline = std::chrono::steady_clock::time_point;

/// Bytes a second that a transfer must keep up, once it has been slower for longer than the timeout.
inline constexpr long slowestRate = 1024;

/// A mail server, and who we are to it.
struct MailLogin {
    QString host;
    int port = 0;
    /// Nothing for a server that is used without authentication.
    std::optional<QString> user{};
    QString password{};
    /// The authorities to trust; empty for the system's.
    QString caFile{};
    /// How long the server may stay silent, or a transfer go slower than `slowestRate`.
    std::chrono::seconds timeout{60};
    /// How long an SMTP server may take to answer for a message that it has whole, whatever `timeout`
    /// is. The mail standard allows ten minutes, as a server may look through large attachments at length.
    std::chrono::seconds answerTimeout{600};
    /// No transfer runs past it, and none starts after it; but a message sent whole waits up to
    /// `answerTimeout` more for the server's answer, and `timeout` more for its goodbye.
    MailDeadline deadline = MailDeadline::max();
    /// Whether the password may go to a server that offers no TLS, in clear.
    bool withoutTls = false;
    /// Called often while the server is waited for.
    std::function<void()> whileWaiting{};
};

class MailConnection;

/// One SMTP session, from its login to its destruction. It sends one message, and says goodbye after it.
class SmtpSession {
public:
    /// A wait for the server that the last message's transfer began, and its bound.
    struct Wait {
        enum class For { Answer, Goodbye } what;
        std::chrono::seconds bound;
        bool operator==(const Wait&) const = default;
    };

    SmtpSession();
    ~SmtpSession();

    /// False when the server cannot be reached, is not trusted or refuses us. May be tried again.
    [[nodiscard]] bool logIn(const MailLogin& login);
    /// Whether the server answered that it took the message.
    [[nodiscard]] bool send(const MailMessage& message, const QDateTime& date);
    /// Whether the session ended because a transfer was too slow, or the deadline came. Such a server
    /// is not worth trying again at once.
    [[nodiscard]] bool ranOutOfTime() const;
    /// Whether the last message went whole to the server, which then said nothing of it: not within
    /// `answerTimeout`, or not before the connection ended. The server may have it, or not.
    [[nodiscard]] bool answerMissing() const { return m_answerMissing; }
    /// Whether a command of the last message, or its text, outlasted a bound of its own before the
    /// server had the text whole: the server does not have the message.
    [[nodiscard]] bool stalled() const { return m_stalled; }
    /// Whether the deadline came while the last message's text went: the server does not have it.
    [[nodiscard]] bool cutShort() const { return m_cutShort; }
    /// The waits for the answer for the text and for the goodbye that the last message's transfer
    /// began, in order, with the bound that it set on each.
    [[nodiscard]] const std::vector<Wait>& waits() const { return m_waits; }
    /// Why the login failed for want of TLS, if it did.
    [[nodiscard]] TlsTrouble tlsTrouble() const;
    /// Whether the server refused the user or the password.
    [[nodiscard]] bool loginRefused() const;

private:
    std::unique_ptr<MailConnection> m_connection;
    bool m_answerMissing = false;
    bool m_stalled = false;
    bool m_cutShort = false;
    std::vector<Wait> m_waits;
};

/// One POP3 session, from its login to its destruction, which is when deletions take effect.
/// Messages are counted from 0. After any failure the session is over.
class Pop3Session {
public:
    /// A larger message is not downloaded.
    static constexpr qint64 largestMessage = 100'000'000;

    Pop3Session();
    ~Pop3Session();

    /// Ends the session under way, if any, and starts another.
    [[nodiscard]] bool logIn(const MailLogin& login);
    [[nodiscard]] std::size_t messageCount() const { return m_messages.size(); }
    /// The size that the server listed for the message.
    [[nodiscard]] qint64 listedSize(std::size_t index) const { return m_messages.at(index).size; }
    /// Whether the server gave every message a name that lasts from one session to the next (UIDL).
    [[nodiscard]] bool hasUniqueIds() const { return m_hasUniqueIds; }
    /// That name; empty when the server gives none.
    [[nodiscard]] const QByteArray& uniqueId(std::size_t index) const { return m_messages.at(index).uniqueId; }
    /// The message of that name, if there is one.
    [[nodiscard]] std::optional<std::size_t> indexOf(const QByteArray& uniqueId) const;
    /// The message, when it came whole, or nothing: a message cut short is not received. A transfer
    /// still under way at `until` fails, as at the deadline.
    [[nodiscard]] std::optional<QByteArray> receive(std::size_t index, MailDeadline until = MailDeadline::max());
    /// The message's header, with the empty line after it, as the server gives it without the text (TOP).
    [[nodiscard]] std::optional<QByteArray> header(std::size_t index);
    /// Whether the server failed at TOP, which it need not know, otherwise than by running out of time.
    /// The session is then over; the next goes without it.
    [[nodiscard]] bool lacksTop() const { return m_withoutTop; }
    [[nodiscard]] bool remove(std::size_t index);

    /// Whether a message came whole with another size than the one listed.
    [[nodiscard]] bool sizesDisagreed() const { return m_sizesDisagreed; }
    /// Whether the last message asked for was not received because it is larger than `largestMessage`.
    [[nodiscard]] bool tooLarge() const { return m_tooLarge; }
    /// Whether the session ended because a transfer was too slow, or the deadline came. Such a server
    /// is not worth trying again at once.
    [[nodiscard]] bool ranOutOfTime() const;
    /// Why the login failed for want of TLS, if it did.
    [[nodiscard]] TlsTrouble tlsTrouble() const;
    /// Whether the server refused the user or the password.
    [[nodiscard]] bool loginRefused() const;

private:
    struct Listed {
        int number = 0;
        qint64 size = 0;
        QByteArray uniqueId{};
    };

    [[nodiscard]] bool list(const MailLogin& login);
    [[nodiscard]] bool readUniqueIds();
    void takeUniqueId(QByteArrayView line);

    std::unique_ptr<MailConnection> m_connection;
    std::vector<Listed> m_messages;
    QHash<QByteArray, std::size_t> m_byUniqueId;
    bool m_uniqueIdsClash = false;
    bool m_hasUniqueIds = false;
    bool m_withoutUniqueIds = false; ///< the server refused to give them
    bool m_withoutTop = false;
    bool m_sizesDisagreed = false;
    bool m_tooLarge = false;
};

} // namespace telvoran
