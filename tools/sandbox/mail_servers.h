#pragma once

#include "sandbox/certificates.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <vector>

// Real mail servers on free loopback ports. Each runs from its construction, which throws
// std::runtime_error when it cannot start, to its destruction, and never outlives its program.

namespace telvoran::sandbox {

/// The one account that a server knows, and the certificate with which it offers STARTTLS, if it does.
struct MailServerSetup {
    QString user;
    QString password;
    std::optional<ServerCertificate> tls{};
};

/// A child process with a folder of its own.
class ServerProcess {
public:
    ServerProcess();
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    [[nodiscard]] QString pathOf(const QString& name) const { return m_folder.filePath(name); }
    /// Creates a file, and the folders above it, that the server may read and delete.
    void put(const QString& name, const QByteArray& bytes) const;
    /// The contents of a sub-folder's files, by name.
    [[nodiscard]] std::vector<QByteArray> filesIn(const QString& name) const;

    /// Starts the program, as "nobody" when we are root, and waits until its output holds the text.
    /// Gives that output, or nothing when the program ended first.
    std::optional<QByteArray> start(const QString& program, const QStringList& arguments, const QByteArray& readyText);
    /// All that the program has written.
    [[nodiscard]] QByteArray output() const;

private:
    QTemporaryDir m_folder;
    QProcess m_process;
};

/// Dovecot, serving one mailbox over POP3.
class Pop3Server {
public:
    explicit Pop3Server(const MailServerSetup& setup);

    [[nodiscard]] int port() const { return m_port; }

    /// Puts a message into the mailbox, byte for byte, behind those that are there.
    void deliver(const QByteArray& message);
    /// The messages that the mailbox still holds.
    [[nodiscard]] std::vector<QByteArray> messages() const;

private:
    ServerProcess m_server;
    int m_port = 0;
    int m_delivered = 0;
};

/// A message that the SMTP server accepted.
struct SubmittedMail {
    QString login; ///< empty when the client did not authenticate
    QString sender;
    QString recipient;
    bool encrypted = false;
    QByteArray bytes;
};

/// aiosmtpd, keeping what it is sent. With an empty user it takes mail from anyone; otherwise only
/// after that login. It refuses recipients in the domain "refused.example".
class SmtpServer {
public:
    explicit SmtpServer(const MailServerSetup& setup = {});

    [[nodiscard]] int port() const { return m_port; }
    /// "127.0.0.1:port", as `EmprWeb` holds it.
    [[nodiscard]] QString hostAndPort() const;

    /// What it has accepted, in order.
    [[nodiscard]] std::vector<SubmittedMail> messages() const;

private:
    ServerProcess m_server;
    int m_port = 0;
};

} // namespace telvoran::sandbox
