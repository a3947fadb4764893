#pragma once

namespace telvoran {

struct Context;

enum class MailboxResult {
    Done = 0,
    ServerRefused = 3, ///< a login, a download or a deletion failed
    BadAddress = 4,    ///< `EmprEMailC` holds no "@"
};

/// Saves the attachments of the company's mailbox into RECIBIDS, and deletes from the server the
/// messages that are dealt with or older than yesterday; never one with an attachment unsaved. An
/// attachment that RECIBIDS, ACEPTADS or RECHAZDS holds already, by name and bytes, is not saved
/// again, so that no envelope is answered twice, whatever the server calls its message. What
/// stays against these rules is noted in the audit trail, once a day. The whole of it ends by one
/// deadline (`mailDeadline`); a server that keeps it longer, or goes too slowly, is left until the
/// next call.
MailboxResult pdaemdgi8(Context& ctx);

} // namespace telvoran
