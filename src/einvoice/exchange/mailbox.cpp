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
    StaysForPeople,   ///< until the day after tomorrow
    StaysForNextPass, ///< it came since the attachments were saved, and is saved in the next pass
    StaysUnsaved,     ///< an attachment could not be saved
    StaysUndated,     ///< nothing can tell when it is old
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

/// Saves what a message carries, but for what the archive holds already, and tells whether the
/// message may be deleted. A message that stays is received again in every pass, and one whose
/// deletion the server lost, or that an earlier version left on the server, comes again: neither must
/// bring its envelope to be answered again, whatever the server calls the message.
Fate collect(AttachmentArchive& archive, const ReceivedMail& mail)
{
    bool allSafe = true;
    for (const MailAttachment& attachment : mail.attachments) {
        const bool safe = archive.holds(attachment) || archive.save(attachment);
        allSafe = allSafe && safe;
    }
    if (!allSafe)
        return Fate::StaysUnsaved;
    return isForTheDaemon(mail) ? Fate::Leaves : Fate::StaysForPeople;
}

/// Saves nothing. A message for the daemon is still there only when the server lost its deletion, or
/// when it came since: it leaves once the archive holds all that it carries, and waits otherwise.
Fate expire(const Clock& clock, AttachmentArchive& archive, const ReceivedMail& mail)
{
    const auto allHeld = [&] {
        return std::ranges::all_of(mail.attachments, [&](const MailAttachment& each) { return archive.holds(each); });
    };
    if (isForTheDaemon(mail))
        return allHeld() ? Fate::Leaves : Fate::StaysForNextPass;
    if (!mail.arrival.isValid())
        return Fate::StaysUndated;
    const Date arrived(mail.arrival.addSecs(std::chrono::seconds(clock.utcOffset()).count()).date());
    if (arrived >= clock.today() - 1)
        return Fate::StaysForPeople;
    return allHeld() ? Fate::Leaves : Fate::StaysUnsaved;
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

/// What tells a message from another that the server may later give the same name, read alike from
/// the whole message and from its header alone: the fields that its sender and the servers on its way
/// stamped it with, which no server rewrites, each unfolded and with its blanks evened out. Our own
/// server's stamp of its arrival sets two deliveries of one text apart. The fields that a server adds
/// as it hands a message out ("Status: RO"), and the way it ends or folds the lines, do not count.
/// Empty for a message without any of those fields, which is then never taken for another.
QByteArray identityOf(const QByteArray& message)
{
    static const std::array<QByteArrayView, 4> lasting{"date", "from", "message-id", "received"};
    QByteArrayList fields;
    const auto take = [&](const QByteArray& field) {
        const qsizetype colon = field.indexOf(':');
        const QByteArray name = field.first(std::max<qsizetype>(colon, 0)).trimmed().toLower();
        if (colon > 0 && std::ranges::find(lasting, QByteArrayView(name)) != lasting.end())
            fields << name + ':' + field.sliced(colon + 1).simplified();
    };
    QByteArray field;
    for (qsizetype at = 0; at < message.size();) {
        const qsizetype lineEnd = message.indexOf('\n', at);
        const qsizetype end = lineEnd < 0 ? message.size() : lineEnd;
        QByteArray line = message.sliced(at, end - at);
        at = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        if (line.front() == ' ' || line.front() == '\t') {
            field += line;
            continue;
        }
        take(std::exchange(field, line));
    }
    take(field);
    if (fields.isEmpty())
        return {};
    std::ranges::sort(fields);
    return QCryptographicHash::hash(fields.join('\n'), QCryptographicHash::Sha256)
        .toBase64(QByteArray::OmitTrailingEquals);
}

/// How the reader remembers a message that held a pass up: by the name that the server gives it for
/// good (UIDL), or without such names by its place in the list, which a message in front keeps. Either
/// only sets the order of the work.
QByteArray slowKeyOf(const Pop3Session& session, std::size_t index)
{
    return session.hasUniqueIds() ? session.uniqueId(index) : '@' + QByteArray::number(index);
}

/// Without lasting names, the size leads the key of a message whose attachments were saved.
QByteArray sizeKeyOf(const Pop3Session& session, std::size_t index)
{
    return '#' + QByteArray::number(session.listedSize(index));
}

/// What the reader knows of a message.
enum class Known {
    Nothing,
    Leaving,  ///< its attachments are safe, and only its deletion is missing
    TooLarge, ///< it is given up, and stays for people to see
    Slow,     ///< it did not come in time, and is taken last
};

/// What the reader knows of the messages on the server, kept from one pass to the next in a file of the
/// working folder. A session that breaks off loses its deletions: this lets a message whose attachments
/// were saved be deleted by its header alone, a message that is too large be fetched no more, and one
/// that did not come in time bar the way to none behind it.
///
/// A message is known by the name that the server gives it for good. But a server may give a name
/// again, to a new message, and may list a size that varies: a message is deleted unread only when its
/// name, its listed size and its identity are the saved one's, it is given up only under the name and
/// size of one too large, and a message that did not come in time is merely taken last. Of a server
/// without such names, the reader keeps only the sizes and identities of the messages whose
/// attachments were saved, which it reads again before deleting them, and the places of the slow ones.
///
/// Each fact is added to the end of the file as it is learnt, so that a stop in the middle of a pass
/// loses none; the file is written whole once a pass, with only the messages still on the server,
/// and never more than a bound.
class MessageMemory {
public:
    MessageMemory(Context& ctx, QString mailbox) : m_mailbox(std::move(mailbox))
    {
        const QByteArray text = readOwnRecord(ctx, fileName, largestFile).bytes;
        QByteArrayList lines = text.split('\n');
        // A line without its end was cut off as it was added.
        lines.removeLast();
        // An editor on Windows saves the lines with CR LF.
        for (QByteArray& line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
        }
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
                learn(words[1], {.what = what->what, .size = sized ? size : -1, .identity = words.value(3)});
        }
    }

    /// Whether the message is known as too large, by its name and size, or as slow, by its name alone.
    [[nodiscard]] Known of(const Pop3Session& session, std::size_t index) const
    {
        const Fact* fact = find(slowKeyOf(session, index));
        if (fact && fact->what == Known::Slow)
            return Known::Slow;
        if (fact && fact->what == Known::TooLarge && fact->size == session.listedSize(index))
            return Known::TooLarge;
        return Known::Nothing;
    }

    /// Whether the message may be one whose attachments were saved: its header tells (`isTheOneSaved`).
    [[nodiscard]] bool mayBeLeaving(const Pop3Session& session, std::size_t index) const
    {
        if (session.hasUniqueIds()) {
            const Fact* fact = find(session.uniqueId(index));
            return fact && fact->what == Known::Leaving && fact->size == session.listedSize(index);
        }
        const QByteArray prefix = sizeKeyOf(session, index) + ':';
        const auto found = m_known.lower_bound(prefix);
        return found != m_known.end() && found->first.startsWith(prefix);
    }

    /// Whether the message, by its name, listed size and the identity of its header, is one whose
    /// attachments were saved.
    [[nodiscard]] bool isTheOneSaved(const Pop3Session& session, std::size_t index, const QByteArray& identity) const
    {
        const Fact* fact = identity.isEmpty() ? nullptr : find(leavingKey(session, index, identity));
        return fact && fact->what == Known::Leaving && fact->size == session.listedSize(index)
               && fact->identity == identity;
    }

    /// A message whose attachments are saved is remembered with the identity of its header. Without
    /// lasting names, one that is too large is not: its size alone would give up another.
    void remember(const Pop3Session& session, std::size_t index, Known what, const QByteArray& identity = {})
    {
        if ((what == Known::Leaving && identity.isEmpty()) || (what == Known::TooLarge && !session.hasUniqueIds()))
            return;
        const QByteArray key =
            what == Known::Leaving ? leavingKey(session, index, identity) : slowKeyOf(session, index);
        const Fact fact{.what = what,
                        .size = session.listedSize(index),
                        .identity = what == Known::Leaving ? identity : QByteArray()};
        if (key.isEmpty())
            return;
        if (const Fact* known = find(key);
            known && known->what == fact.what && known->size == fact.size && known->identity == fact.identity)
            return;
        learn(key, fact);
        append(key, fact);
    }

    /// What the session is to look out for in the whole listing: the names and sizes that the memory knows.
    [[nodiscard]] Pop3Session::Watch watch() const
    {
        Pop3Session::Watch watch;
        for (const auto& [key, fact] : m_known) {
            watch.uniqueIds.insert(key);
            if (const auto size = numberAfter('#', placeKeyOf(key)))
                watch.sizes.insert(*size);
        }
        return watch;
    }

    /// Forgets the messages that the server no longer holds, as the session found them in its listing.
    void keepOnlyThoseOn(const Pop3Session& session)
    {
        for (auto known = m_known.begin(); known != m_known.end();) {
            if (isOn(session, known->first)) {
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
        for (const auto& [learnt, key] : m_byAge)
            text += lineOf(key, m_known.at(key));
        // A memory that cannot be written costs nothing but the repetitions that it would have spared.
        m_appendable = writeFile(fileName, text);
        m_changed = !m_appendable;
    }

private:
    struct Fact {
        Known what = Known::Nothing;
        qint64 size = -1; ///< as listed; unknown in a file of an older program
        QByteArray identity{};
        std::uint64_t learnt = 0; ///< in order
    };

    struct Mark {
        QByteArray text;
        Known what;
    };
    inline static const std::array<Mark, 3> marks{{{"L", Known::Leaving}, {"T", Known::TooLarge}, {"S", Known::Slow}}};

    static constexpr const char* fileName = "mailbox-ids.txt";
    static constexpr std::size_t mostMessages = 10'000;
    /// The name of the mailbox, and a line a message: a mark, an id of up to 70 characters, a size and a digest.
    static constexpr qint64 largestFile = 2'000 + mostMessages * 200;

    /// Without lasting names, several saved messages may share a size.
    static QByteArray leavingKey(const Pop3Session& session, std::size_t index, const QByteArray& identity)
    {
        return session.hasUniqueIds() ? session.uniqueId(index) : sizeKeyOf(session, index) + ':' + identity;
    }

    static QByteArray lineOf(const QByteArray& key, const Fact& fact)
    {
        QByteArray line =
            std::ranges::find(marks, fact.what, &Mark::what)->text + ' ' + key + ' ' + QByteArray::number(fact.size);
        if (!fact.identity.isEmpty())
            line += ' ' + fact.identity;
        return line + '\n';
    }

    /// Without lasting names, what leads a key: "#" and the size, or "@" and the place.
    static QByteArrayView placeKeyOf(const QByteArray& key)
    {
        const qsizetype colon = key.indexOf(':');
        return colon < 0 ? QByteArrayView(key) : QByteArrayView(key).first(colon);
    }

    /// The number of a key of that mark, written as the reader writes it.
    static std::optional<qint64> numberAfter(char mark, QByteArrayView key)
    {
        bool isNumber = false;
        const qint64 number = key.sliced(std::min<qsizetype>(1, key.size())).toLongLong(&isNumber);
        if (key.empty() || key.front() != mark || !isNumber || mark + QByteArray::number(number) != key)
            return std::nullopt;
        return number;
    }

    /// Whether the message that the key names is on the server: by its lasting name, or without those by its size
    /// among the sizes listed, or by its place within the list.
    static bool isOn(const Pop3Session& session, const QByteArray& key)
    {
        if (session.hasUniqueIds())
            return session.isListed(key);
        const QByteArrayView place = placeKeyOf(key);
        if (const auto size = numberAfter('#', place))
            return session.listsSize(*size);
        const auto index = numberAfter('@', place);
        return index && *index >= 0 && std::size_t(*index) < session.messageCount();
    }

    [[nodiscard]] const Fact* find(const QByteArray& key) const
    {
        const auto found = m_known.find(key);
        return found == m_known.end() ? nullptr : &found->second;
    }

    void learn(const QByteArray& key, Fact fact)
    {
        if (const auto found = m_known.find(key); found != m_known.end())
            m_byAge.erase(found->second.learnt);
        fact.learnt = m_learnt++;
        m_known[key] = fact;
        m_byAge.emplace(fact.learnt, key);
        if (m_known.size() <= mostMessages)
            return;
        m_known.erase(m_byAge.begin()->second);
        m_byAge.erase(m_byAge.begin());
        m_changed = true;
    }

    /// A file of another mailbox, or none, is begun by writing it whole.
    void append(const QByteArray& key, const Fact& fact)
    {
        m_changed = true;
        if (!m_appendable)
            return save();
        m_appendable = appendToOwnFile(fileName, lineOf(key, fact));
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
    Retry,    ///< the session is over, as the server knows no TOP: the next goes without
    Skipped,  ///< not looked at, as asked
};

/// Without `reading`, only a message whose attachments may have been saved is looked at, and deleted
/// when its name, size and header show it to be the one saved. From a server without lasting names,
/// whose messages share sizes and headers, or without TOP, it is read whole instead. A message read
/// whole is deleted only when `fateOf`, which sees what it carries, lets it go.
Dealt dealWith(Context& ctx, Pop3Session& session, std::size_t index, MessageMemory& memory,
               const std::function<Fate(const ReceivedMail&)>& fateOf, MailDeadline until, bool reading)
{
    const QString size = QString::number(session.listedSize(index)) + " bytes";
    const Known known = memory.of(session, index);
    std::optional<ReceivedMail> mail;
    if (!reading && !memory.mayBeLeaving(session, index))
        return Dealt::Skipped;
    if (!reading && session.hasUniqueIds() && !session.lacksTop()) {
        const auto header = session.header(index);
        if (!header)
            return session.lacksTop() ? Dealt::Retry : Dealt::Troubled;
        if (!memory.isTheOneSaved(session, index, identityOf(*header)))
            return Dealt::Skipped;
    } else if (reading && known == Known::TooLarge) {
        auditStaying(ctx, "sin recibir", size);
        return Dealt::Kept;
    } else {
        const auto bytes = session.receive(index, until);
        if (session.sizesDisagreed())
            auditOnceADay(ctx, erpDaemonUser, "El servidor de correo da a sus mensajes tamaños que no son los suyos");
        if (!bytes) {
            if (session.tooLarge())
                memory.remember(session, index, Known::TooLarge);
            // Under a lasting name, what is known of a message whose attachments were saved counts more.
            else if (session.ranOutOfTime() && !(session.hasUniqueIds() && memory.mayBeLeaving(session, index)))
                memory.remember(session, index, Known::Slow);
            auditStaying(ctx, "sin recibir", size);
            return Dealt::Troubled;
        }
        mail = parseMail(*bytes);
        switch (fateOf(*mail)) {
        case Fate::Leaves:
            break;
        case Fate::StaysForPeople:
        case Fate::StaysForNextPass:
            return reading ? Dealt::Kept : Dealt::Skipped;
        case Fate::StaysUnsaved:
            auditStaying(ctx, "con adjuntos sin guardar", senderOf(*mail));
            return Dealt::Kept;
        case Fate::StaysUndated:
            auditStaying(ctx, "sin fecha legible", senderOf(*mail));
            return Dealt::Kept;
        }
        memory.remember(session, index, Known::Leaving, identityOf(*bytes));
    }
    if (session.remove(index))
        return Dealt::Removed;
    auditStaying(ctx, "sin borrar", mail ? senderOf(*mail) : size);
    return Dealt::Troubled;
}

/// The messages that a walk kept, which its later sessions skip: by their lasting names, or without
/// those by their numbers, which close up over the deletions of a session that ended as agreed, and
/// stay as they were after one that broke off.
class KeptMessages {
public:
    [[nodiscard]] bool holds(const Pop3Session& session, std::size_t index) const
    {
        return session.hasUniqueIds() ? m_names.contains(session.uniqueId(index)) : m_numbers.contains(index);
    }

    void keep(const Pop3Session& session, std::size_t index)
    {
        if (session.hasUniqueIds())
            m_names.insert(session.uniqueId(index));
        else
            m_numbers.insert(index);
    }

    void removed(std::size_t index) { m_removed.insert(index); }

    void sessionEnded(bool asAgreed)
    {
        if (asAgreed) {
            std::set<std::size_t> numbers;
            for (const std::size_t number : m_numbers)
                numbers.insert(number - std::distance(m_removed.begin(), m_removed.lower_bound(number)));
            m_numbers = std::move(numbers);
        }
        m_removed.clear();
    }

private:
    std::set<QByteArray> m_names;
    std::set<std::size_t> m_numbers;
    std::set<std::size_t> m_removed; ///< in the session under way
};

/// The order in which the messages of a session are taken: those that held a pass up, last. The
/// listing may be long, so each is known as slow only as it is reached.
class WalkOrder {
public:
    explicit WalkOrder(std::size_t count) : m_count(count) {}

    /// The next message, and whether it comes in the listing's order, not among the slow ones.
    [[nodiscard]] std::optional<std::pair<std::size_t, bool>> next()
    {
        if (m_at < m_count)
            return std::pair(m_at++, true);
        if (m_slowAt < m_slow.size())
            return std::pair(m_slow[m_slowAt++], false);
        return std::nullopt;
    }

    void putLast(std::size_t index) { m_slow.push_back(index); }

private:
    std::size_t m_count;
    std::size_t m_at = 0;
    std::vector<std::size_t> m_slow;
    std::size_t m_slowAt = 0;
};

/// Shows each message to `fateOf`, and deletes those that it gives up.
///
/// A failure ends the session, so another takes up behind the messages that were kept: no message
/// can bar the way to those after it. The reader tells which those are by the server's names for
/// them, or by their sizes, and takes last the message that held the daemon up last time. But a
/// server that held the daemon up is not asked again, but for the deletions that its session lost.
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
        const bool in = logInToMailbox(ctx, session, login, memory.watch());
        if (in)
            memory.keepOnlyThoseOn(session);
        return in;
    };
    const MailDeadline reserved = login.deadline - login.timeout;
    Walk walk = logIn() ? Walk::Sound : Walk::Troubled;
    bool reading = true;
    KeptMessages kept;
    WalkOrder order(session.messageCount());
    while (const auto taken = order.next()) {
        const auto [next, inListing] = *taken;
        Dealt dealt = Dealt::Troubled;
        if (session.reach(next)) {
            if (!session.holds(next) || kept.holds(session, next))
                continue;
            if (inListing && memory.of(session, next) == Known::Slow) {
                order.putLast(next);
                continue;
            }
            if (reading && pending > 0
                && (std::chrono::steady_clock::now() >= reserved || memory.of(session, next) == Known::Slow)) {
                // Ending the session makes its deletions good; the next takes up behind them.
                const bool late = std::chrono::steady_clock::now() >= reserved;
                kept.sessionEnded(true);
                if (late || !logIn()) {
                    walk = late ? Walk::HeldUp : Walk::Troubled;
                    break;
                }
                order = WalkOrder(session.messageCount());
                continue;
            }
            const MailDeadline until = pending > 0 ? reserved : MailDeadline::max();
            dealt = dealWith(ctx, session, next, memory, fateOf, until, reading);
            if (dealt == Dealt::Removed) {
                ++pending;
                kept.removed(next);
            }
            if (dealt == Dealt::Removed || dealt == Dealt::Skipped)
                continue;
            if (dealt != Dealt::Retry)
                kept.keep(session, next);
            if (dealt == Dealt::Kept)
                continue;
        }

        const bool heldUp = session.ranOutOfTime();
        if (dealt == Dealt::Troubled) {
            walk = Walk::Troubled;
            ctx.op.status(troubleStatus);
            if (heldUp && (pending == 0 || !reading))
                break;
        }
        // Held up, the server is asked only for the deletions that went with the session.
        reading = reading && !heldUp;
        kept.sessionEnded(false);
        if (!logIn())
            break;
        order = WalkOrder(session.messageCount());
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
    MessageMemory memory(ctx, login.user.value_or(QString()) + u'@' + login.host);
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
