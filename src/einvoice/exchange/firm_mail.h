#pragma once

#include "platform/net/mail_session.h"

#include <QString>

#include <functional>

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
    /// The address waits, as its server held on to it for other mail: nothing was sent.
    AddressHeld = 10,
    /// As `Stalled`, where the server held on to the recipient: mail for that address waits with the file.
    RecipientStalled = 11,
    /// The authority lists an address that no mail command can carry: nothing was sent.
    UnusableAddress = 12,
};

/// How mailing a file ended, and the address that it was for, when it came to one: as the authority lists it, where
/// that is not one that mail can go to.
struct MailOutcome {
    MailResult result = MailResult::Sent;
    QString address{};
};

/// How a caller that mails several files shares out its mail servers' time.
struct MailTurn {
    /// The deadline of all its mail; without it each message has one of its own.
    std::optional<MailDeadline> deadline{};
    /// Whether mail for an address waits, once the address is known.
    std::function<bool(const QString& address)> holdsTheAddress{};
    /// Runs once the server has taken the file, before the goodbye: the file is filed there, so that a stop
    /// in the goodbye sends it no more.
    std::function<void()> whenTaken{};
};

/// Mails a customer the file of that name in ENVIADS, and records in the customer's rows since when
/// it issues electronically, and its address. Commits.
MailOutcome pdaemdgi5(Context& ctx, const QString& taxId, const QString& name, const MailTurn& turn = {});

/// Mails a supplier the acknowledgement at that path, and records in the supplier's rows since when
/// it issues electronically. Commits.
MailOutcome pdaemdgi7(Context& ctx, const QString& taxId, const QString& path, const MailTurn& turn = {});

} // namespace telvoran
