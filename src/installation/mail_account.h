#pragma once

#include "platform/net/mail_session.h"
#include "platform/os/settings.h"

namespace telvoran {

struct Context;

// The mail's settings. `MailResendWait` is the outbox's.
inline constexpr NumberSetting mailTimeoutSetting{"MailTimeout", 60, 1, 3600};
inline constexpr NumberSetting mailAnswerTimeoutSetting{"MailAnswerTimeout", 600, 1, 3600};
inline constexpr NumberSetting mailResendWaitSetting{"MailResendWait", 1800, 1, 86400};
inline constexpr NumberSetting mailWithoutTlsSetting{"MailWithoutTls", 0, 0, 1};
inline constexpr NumberSetting pop3PortSetting{"Pop3Port", 110, 1, 65535};

/// The company's account at its mail server, for one of its addresses.
struct MailAccount {
    QString address; ///< without its marker
    QString loginUser;
    QString password;
    bool authenticates = true; ///< towards the SMTP server
    QString host;
    int smtpPort = 25;
};

/// The account that an address (`Email_empr`, `EmprEMailC`) and a server (`EmprWeb`) describe, or
/// nothing when the address holds no "@".
///
/// The login is what precedes the "@"; a leading "[" makes it the whole address, and so does "]",
/// which also sends without authentication. A port after the host is SMTP's.
std::optional<MailAccount> mailAccountOf(const QString& addressText, const QString& serverText);

/// The same for the company's server, with the password that all its addresses share: user 666's.
std::optional<MailAccount> companyMailAccount(Context& ctx, const QString& addressText);

/// Whether a refused login is tried once more, with the whole address as user.
enum class SecondLogin { No, WithWholeAddress };

/// How a message fared with the mail server.
enum class Delivery {
    Sent,
    Refused, ///< the login or the message
    HeldUp,  ///< a transfer outlasted its bound: the server is not asked again in the same pass
    /// The server had the message whole and said nothing of it, within `MailAnswerTimeout` or before it
    /// hung up: it may have the message or not. A message counts as sent only on the server's word, so
    /// this one is not; and the server is not asked again in the same pass.
    Unanswered,
    /// A command of the message, or its text, outlasted `MailTimeout` (a recipient that the server holds
    /// on to, a text that goes too slowly): the server does not have it, nor is it asked again in the same pass.
    Stalled,
    /// The same, where the server held on to the recipient: it may do so with all mail for that address.
    RecipientStalled,
    /// The deadline came while the text went: the server does not have it, nor is it asked again in the
    /// same pass. A text that a whole deadline cannot carry never goes.
    CutShort,
};

/// The deadline of a piece of work that starts now and may spend three times `MailTimeout` with mail
/// servers, however many messages it has and whatever sizes they announce. A message that the server
/// has whole by then may wait `MailAnswerTimeout` more for its answer.
[[nodiscard]] MailDeadline mailDeadline(Context& ctx);

/// Sends a message from the account; of `message.from`, only the name counts. Without a deadline
/// the message has one of its own. A refused login, and a server that held a transfer up, are said in
/// the trail once a day; a message without an answer is for the caller to name there. `whenTaken` runs
/// once the server has taken the message, before the goodbye.
[[nodiscard]] Delivery sendMail(Context& ctx, const MailAccount& account, MailMessage message, SecondLogin secondLogin,
                                std::optional<MailDeadline> deadline = {}, const std::function<void()>& whenTaken = {});

/// While the loop's pass is open, a mail server that left a message without an answer in time, or outlasted a
/// transfer's bound, gets no other message in it: the rest of the pass's mail, its notices too, waits for the next.
/// Outside a pass every message goes to its server.
class MailPass {
public:
    explicit MailPass(Context& ctx);
    ~MailPass();
    MailPass(const MailPass&) = delete;
    MailPass& operator=(const MailPass&) = delete;

private:
    Context& m_ctx;
};

/// Says in the trail, once a day, that a mail server outlasted a transfer's bound.
void auditServerHeldUp(Context& ctx);

/// How the account's mailbox is opened over POP3, until a deadline of its own.
MailLogin mailboxLogin(Context& ctx, const MailAccount& account);

/// Opens the mailbox. A server with which TLS cannot be had, and so is not given the password, or
/// that refuses the login, is said in the trail once a day.
[[nodiscard]] bool logInToMailbox(Context& ctx, Pop3Session& session, const MailLogin& login,
                                  Pop3Session::Watch watch = {});

} // namespace telvoran
