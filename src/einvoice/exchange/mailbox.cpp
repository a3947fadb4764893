#include "einvoice/exchange/mailbox.h"

#include "einvoice/store/efactur_store.h"
#include "einvoice/store/file_names.h"
#include "installation/audit.h"
#include "installation/mail_account.h"
#include "platform/context.h"
#include "tables/installation.h"

#include <QCryptographicHash>

#include <algorithm>

namespace telvoran {
namespace {

/// The attachments that have come by mail: in RECIBIDS, or filed from there.
class AttachmentArchive {
public:
    explicit AttachmentArchive(EfacturStore store) : m_store(std::move(store)) {}

    /// Whether it is safe on disk afterwards. An empty one has nothing to lose.
    bool save(const MailAttachment& attachment)
    {
        if (attachment.bytes.isEmpty())
            return true;
        const auto name = m_store.received.add(attachmentFileName(attachment.name), attachment.bytes);
        if (name && m_unread)
            m_unread->insert({attachment.bytes.size(), {&m_store.received, *name}});
        return name.has_value();
    }

    /// Only a file of its own name counts, with or without counters: the same bytes under another
    /// name might never be looked at as an envelope.
    bool holds(const MailAttachment& attachment)
    {
        const QString name = attachmentFileName(attachment.name);
        const QByteArray& bytes = attachment.bytes;
        if (bytes.isEmpty() || m_store.received.holds(name, bytes) || m_store.accepted.holds(name.toLower(), bytes)
            || m_store.rejected.holds(name.toLower(), bytes))
            return true;
        readFilesOfSize(bytes.size());
        const auto [first, last] = m_namesByDigest.equal_range(digestOf(bytes));
        return std::any_of(first, last, [&](const auto& entry) { return isWithCounters(entry.second, name); });
    }

private:
    struct File {
        const StoreFolder* folder;
        QString name;
    };

    static QByteArray digestOf(const QByteArray& bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    }

    /// The folders are listed, and a file is read, at most once in a run, and only when the plain
    /// names were not enough.
    void readFilesOfSize(qint64 size)
    {
        if (!m_unread) {
            m_unread.emplace();
            for (const StoreFolder* folder : {&m_store.received, &m_store.accepted, &m_store.rejected}) {
                for (const FileEntry& file : folder->list("*"))
                    m_unread->insert({file.size, {folder, file.name}});
            }
        }
        while (const auto entry = m_unread->extract(size)) {
            const File& file = entry.mapped();
            m_namesByDigest.insert({digestOf(file.folder->read(file.name)), file.name});
        }
    }

    EfacturStore m_store;
    std::optional<std::multimap<qint64, File>> m_unread; ///< by size
    std::multimap<QByteArray, QString> m_namesByDigest;
};

/// What becomes of a message that came whole.
enum class Fate {
    Leaves,
    StaysForPeople, ///< until the day after tomorrow
    StaysUnsaved,   ///< an attachment could not be saved
    StaysUndated,   ///< nothing can tell when it is old
};

/// Bounces, envelopes and acknowledgements leave the server at once; other mail stays for people to see.
bool isForTheDaemon(const ReceivedMail& mail)
{
    if (mail.from.address.contains(u"postmaster", Qt::CaseInsensitive))
        return true;
    if (mail.attachments.empty())
        return false;
    const QString start = attachmentFileName(mail.attachments.front().name).left(2).toLower();
    return start == u"so" || start == u"m_" || start == u"me";
}

/// Saves a message's attachments, and tells whether it may be deleted. One that stays is received
/// again in every pass, and must not bring its envelope to be answered again each time.
Fate collect(AttachmentArchive& archive, const ReceivedMail& mail)
{
    const bool leaves = isForTheDaemon(mail);
    bool allSafe = true;
    for (const MailAttachment& attachment : mail.attachments) {
        const bool safe = (!leaves && archive.holds(attachment)) || archive.save(attachment);
        allSafe = allSafe && safe;
    }
    if (!allSafe)
        return Fate::StaysUnsaved;
    return leaves ? Fate::Leaves : Fate::StaysForPeople;
}

Fate expire(const Clock& clock, AttachmentArchive& archive, const ReceivedMail& mail)
{
    if (!mail.arrival.isValid())
        return Fate::StaysUndated;
    const Date arrived(mail.arrival.addSecs(std::chrono::seconds(clock.utcOffset()).count()).date());
    const bool old = arrived < clock.today() - 1;
    if (old && !std::ranges::all_of(mail.attachments, [&](const MailAttachment& each) { return archive.holds(each); }))
        return Fate::StaysUnsaved;
    return old ? Fate::Leaves : Fate::StaysForPeople;
}

/// Tells the operator, once a day, of a message that the daemon leaves on the server against its
/// rules: nothing else would, and it may be a supplier's envelope.
void auditStaying(Context& ctx, const QString& why, const QString& which)
{
    auditOnceADay(ctx, erpDaemonUser, "Queda en el buzón un correo " + why + ": " + which);
}

QString senderOf(const ReceivedMail& mail)
{
    return mail.from.address.isEmpty() ? QStringLiteral("sin remitente") : mail.from.address;
}

/// How a walk through the mailbox ended.
enum class Walk {
    Sound,
    Troubled, ///< something failed, and the messages behind it were seen in another session
    HeldUp,   ///< the server outlasted a transfer's bound, and is left until the next pass
};

/// Shows each message to `fateOf`, and deletes those that it gives up.
///
/// A failure ends the session, so another takes up behind the messages that were kept: no message
/// can bar the way to those after it. But a server that held the daemon up is not asked again.
Walk walkMailbox(Context& ctx, const MailLogin& login, const QString& troubleStatus,
                 const std::function<Fate(const ReceivedMail&)>& fateOf)
{
    Pop3Session session;
    Walk walk = logInToMailbox(ctx, session, login) ? Walk::Sound : Walk::Troubled;
    std::size_t kept = 0;
    for (std::size_t next = 0; next < session.messageCount(); ++next) {
        const auto bytes = session.receive(next);
        if (session.sizesDisagreed())
            auditOnceADay(ctx, erpDaemonUser, "El servidor de correo da a sus mensajes tamaños que no son los suyos");
        const auto mail = bytes ? std::optional(parseMail(*bytes)) : std::nullopt;
        const Fate fate = mail ? fateOf(*mail) : Fate::StaysUnsaved;
        if (fate == Fate::Leaves && session.remove(next))
            continue;
        ++kept;
        if (!mail)
            auditStaying(ctx, "sin recibir", QString::number(session.listedSize(next)) + " bytes");
        else if (fate == Fate::Leaves)
            auditStaying(ctx, "sin borrar", senderOf(*mail));
        else if (fate == Fate::StaysUnsaved)
            auditStaying(ctx, "con adjuntos sin guardar", senderOf(*mail));
        else if (fate == Fate::StaysUndated)
            auditStaying(ctx, "sin fecha legible", senderOf(*mail));
        if (mail && fate != Fate::Leaves)
            continue;

        walk = Walk::Troubled;
        ctx.op.status(troubleStatus);
        if (session.ranOutOfTime() || !logInToMailbox(ctx, session, login))
            break;
        next = kept - 1;
    }
    if (!session.ranOutOfTime())
        return walk;
    auditServerHeldUp(ctx);
    return Walk::HeldUp;
}

MailboxResult readMailbox(Context& ctx)
{
    const Row company = ctx.db.find({EMPRES::Cod_empres(ownCompany)}, {EMPRES::EmprEMailC});
    const auto account = companyMailAccount(ctx, company[EMPRES::EmprEMailC]);
    if (!account)
        return MailboxResult::BadAddress;

    const MailLogin login = mailboxLogin(ctx, *account);
    AttachmentArchive archive(efacturStore(ctx));
    const Walk collected = walkMailbox(ctx, login, "El Demonio está Consultando Bandeja de Entrada ..",
                                       [&](const ReceivedMail& mail) { return collect(archive, mail); });
    if (collected == Walk::HeldUp)
        return MailboxResult::ServerRefused;
    const Walk cleaned = walkMailbox(ctx, login, "El Demonio está Limpiando la Bandeja de Entrada ...",
                                     [&](const ReceivedMail& mail) { return expire(ctx.clock, archive, mail); });
    return collected == Walk::Sound && cleaned == Walk::Sound ? MailboxResult::Done : MailboxResult::ServerRefused;
}

} // namespace

MailboxResult pdaemdgi8(Context& ctx)
{
    ctx.op.status("El Demonio está Consultando Bandeja de Entrada ");
    const MailboxResult result = readMailbox(ctx);
    ctx.op.status({});
    return result;
}

} // namespace telvoran
