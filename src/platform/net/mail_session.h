#pragma once

#include "platform/net/mail_message.h"
#include "platform/net/tls_trouble.h"

#include <QHash>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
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
    /// Whether the server answered that it took the message. `whenTaken` runs as soon as the server has
    /// said so, before the goodbye: what the caller does with a message sent may then outlast a stop of the
    /// program in the goodbye.
    [[nodiscard]] bool send(const MailMessage& message, const QDateTime& date,
                            const std::function<void()>& whenTaken = {});
    /// Whether the session ended because a transfer was too slow, or the deadline came. Such a server
    /// is not worth trying again at once.
    [[nodiscard]] bool ranOutOfTime() const;
    /// Whether the last message went whole to the server, which then said nothing of it: not within
    /// `answerTimeout`, or not before the connection ended. The server may have it, or not.
    [[nodiscard]] bool answerMissing() const { return m_answerMissing; }
    /// Whether a command of the last message, or its text, outlasted a bound of its own before the
    /// server had the text whole: the server does not have the message.
    [[nodiscard]] bool stalled() const { return m_stalled; }
    /// Whether what stalled was the server's answer for the recipient: it holds on to that address.
    [[nodiscard]] bool recipientStalled() const { return m_recipientStalled; }
    /// Whether the deadline came while the last message's text went: the server does not have it.
    [[nodiscard]] bool cutShort() const { return m_cutShort; }
    /// The server's answer by which it refused the last message or one of its commands, late or not, as it gave it;
    /// empty when it refused none.
    [[nodiscard]] const QByteArray& refusal() const { return m_refusal; }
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
    bool m_recipientStalled = false;
    bool m_cutShort = false;
    QByteArray m_refusal;
    std::vector<Wait> m_waits;
};

/// What a POP3 session looks out for among the messages that it does not hold.
struct Pop3Watch {
    /// Found anywhere in the listing, and told apart from every other message.
    std::set<QByteArray> uniqueIds{};
    /// Found anywhere in the listing.
    std::set<qint64> sizes{};
};

/// One POP3 session, from its login to its destruction, which is when deletions take effect.
/// Messages are counted from 0, in the order of their numbers. After any failure the session is over.
///
/// A server may list millions of messages, more than a pass can work: the session holds a stretch of
/// them at a time, from the one that is reached on, and lists again for the next. Of the others, it
/// only looks out for what it is told to watch. It numbers them by a first listing in the order of
/// their numbers; one out of that order, or with its numbers scattered, it can follow only while it
/// holds it whole, and a longer one fails the login.
class Pop3Session {
public:
    /// A larger message is not downloaded.
    static constexpr qint64 largestMessage = 100'000'000;
    /// The most messages that are held at once, unless told otherwise.
    static constexpr std::size_t mostHeld = 50'000;

    using Watch = Pop3Watch;

    explicit Pop3Session(std::size_t heldAtOnce = mostHeld);
    ~Pop3Session();
    Pop3Session(const Pop3Session&) = delete;
    Pop3Session& operator=(const Pop3Session&) = delete;

    /// Ends the session under way, if any, and starts another, which holds the first messages.
    [[nodiscard]] bool logIn(const MailLogin& login, Watch watch = {});
    [[nodiscard]] std::size_t messageCount() const { return m_count; }
    /// Lists the messages again from that one on, unless the last listing looked at it already. A
    /// message deleted in this session is held no more. False when the session is over.
    [[nodiscard]] bool reach(std::size_t index);
    /// Whether the message is held: what follows asks only of such a one.
    [[nodiscard]] bool holds(std::size_t index) const { return find(index) != nullptr; }
    /// The size that the server listed for the message.
    [[nodiscard]] qint64 listedSize(std::size_t index) const { return held(index).size; }
    /// Whether the server gave every message a name that lasts from one session to the next (UIDL).
    [[nodiscard]] bool hasUniqueIds() const { return m_hasUniqueIds; }
    /// That name; empty when the server gives none.
    [[nodiscard]] const QByteArray& uniqueId(std::size_t index) const { return held(index).uniqueId; }
    /// Whether a message of that name is held or was watched for and listed.
    [[nodiscard]] bool isListed(const QByteArray& uniqueId) const;
    /// Whether a message of a size watched for was listed at the login.
    [[nodiscard]] bool listsSize(qint64 size) const { return m_sizesListed.contains(size); }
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
    /// Whether the login failed because the listing was out of order and longer than what is held at once.
    [[nodiscard]] bool listingTooScattered() const { return m_listingTooScattered; }
    [[nodiscard]] std::size_t heldAtOnce() const { return m_heldAtOnce; }

private:
    struct Listed {
        std::size_t index = 0;
        int number = 0;
        qint64 size = 0;
        QByteArray uniqueId{};
    };

    /// Consecutive numbers from `number` on are the messages from `index` on.
    struct Run {
        int number;
        std::size_t index;
    };

    [[nodiscard]] bool listFrom(std::size_t from);
    [[nodiscard]] bool listFirst();
    [[nodiscard]] bool readUniqueIds();
    void takeUniqueId(QByteArrayView line);
    [[nodiscard]] std::optional<std::size_t> indexOfNumber(int number) const;
    [[nodiscard]] bool isWithinHeld(std::size_t index) const;
    [[nodiscard]] const Listed* find(std::size_t index) const;
    [[nodiscard]] const Listed& held(std::size_t index) const;

    std::unique_ptr<MailConnection> m_connection;
    std::size_t m_heldAtOnce;
    Watch m_watch;
    std::size_t m_count = 0;
    std::vector<Run> m_runs;
    std::vector<Listed> m_held; ///< by index
    std::size_t m_listed = 0;   ///< by the last listing
    std::size_t m_heldFrom = 0; ///< the stretch that the last listing looked through
    std::size_t m_heldTo = 0;
    QHash<QByteArray, std::size_t> m_byUniqueId;
    std::set<QByteArray> m_watchedListed; ///< of the names watched for, those of messages not held
    std::set<qint64> m_sizesListed;
    std::size_t m_namedElsewhere = 0; ///< messages not held that have a name
    int m_lastNamedElsewhere = 0;
    bool m_uniqueIdsClash = false;
    bool m_hasUniqueIds = false;
    bool m_withoutUniqueIds = false; ///< the server refused to give them
    bool m_withoutTop = false;
    bool m_sizesDisagreed = false;
    bool m_tooLarge = false;
    bool m_listingTooScattered = false;
};

} // namespace telvoran
