#pragma once

#include "platform/context.h"

namespace telvoran {

/// How mailing a notice ended, by the numbers that the ERP knows.
enum class NoticeResult {
    Sent = 0,
    NoRecipient = 1,
    NoSender = 2, ///< the company has no sender address or no mail server
    SessionFailed = 3,
    BadSenderAddress = 4,
};

/// Mails one user the notice of a stored event instance.
NoticeResult pkwysendevent(Context& ctx, const QString& eventCode, int instance, int user);

} // namespace telvoran
