#pragma once

#include "platform/os/host.h"

#include <memory>

// Mail through the workstation's own mail program. The daemon's mail does not go this way.

namespace telvoran {

/// Each address line may hold several addresses, between ";" or ",".
struct DesktopMessage {
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    QString text;
};

/// What is asked of a desktop mail program.
class DesktopMailClient {
public:
    virtual ~DesktopMailClient() = default;

    /// Takes up a running program; false when none runs.
    virtual bool attach() = 0;
    virtual bool start() = 0;
    virtual bool logOn(const QString& profile) = 0;
    /// Logs on to a profile that the user picks.
    virtual bool logOnByDialog() = 0;
    /// Throws std::runtime_error when the program did not take the message.
    virtual void send(const DesktopMessage& message) = 0;
    virtual void logOff() = 0;
    virtual void quit() = 0;
};

/// The desktop's program for "mailto:" addresses. It keeps its own accounts, so there is nothing to
/// start or log on to, and it shows each message for the user to send.
class MailtoClient final : public DesktopMailClient {
public:
    explicit MailtoClient(Host& host) : m_host(host) {}

    bool attach() override { return true; }
    bool start() override { return true; }
    bool logOn(const QString&) override { return true; }
    bool logOnByDialog() override { return true; }
    void send(const DesktopMessage& message) override;
    void logOff() override {}
    void quit() override {}

private:
    Host& m_host;
};

/// A session with the mail program. It ends a program that it started, and leaves one that it found running.
class zovMail {
public:
    enum class Launch { AttachOrStart, AlwaysStart };

    zovMail(DesktopMailClient& client, const QString& profile, Launch launch = Launch::AttachOrStart);
    ~zovMail() { exitMailApplication(); }
    zovMail(const zovMail&) = delete;
    zovMail& operator=(const zovMail&) = delete;

    [[nodiscard]] bool isActive() const { return m_loggedOn; }
    /// Does nothing when the session is not active.
    void newMessage(const DesktopMessage& message);
    void exitMailApplication();

private:
    DesktopMailClient& m_client;
    bool m_startedHere = false;
    bool m_loggedOn = false;
};

/// An active session; null when there is no mail program, or no logon.
std::unique_ptr<zovMail> getMailApplication(DesktopMailClient& client, const QString& profile);

/// The same on a program started for it, which `xmLogout` therefore always ends.
std::unique_ptr<zovMail> xmLogin(DesktopMailClient& client, const QString& profile);

// The same operations under the names by which the ERP's procedures call them.

// clang-format off
inline void newMessage(zovMail& session, const DesktopMessage& message) { session.newMessage(message); }
inline void xmSend(zovMail& session, const DesktopMessage& message) { session.newMessage(message); }
inline void xmLogout(zovMail& session) { session.exitMailApplication(); }
// clang-format on

} // namespace telvoran
