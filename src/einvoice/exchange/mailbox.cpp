#include "einvoice/exchange/mailbox.h"

#include "einvoice/store/efactur_store.h"
#include "einvoice/store/file_names.h"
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
bool collect(AttachmentArchive& archive, const ReceivedMail& mail)
{
    const bool leaves = isForTheDaemon(mail);
    bool allSafe = true;
    for (const MailAttachment& attachment : mail.attachments) {
        const bool safe = (!leaves && archive.holds(attachment)) || archive.save(attachment);
        allSafe = allSafe && safe;
    }
    return leaves && allSafe;
}

bool hasExpired(const Clock& clock, AttachmentArchive& archive, const ReceivedMail& mail)
{
    if (!mail.arrival.isValid())
        return false;
    const Date arrived(mail.arrival.addSecs(std::chrono::seconds(clock.utcOffset()).count()).date());
    return arrived < clock.today() - 1
           && std::ranges::all_of(mail.attachments, [&](const MailAttachment& each) { return archive.holds(each); });
}

/// Shows each message to `mayDelete`, and deletes those that it gives up. False when anything failed.
///
/// A failure ends the session, so another takes up behind the messages that were kept: no message
/// can bar the way to those after it.
bool walkMailbox(Context& ctx, const MailLogin& login, const QString& troubleStatus,
                 const std::function<bool(const ReceivedMail&)>& mayDelete)
{
    Pop3Session session;
    bool sound = session.logIn(login);
    std::size_t kept = 0;
    for (std::size_t next = 0; next < session.messageCount(); ++next) {
        const auto bytes = session.receive(next);
        const bool toDelete = bytes && mayDelete(parseMail(*bytes));
        if (toDelete && session.remove(next))
            continue;
        ++kept;
        if (bytes && !toDelete)
            continue;

        sound = false;
        ctx.op.status(troubleStatus);
        if (!session.logIn(login))
            break;
        next = kept - 1;
    }
    return sound;
}

MailboxResult readMailbox(Context& ctx)
{
    const Row company = ctx.db.find({EMPRES::Cod_empres(ownCompany)}, {EMPRES::EmprEMailC});
    const auto account = companyMailAccount(ctx, company[EMPRES::EmprEMailC]);
    if (!account)
        return MailboxResult::BadAddress;

    const MailLogin login = mailboxLogin(ctx, *account);
    AttachmentArchive archive(efacturStore(ctx));
    const bool collected = walkMailbox(ctx, login, "El Demonio está Consultando Bandeja de Entrada ..",
                                       [&](const ReceivedMail& mail) { return collect(archive, mail); });
    const bool cleaned = walkMailbox(ctx, login, "El Demonio está Limpiando la Bandeja de Entrada ...",
                                     [&](const ReceivedMail& mail) { return hasExpired(ctx.clock, archive, mail); });
    return collected && cleaned ? MailboxResult::Done : MailboxResult::ServerRefused;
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
