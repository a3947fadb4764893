#include "einvoice/exchange/mailbox.h"

#include "einvoice/store/efactur_store.h"
#include "einvoice/store/file_names.h"
#include "installation/audit.h"
#include "installation/mail_account.h"
#include "platform/context.h"
#include "platform/os/files.h"
#include "tables/installation.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>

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

/// What the reader knows of a message by its lasting name.
enum class Known {
    Nothing,
    Leaving,  ///< its attachments are safe, and only its deletion is missing
    TooLarge, ///< it is given up, and stays for people to see
    Slow,     ///< it did not come in time, and is taken last
};

/// What the reader knows of the messages on the server, by the names that the server gives them for
/// good (UIDL), kept from one pass to the next in a file of the working folder. A session that breaks
/// off loses its deletions: this keeps a message whose attachments were saved from being saved, and
/// its envelope answered, once more, a message that is too large from being fetched in every pass,
/// and one that did not come in time from barring the way to those behind it. The file holds only
/// messages that are still on the server, and never more than a bound.
class MessageMemory {
public:
    explicit MessageMemory(QString mailbox) : m_mailbox(std::move(mailbox))
    {
        const QByteArrayList lines = readFile(fileName).value_or(QByteArray()).split('\n');
        if (lines.front() != m_mailbox.toUtf8())
            return;
        for (const QByteArray& line : lines.sliced(1)) {
            const QByteArray id = line.mid(2);
            const auto what = std::ranges::find(marks, line.left(2), &Mark::text);
            if (what != marks.end() && !id.isEmpty())
                m_known[id] = {m_learnt++, what->what};
        }
    }

    [[nodiscard]] Known of(const QByteArray& id) const
    {
        const auto found = m_known.find(id);
        return found == m_known.end() ? Known::Nothing : found->second.what;
    }

    void remember(const QByteArray& id, Known what)
    {
        if (id.isEmpty() || of(id) == what)
            return;
        m_known[id] = {m_learnt++, what};
        if (m_known.size() > mostMessages)
            m_known.erase(std::ranges::min_element(m_known, {}, [](const auto& entry) { return entry.second.learnt; }));
        write();
    }

    /// Forgets the messages that the server no longer holds.
    void keepOnlyThoseOn(const Pop3Session& session)
    {
        std::set<QByteArray> present;
        for (std::size_t index = 0; index < session.messageCount(); ++index)
            present.insert(session.uniqueId(index));
        if (std::erase_if(m_known, [&](const auto& entry) { return !present.contains(entry.first); }) > 0)
            write();
    }

private:
    struct Fact {
        std::uint64_t learnt; ///< in order
        Known what;
    };

    struct Mark {
        QByteArray text;
        Known what;
    };
    inline static const std::array<Mark, 3> marks{
        {{"L ", Known::Leaving}, {"T ", Known::TooLarge}, {"S ", Known::Slow}}};

    static constexpr const char* fileName = "mailbox-ids.txt";
    static constexpr std::size_t mostMessages = 10'000;

    /// A memory that cannot be written costs nothing but the repetitions that it would have spared.
    void write() const
    {
        std::vector<std::pair<std::uint64_t, QByteArray>> lines;
        for (const auto& [id, fact] : m_known)
            lines.emplace_back(fact.learnt, std::ranges::find(marks, fact.what, &Mark::what)->text + id);
        std::ranges::sort(lines);
        QByteArray text = m_mailbox.toUtf8();
        for (const auto& line : lines)
            text += '\n' + line.second;
        std::ignore = writeFile(fileName, text + '\n');
    }

    QString m_mailbox;
    std::map<QByteArray, Fact> m_known;
    std::uint64_t m_learnt = 0;
};

/// How a walk through the mailbox ended.
enum class Walk {
    Sound,
    Troubled, ///< something failed, and the messages behind it were seen in another session
    HeldUp,   ///< the server outlasted a transfer's bound, or the deadline came: left until the next pass
};

/// How the walk has dealt with one message.
enum class Dealt {
    Removed,
    Kept,
    Troubled, ///< the session is over
};

Dealt dealWith(Context& ctx, Pop3Session& session, std::size_t index, MessageMemory& memory,
               const std::function<Fate(const ReceivedMail&)>& fateOf)
{
    const QByteArray& id = session.uniqueId(index);
    const QString size = QString::number(session.listedSize(index)) + " bytes";
    const Known known = memory.of(id);
    if (known == Known::TooLarge) {
        auditStaying(ctx, "sin recibir", size);
        return Dealt::Kept;
    }
    std::optional<ReceivedMail> mail;
    if (known != Known::Leaving) {
        const auto bytes = session.receive(index);
        if (session.sizesDisagreed())
            auditOnceADay(ctx, erpDaemonUser, "El servidor de correo da a sus mensajes tamaños que no son los suyos");
        if (!bytes) {
            if (session.tooLarge())
                memory.remember(id, Known::TooLarge);
            else if (session.ranOutOfTime())
                memory.remember(id, Known::Slow);
            auditStaying(ctx, "sin recibir", size);
            return Dealt::Troubled;
        }
        mail = parseMail(*bytes);
        switch (fateOf(*mail)) {
        case Fate::Leaves:
            break;
        case Fate::StaysForPeople:
            return Dealt::Kept;
        case Fate::StaysUnsaved:
            auditStaying(ctx, "con adjuntos sin guardar", senderOf(*mail));
            return Dealt::Kept;
        case Fate::StaysUndated:
            auditStaying(ctx, "sin fecha legible", senderOf(*mail));
            return Dealt::Kept;
        }
    }
    memory.remember(id, Known::Leaving);
    if (session.remove(index))
        return Dealt::Removed;
    auditStaying(ctx, "sin borrar", mail ? senderOf(*mail) : size);
    return Dealt::Troubled;
}

/// The order in which the messages of a session are taken.
std::vector<std::size_t> orderOf(const Pop3Session& session, const MessageMemory& memory)
{
    std::vector<std::size_t> order(session.messageCount());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::stable_partition(order,
                                  [&](std::size_t index) { return memory.of(session.uniqueId(index)) != Known::Slow; });
    return order;
}

/// Shows each message to `fateOf`, and deletes those that it gives up.
///
/// A failure ends the session, so another takes up behind the messages that were kept: no message
/// can bar the way to those after it. A server that gives lasting names tells which those are even
/// when the failure cost the deletions before it, and which message held the daemon up last time, to
/// take it last. But a server that held the daemon up is not asked again.
Walk walkMailbox(Context& ctx, const MailLogin& login, MessageMemory& memory, const QString& troubleStatus,
                 const std::function<Fate(const ReceivedMail&)>& fateOf)
{
    Pop3Session session;
    const auto logIn = [&] {
        const bool in = logInToMailbox(ctx, session, login);
        if (in && session.hasUniqueIds())
            memory.keepOnlyThoseOn(session);
        return in;
    };
    Walk walk = logIn() ? Walk::Sound : Walk::Troubled;
    std::size_t kept = 0;
    std::set<QByteArray> keptIds;
    std::vector<std::size_t> order = orderOf(session, memory);
    for (std::size_t at = 0; at < order.size(); ++at) {
        const std::size_t next = order[at];
        if (session.hasUniqueIds() && keptIds.contains(session.uniqueId(next)))
            continue;
        const Dealt dealt = dealWith(ctx, session, next, memory, fateOf);
        if (dealt == Dealt::Removed)
            continue;
        ++kept;
        keptIds.insert(session.uniqueId(next));
        if (dealt == Dealt::Kept)
            continue;

        walk = Walk::Troubled;
        ctx.op.status(troubleStatus);
        if (session.ranOutOfTime() || !logIn())
            break;
        // Without lasting names, the kept messages are taken to lead the new session.
        order = orderOf(session, memory);
        at = session.hasUniqueIds() ? std::size_t(-1) : kept - 1;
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

    // One deadline for both walks.
    const MailLogin login = mailboxLogin(ctx, *account);
    MessageMemory memory(login.user.value_or(QString()) + u'@' + login.host);
    AttachmentArchive archive(efacturStore(ctx));
    const Walk collected = walkMailbox(ctx, login, memory, "El Demonio está Consultando Bandeja de Entrada ..",
                                       [&](const ReceivedMail& mail) { return collect(archive, mail); });
    if (collected == Walk::HeldUp)
        return MailboxResult::ServerRefused;
    const Walk cleaned = walkMailbox(ctx, login, memory, "El Demonio está Limpiando la Bandeja de Entrada ...",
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
