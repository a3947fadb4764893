#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// Mail messages to bytes and back. Nothing here touches a file, a clock or the network.

namespace telvoran {

struct MailAddress {
    QString address;
    QString name{};
};

struct MailAttachment {
    /// In a received message, whatever its sender chose: it may be empty, or a path.
    QString name;
    QByteArray bytes;
};

struct MailMessage {
    MailAddress from;
    MailAddress to;
    QString subject;
    QString body;
    std::vector<MailAttachment> attachments{};
};

/// A message as it came out of a mailbox.
struct ReceivedMail : MailMessage {
    /// When our own server took it, by the topmost "Received" header, the one that no sender can
    /// forge. Invalid when that is missing or unreadable.
    QDateTime arrival;
};

/// The message in MIME, with CR LF line ends whichever the body had. No text can start a header of
/// its own, and attachments keep every byte.
QByteArray composeMail(const MailMessage& message, const QDateTime& date);

/// Whether an address can go into an SMTP command as it stands: nothing in it may end or extend one.
bool fitsInCommand(const QString& address);

/// An address as mail headers give it: bare, or in angle brackets after a display name. Empty when the text is not
/// one mailbox's address, or its address could not go into a mail command.
MailAddress parseMailAddress(const QString& text);

/// Reads any bytes at all; what cannot be made out stays empty. A message inside the message is one
/// attachment and is not opened, since a bounce would hand back our own envelope as a supplier's.
ReceivedMail parseMail(const QByteArray& bytes);

} // namespace telvoran
