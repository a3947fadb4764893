#pragma once

#include "platform/net/mail_message.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Sessions with a mail server. They go over to TLS when the server offers it, or from the start on the
// ports of implicit TLS, and then insist on a certificate that is trusted and names the host. A
// password goes only over TLS, unless the login allows otherwise.
//
// Every transfer has a bound on its whole duration, so that a server that answers a byte at a time
// cannot hold its client for longer than a slow line would.

namespace telvoran {

/// A mail server, and who we are to it.
struct MailLogin {
    QString host;
    int port = 0;
    /// Nothing for a server that is used without authentication.
    std::optional<QString> user{};
    QString password{};
    /// The authorities to trust; empty for the system's.
    QString caFile{};
    /// How long the server may stay silent. A transfer may last twice as long, and longer by the time
    /// that its size takes at `slowestLine`.
    std::chrono::seconds timeout{60};
    /// Whether the password may go to a server that offers no TLS, in clear.
    bool withoutTls = false;
    /// Called often while the server is waited for.
    std::function<void()> whileWaiting{};
};

/// Bytes a second of the slowest line that a mail server is expected over.
inline constexpr qint64 slowestLine = 256 * 1024;

/// How long a transfer of that many bytes may last, all told.
[[nodiscard]] std::chrono::milliseconds transferBound(std::chrono::seconds timeout, qint64 bytes);

class MailConnection;

/// One SMTP session, from its login to its destruction.
class SmtpSession {
public:
    SmtpSession();
    ~SmtpSession();

    /// False when the server cannot be reached, is not trusted or refuses us. May be tried again.
    [[nodiscard]] bool logIn(const MailLogin& login);
    /// Whether the server took the message.
    [[nodiscard]] bool send(const MailMessage& message, const QDateTime& date);
    /// Whether the session ended because a transfer outlasted its bound. Such a server is not worth
    /// trying again at once.
    [[nodiscard]] bool ranOutOfTime() const;
    /// Whether the login failed because the server offers no TLS, and was not given the password.
    [[nodiscard]] bool refusedWithoutTls() const;

private:
    std::unique_ptr<MailConnection> m_connection;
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
    /// The message, when it came whole, or nothing: a message cut short is not received.
    [[nodiscard]] std::optional<QByteArray> receive(std::size_t index);
    [[nodiscard]] bool remove(std::size_t index);

    /// Whether a message came whole with another size than the one listed.
    [[nodiscard]] bool sizesDisagreed() const { return m_sizesDisagreed; }
    /// Whether the session ended because a transfer outlasted its bound. Such a server is not worth
    /// trying again at once.
    [[nodiscard]] bool ranOutOfTime() const;
    /// Whether the login failed because the server offers no TLS, and was not given the password.
    [[nodiscard]] bool refusedWithoutTls() const;

private:
    struct Listed {
        int number = 0;
        qint64 size = 0;
    };

    std::unique_ptr<MailConnection> m_connection;
    std::vector<Listed> m_messages;
    bool m_sizesDisagreed = false;
};

} // namespace telvoran
