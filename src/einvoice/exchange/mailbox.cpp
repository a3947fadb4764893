#include "einvoice/exchange/mailbox.h"

#include "einvoice/store/efactur_store.h"
#include "einvoice/store/file_names.h"
#include "installation/audit.h"
#include "installation/mail_account.h"
#include "platform/context.h"
#include "platform/os/files.h"
#include "tables/installation.h"

#include <QCryptographicHash>
#include <QFile>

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

/// What tells one message from another that the server later gives the same name: its header, which
/// holds our own server's stamp of its arrival, so that two deliveries hardly ever share it.
QByteArray headerDigestOf(const QByteArray& message)
{
    const qsizetype end = message.startsWith("\r\n") ? 0 : message.indexOf("\r\n\r\n");
    const QByteArray header = end < 0 ? message : message.first(end + (end == 0 ? 2 : 4));
    return QCryptographicHash::hash(header, QCryptographicHash::Sha256).toBase64(QByteArray::OmitTrailingEquals);
}

/// What the reader knows of the messages on the server, by the names that the server gives them for
/// good (UIDL), kept from one pass to the next in a file of the working folder. A session that breaks
/// off loses its deletions: this keeps a message whose attachments were saved from being saved, and
/// its envelope answered, once more, a message that is too large from being fetched in every pass,
/// and one that did not come in time from barring the way to those behind it.
///
/// A server may give a name again, to a new message, after a deletion or by the message's place: a
/// name counts only with the size that the server lists, and a message is deleted without being read
/// whole again only when its header is the one read before.
///
/// Each fact is added to the end of the file as it is learnt, so that a stop in the middle of a pass
/// loses none; the file is written whole once a pass, with only the messages still on the server,
/// and never more than a bound.
class MessageMemory {
public:
    explicit MessageMemory(QString mailbox) : m_mailbox(std::move(mailbox))
    {
        const QByteArray text = readFile(fileName).value_or(QByteArray());
        QByteArrayList lines = text.split('\n');
        // A line without its end was cut off as it was added.
        lines.removeLast();
        if (lines.isEmpty() || lines.front() != m_mailbox.toUtf8())
            return;
        // What is added goes on a line of its own only after a line end.
        m_appendable = text.endsWith('\n');
        for (const QByteArray& line : lines.sliced(1)) {
            const QByteArrayList words = line.split(' ');
            const auto what = std::ranges::find(marks, words.front(), &Mark::text);
            bool sized = false;
            const qint64 size = words.value(2).toLongLong(&sized);
            if (what != marks.end() && words.size() <= 4 && !words.value(1).isEmpty())
                learn(words[1], {.what = what->what, .size = sized ? size : -1, .header = words.value(3)});
        }
    }

    /// What is known of the message that the session lists there. Of one that is not read again, the
    /// name counts only with its size; one that may be leaving is shown by its header (`isTheOneSaved`).
    [[nodiscard]] Known of(const Pop3Session& session, std::size_t index) const
    {
        const auto found = m_known.find(session.uniqueId(index));
        if (found == m_known.end())
            return Known::Nothing;
        const Fact& fact = found->second;
        return fact.what == Known::Leaving || fact.size == session.listedSize(index) ? fact.what : Known::Nothing;
    }

    /// Whether a message is the one whose attachments were saved, by its header, alone or with the rest.
    [[nodiscard]] bool isTheOneSaved(const QByteArray& id, const QByteArray& message) const
    {
        const auto found = m_known.find(id);
        return found != m_known.end() && found->second.what == Known::Leaving && !found->second.header.isEmpty()
               && found->second.header == headerDigestOf(message);
    }

    void remember(const Pop3Session& session, std::size_t index, Known what, const QByteArray& message = {})
    {
        const QByteArray& id = session.uniqueId(index);
        const Fact fact{.what = what,
                        .size = session.listedSize(index),
                        .header = what == Known::Leaving ? headerDigestOf(message) : QByteArray()};
        if (id.isEmpty())
            return;
        if (const auto found = m_known.find(id); found != m_known.end() && found->second.what == fact.what
                                                 && found->second.size == fact.size
                                                 && found->second.header == fact.header)
            return;
        learn(id, fact);
        append(id, fact);
    }

    /// Forgets the messages that the server no longer holds.
    void keepOnlyThoseOn(const Pop3Session& session)
    {
        for (auto known = m_known.begin(); known != m_known.end();) {
            if (session.indexOf(known->first)) {
                ++known;
                continue;
            }
            m_byAge.erase(known->second.learnt);
            known = m_known.erase(known);
            m_changed = true;
        }
    }

    /// Writes the file whole, when it holds more than what is known.
    void save()
    {
        if (!m_changed)
            return;
        QByteArray text = m_mailbox.toUtf8() + '\n';
        for (const auto& [learnt, id] : m_byAge)
            text += lineOf(id, m_known.at(id));
        // A memory that cannot be written costs nothing but the repetitions that it would have spared.
        m_appendable = writeFile(fileName, text);
        m_changed = !m_appendable;
    }

private:
    struct Fact {
        Known what = Known::Nothing;
        qint64 size = -1; ///< as listed; unknown in a file of an older program
        QByteArray header{};
        std::uint64_t learnt = 0; ///< in order
    };

    struct Mark {
        QByteArray text;
        Known what;
    };
    inline static const std::array<Mark, 3> marks{{{"L", Known::Leaving}, {"T", Known::TooLarge}, {"S", Known::Slow}}};

    static constexpr const char* fileName = "mailbox-ids.txt";
    static constexpr std::size_t mostMessages = 10'000;

    static QByteArray lineOf(const QByteArray& id, const Fact& fact)
    {
        QByteArray line =
            std::ranges::find(marks, fact.what, &Mark::what)->text + ' ' + id + ' ' + QByteArray::number(fact.size);
        if (!fact.header.isEmpty())
            line += ' ' + fact.header;
        return line + '\n';
    }

    void learn(const QByteArray& id, Fact fact)
    {
        if (const auto found = m_known.find(id); found != m_known.end())
            m_byAge.erase(found->second.learnt);
        fact.learnt = m_learnt++;
        m_known[id] = fact;
        m_byAge.emplace(fact.learnt, id);
        if (m_known.size() <= mostMessages)
            return;
        m_known.erase(m_byAge.begin()->second);
        m_byAge.erase(m_byAge.begin());
        m_changed = true;
    }

    /// A file of another mailbox, or none, is begun by writing it whole.
    void append(const QByteArray& id, const Fact& fact)
    {
        m_changed = true;
        if (!m_appendable)
            return save();
        QFile file(fileName);
        m_appendable = file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(lineOf(id, fact)) > 0;
    }

    QString m_mailbox;
    std::map<QByteArray, Fact> m_known;
    std::map<std::uint64_t, QByteArray> m_byAge;
    std::uint64_t m_learnt = 0;
    bool m_appendable = false; ///< the file holds this mailbox's facts up to its last line end
    bool m_changed = false;    ///< the file holds more than the facts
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
    Skipped,  ///< not looked at, as asked
};

/// A message whose attachments were saved already is only deleted, once its header shows that the
/// server has not given its name to another since. Without `reading`, only such a message is looked
/// at, by its header alone.
Dealt dealWith(Context& ctx, Pop3Session& session, std::size_t index, MessageMemory& memory,
               const std::function<Fate(const ReceivedMail&)>& fateOf, MailDeadline until, bool reading)
{
    const QByteArray& id = session.uniqueId(index);
    const QString size = QString::number(session.listedSize(index)) + " bytes";
    const Known known = memory.of(session, index);
    if (!reading) {
        if (known != Known::Leaving)
            return Dealt::Skipped;
        const auto header = session.header(index);
        if (!header)
            return Dealt::Troubled;
        if (!memory.isTheOneSaved(id, *header))
            return Dealt::Skipped;
    } else if (known == Known::TooLarge) {
        auditStaying(ctx, "sin recibir", size);
        return Dealt::Kept;
    }
    std::optional<ReceivedMail> mail;
    if (reading) {
        const auto bytes = session.receive(index, until);
        if (session.sizesDisagreed())
            auditOnceADay(ctx, erpDaemonUser, "El servidor de correo da a sus mensajes tamaños que no son los suyos");
        if (!bytes) {
            if (session.tooLarge())
                memory.remember(session, index, Known::TooLarge);
            else if (session.ranOutOfTime() && known != Known::Leaving)
                memory.remember(session, index, Known::Slow);
            auditStaying(ctx, "sin recibir", size);
            return Dealt::Troubled;
        }
        mail = parseMail(*bytes);
        if (known != Known::Leaving || !memory.isTheOneSaved(id, *bytes)) {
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
            memory.remember(session, index, Known::Leaving, *bytes);
        }
    }
    if (session.remove(index))
        return Dealt::Removed;
    auditStaying(ctx, "sin borrar", mail ? senderOf(*mail) : size);
    return Dealt::Troubled;
}

/// The order in which the messages of a session are taken: those that held a pass up, last.
std::vector<std::size_t> orderOf(const Pop3Session& session, const MessageMemory& memory)
{
    std::vector<std::size_t> order(session.messageCount());
    std::iota(order.begin(), order.end(), 0);
    if (session.hasUniqueIds())
        std::ranges::stable_partition(order,
                                      [&](std::size_t index) { return memory.of(session, index) != Known::Slow; });
    return order;
}

/// Shows each message to `fateOf`, and deletes those that it gives up.
///
/// A failure ends the session, so another takes up behind the messages that were kept: no message
/// can bar the way to those after it. A server that gives lasting names tells which those are even
/// when the failure cost the deletions before it, and which message held the daemon up last time, to
/// take it last. But a server that held the daemon up is not asked again, but for the deletions that
/// its session lost.
///
/// The server makes a session's deletions good only when the session ends as agreed, which one that
/// breaks off never does; so while some are pending, a transfer must leave time enough for another
/// session to make them again, and a message that held a pass up before gets a session of its own.
Walk walkMailbox(Context& ctx, const MailLogin& login, MessageMemory& memory, const QString& troubleStatus,
                 const std::function<Fate(const ReceivedMail&)>& fateOf)
{
    Pop3Session session;
    std::size_t pending = 0; // deletions of the session under way
    const auto logIn = [&] {
        pending = 0;
        const bool in = logInToMailbox(ctx, session, login);
        if (in && session.hasUniqueIds())
            memory.keepOnlyThoseOn(session);
        return in;
    };
    const MailDeadline reserved = login.deadline - login.timeout;
    Walk walk = logIn() ? Walk::Sound : Walk::Troubled;
    bool reading = true;
    std::size_t kept = 0;
    std::set<QByteArray> keptIds;
    std::vector<std::size_t> order = orderOf(session, memory);
    for (std::size_t at = 0; at < order.size(); ++at) {
        const std::size_t next = order[at];
        if (session.hasUniqueIds() && keptIds.contains(session.uniqueId(next)))
            continue;
        if (reading && pending > 0 && session.hasUniqueIds()
            && (std::chrono::steady_clock::now() >= reserved || memory.of(session, next) == Known::Slow)) {
            // Ending the session makes its deletions good; the next takes up behind them.
            const bool late = std::chrono::steady_clock::now() >= reserved;
            if (late || !logIn()) {
                walk = late ? Walk::HeldUp : Walk::Troubled;
                break;
            }
            order = orderOf(session, memory);
            at = std::size_t(-1);
            continue;
        }
        const MailDeadline until = pending > 0 && session.hasUniqueIds() ? reserved : MailDeadline::max();
        const Dealt dealt = dealWith(ctx, session, next, memory, fateOf, until, reading);
        if (dealt == Dealt::Removed)
            ++pending;
        if (dealt == Dealt::Removed || dealt == Dealt::Skipped)
            continue;
        ++kept;
        keptIds.insert(session.uniqueId(next));
        if (dealt == Dealt::Kept)
            continue;

        walk = Walk::Troubled;
        ctx.op.status(troubleStatus);
        const bool heldUp = session.ranOutOfTime();
        if (heldUp && (pending == 0 || !session.hasUniqueIds() || !reading))
            break;
        // Held up, the server is asked only for the deletions that went with the session.
        reading = reading && !heldUp;
        if (!logIn())
            break;
        // Without lasting names, the kept messages are taken to lead the new session.
        order = orderOf(session, memory);
        at = session.hasUniqueIds() ? std::size_t(-1) : kept - 1;
    }
    if (reading && !session.ranOutOfTime() && walk != Walk::HeldUp)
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
    Walk cleaned = Walk::Sound;
    if (collected != Walk::HeldUp)
        cleaned = walkMailbox(ctx, login, memory, "El Demonio está Limpiando la Bandeja de Entrada ...",
                              [&](const ReceivedMail& mail) { return expire(ctx.clock, archive, mail); });
    memory.save();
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
