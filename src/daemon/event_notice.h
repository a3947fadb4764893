#pragma once

#include "platform/context.h"
#include "platform/net/mail_session.h"

namespace telvoran {

/// How mailing a notice ended, by the numbers that the ERP knows.
enum class NoticeResult {
    Sent = 0,
    NoRecipient = 1,
    NoSender = 2, ///< the company has no sender address or no mail server
    SessionFailed = 3,
    BadSenderAddress = 4,
};

/// Mails one user the notice of a stored event instance. The notices of one event share a deadline
/// (`mailDeadline`), so that however many they are, a slow mail server holds the daemon up once.
NoticeResult pkwysendevent(Context& ctx, const QString& eventCode, int instance, int user,
                           std::optional<MailDeadline> deadline = {});

} // namespace telvoran
