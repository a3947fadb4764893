#pragma once

#include "platform/net/mail_session.h"

#include <QString>

// Mail to other firms, at the address that each has registered with the tax authority.

namespace telvoran {

struct Context;

/// How mailing a file ended, by the numbers that the ERP knows.
enum class MailResult {
    Sent = 0,
    NotAnIssuer = 1, ///< or only from a later day
    NoAddress = 2,
    Failed = 3, ///< the mail server refused, or the authority did not answer
    BadSender = 4,
    NoFile = 5,
    HeldUp = 6, ///< the mail server outlasted a transfer's bound, and is not asked again in the same pass
    /// The mail server had the file whole and said nothing of it: the file is not sent, and the server is
    /// not asked again in the same pass.
    Unanswered = 7,
    /// A command of the file's message, or its text, outlasted its bound: the same, but the server does
    /// not have it.
    Stalled = 8,
    /// The deadline came while the file's text went: the same.
    CutShort = 9,
};

/// How mailing a file ended, and the address that it was for, when it came to one.
struct MailOutcome {
    MailResult result = MailResult::Sent;
    QString address{};
};

/// Mails a customer the file of that name in ENVIADS, and records in the customer's rows since when
/// it issues electronically, and its address. Commits. A caller that mails several files gives them
/// one deadline; without it the mail has one of its own.
MailOutcome pdaemdgi5(Context& ctx, const QString& taxId, const QString& name,
                      std::optional<MailDeadline> deadline = {});

/// Mails a supplier the acknowledgement at that path, and records in the supplier's rows since when
/// it issues electronically. Commits. The deadline as for `pdaemdgi5`.
MailOutcome pdaemdgi7(Context& ctx, const QString& taxId, const QString& path,
                      std::optional<MailDeadline> deadline = {});

} // namespace telvoran
