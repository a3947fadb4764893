#include "einvoice/exchange/unanswered_mail.h"

#include "installation/audit.h"
#include "installation/mail_account.h"
#include "platform/context.h"
#include "platform/os/files.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>

namespace telvoran {
namespace {

/// One line a file: the time of the try as yyyy-mm-ddThh:mm:ss, a blank, and the name. No file in
/// EFACTUR has "*" or "+" for its name, as neither is one that it mails: the line of "*" says since when
/// the server is left alone, and that of "+" that it took a message since the last file that it left
/// without an answer. A line whose name begins with "|" and a count of seconds, a blank and a name, says
/// for how long that file's wait (or the server's, for "*") had lasted at the line's time. One whose name
/// is "@" and its marks, a blank, an address, a blank and a name gives the address of that file, with the
/// mark "s" while the server has taken no message since it left the file without an answer, "r" when it held
/// on to the address, "u" when the address was learnt after the record had lost it, and "-" for none. One whose name is
/// "#", a digest of the file's bytes, a blank and a name, is a file that went and waits to be filed. A version before
/// that knows none of them drops them as the names of files gone, and goes by the times of the tries.
constexpr const char* recordFile = "unanswered-mail.txt";
constexpr qsizetype timeWidth = 19;
const QString serverLine = QStringLiteral("*");
const QString tookOneLine = QStringLiteral("+");
constexpr char lastedMark = '|';
constexpr char addressMark = '@';
constexpr char mailedMark = '#';
constexpr char silentMark = 's';
constexpr char heldMark = 'r';
constexpr char unknownMark = 'u';
constexpr char noMark = '-';
constexpr std::chrono::seconds longestCount = std::chrono::days(366);
/// Room for thousands of names; a larger file is none of ours.
constexpr qint64 largestRecord = 4'000'000;

/// An address is known by its letters in either case. One that the record does not give is none other.
bool isSameAddress(const QString& known, const QString& address)
{
    return !known.isEmpty() && known.compare(address, Qt::CaseInsensitive) == 0;
}

QByteArray digestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

std::chrono::seconds mailResendWait(const Context& ctx)
{
    return std::chrono::seconds(ctx.settings.number(mailResendWaitSetting));
}

UnansweredMail& UnansweredMail::of(Context& ctx)
{
    if (!ctx.unansweredMail) {
        ctx.unansweredMail = std::make_shared<UnansweredMail>(ctx.clock, mailResendWait(ctx));
        ctx.unansweredMail->read(readOwnRecord(ctx, recordFile, largestRecord).bytes);
    }
    return *ctx.unansweredMail;
}

void UnansweredMail::read(const QByteArray& bytes)
{
    // How long each wait had lasted, and when the record said so.
    std::map<QString, std::pair<DateTime, std::chrono::seconds>> lastedBefore;
    // Of each file its address, and the marks of that line.
    std::map<QString, std::pair<QString, QString>> addresses;
    bool tookOne = false;
    for (QByteArray line : bytes.split('\n')) {
        // The operator may have opened and saved it on Windows.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() <= timeWidth + 1 || line[timeWidth] != ' ')
            continue;
        const DateTime when = DateTime::fromIso(QString::fromLatin1(line.first(timeWidth)));
        QString name = QString::fromUtf8(line.sliced(timeWidth + 1));
        if (when.isEmpty())
            continue;
        if (name.startsWith(QLatin1Char(lastedMark))) {
            bool isCount = false;
            const qint64 seconds = name.section(u' ', 0, 0).mid(1).toLongLong(&isCount);
            name = name.section(u' ', 1);
            // Beyond a year, any count says that the wait is over.
            if (isCount && seconds >= 0 && !name.isEmpty())
                lastedBefore[name] = {when, std::min(std::chrono::seconds(seconds), longestCount)};
        } else if (name.startsWith(QLatin1Char(mailedMark))) {
            const QString digest = name.section(u' ', 0, 0).mid(1);
            const QString file = name.section(u' ', 1);
            if (!digest.isEmpty() && !file.isEmpty())
                m_mailed[file] = digest.toLatin1();
        } else if (name.startsWith(QLatin1Char(addressMark))) {
            const QString address = name.section(u' ', 1, 1);
            const QString file = name.section(u' ', 2);
            if (!address.isEmpty() && !file.isEmpty())
                addresses[file] = {address, name.section(u' ', 0, 0).mid(1)};
        } else if (name == serverLine) {
            m_serverHeld = Wait{when, {}};
        } else if (name == tookOneLine) {
            tookOne = true;
        } else {
            m_tried[name] = Wait{when, {}};
        }
    }

    // A wait goes on from where the record leaves it; one that the version before wrote, from its try. The time
    // since then counts when the wall clock says that it is no less than nothing and less than a wait: a reading
    // before the record's tells of a clock set back or of a record written by a clock ahead, and one a wait or
    // more after it may be a clock stepped ahead; either would end or stretch the wait, and counts nothing.
    const DateTime now = m_clock.now();
    const Steady steady = m_clock.steadyNow();
    const auto resume = [&](const QString& name, Wait& wait) {
        const auto found = lastedBefore.find(name);
        const auto [from, lasted] =
            found == lastedBefore.end() ? std::pair(wait.tried, std::chrono::seconds(0)) : found->second;
        const auto since = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::milliseconds(now - from));
        wait.since =
            steady - lasted - (since >= std::chrono::seconds(0) && since < m_wait ? since : std::chrono::seconds(0));
    };
    for (auto& [name, wait] : m_tried) {
        resume(name, wait);
        // The version before gives no address, and says only whether the server took one since the last file.
        const auto found = addresses.find(name);
        wait.sinceTaking = found == addresses.end() ? !tookOne : found->second.second.contains(QLatin1Char(silentMark));
        if (found != addresses.end()) {
            wait.address = found->second.first;
            wait.heldTheAddress = found->second.second.contains(QLatin1Char(heldMark));
            wait.causeUnknown = found->second.second.contains(QLatin1Char(unknownMark));
        }
    }
    // The server is held only on what the record shows: a record that lacks an address cannot show it.
    if (!lackingAddress().isEmpty())
        m_serverHeld.reset();
    if (m_serverHeld)
        resume(serverLine, *m_serverHeld);
}

QStringList UnansweredMail::lackingAddress() const
{
    QStringList names;
    for (const auto& [name, wait] : m_tried) {
        if (wait.address.isEmpty())
            names << name;
    }
    return names;
}

void UnansweredMail::learnAddress(const QString& name, const QString& address)
{
    const auto found = m_tried.find(name);
    if (found == m_tried.end() || !found->second.address.isEmpty() || address.isEmpty())
        return;
    found->second.address = address;
    found->second.causeUnknown = true;
    // The files in the order of their tries, as the server met them.
    std::vector<const Wait*> waits;
    for (const auto& [each, wait] : m_tried)
        waits.push_back(&wait);
    std::ranges::sort(waits, {}, &Wait::since);
    for (const Wait* wait : waits) {
        if (silentElsewhere(*wait) && (!m_serverHeld || m_serverHeld->since < wait->since))
            m_serverHeld = Wait{wait->tried, wait->since};
    }
    save();
}

bool UnansweredMail::silentElsewhere(const Wait& wait) const
{
    return std::ranges::any_of(m_tried, [&](const auto& each) {
        const Wait& other = each.second;
        const bool sameAddress = isSameAddress(other.address, wait.address);
        return &other != &wait && other.since <= wait.since && other.sinceTaking && !other.address.isEmpty()
               && !wait.address.isEmpty()
               && !(sameAddress
                    && (other.causeUnknown || wait.causeUnknown || (wait.heldTheAddress && other.heldTheAddress)));
    });
}

std::chrono::seconds UnansweredMail::lasted(const Wait& wait) const
{
    return std::chrono::duration_cast<std::chrono::seconds>(m_clock.steadyNow() - wait.since);
}

bool UnansweredMail::holdsTheServer() const
{
    return m_serverHeld && lasted(*m_serverHeld) < m_wait;
}

bool UnansweredMail::holdsTheAddress(const QString& address) const
{
    return std::ranges::any_of(m_tried, [&](const auto& each) {
        return each.second.heldTheAddress && isSameAddress(each.second.address, address)
               && lasted(each.second) < m_wait;
    });
}

bool UnansweredMail::tookOneSince() const
{
    return !m_tried.empty() && std::ranges::none_of(m_tried, [](const auto& each) { return each.second.sinceTaking; });
}

bool UnansweredMail::holdsTheFile(const QString& name) const
{
    const auto waited = waitedFor(name);
    return waited && *waited < m_wait;
}

std::optional<std::chrono::seconds> UnansweredMail::waitedFor(const QString& name) const
{
    const auto found = m_tried.find(name);
    return found == m_tried.end() ? std::nullopt : std::optional(lasted(found->second));
}

void UnansweredMail::note(const QString& name, const QString& address, bool heldTheAddress)
{
    // An address whose recipient the server holds on to says nothing of the others; but mail for another address
    // that it also left without an answer, a message that it had whole and said nothing of, or a server that was
    // left alone and took nothing since, does. A file whose address the record lacks shows nothing of the server.
    const Wait wait{m_clock.now().toWholeSeconds(), m_clock.steadyNow(), address, true, heldTheAddress};
    if (m_serverHeld || silentElsewhere(wait))
        m_serverHeld = Wait{wait.tried, wait.since};
    m_tried[name] = wait;
    save();
}

void UnansweredMail::sent(const QString& name)
{
    bool changed = m_tried.erase(name) > 0 || m_serverHeld.has_value();
    m_serverHeld.reset();
    for (auto& [each, wait] : m_tried)
        changed = std::exchange(wait.sinceTaking, false) || changed;
    if (changed)
        save();
}

void UnansweredMail::forget(const QString& name)
{
    const bool tried = m_tried.erase(name) > 0;
    if (m_mailed.erase(name) > 0 || tried)
        save();
}

void UnansweredMail::mailedUnfiled(const QString& name, const QByteArray& bytes)
{
    m_tried.erase(name);
    m_mailed[name] = digestOf(bytes);
    save();
}

bool UnansweredMail::wasMailed(const QString& name, const QByteArray& bytes) const
{
    const auto found = m_mailed.find(name);
    return found != m_mailed.end() && found->second == digestOf(bytes);
}

void UnansweredMail::keepOnly(const QStringList& waiting)
{
    const QSet<QString> names(waiting.cbegin(), waiting.cend());
    const auto gone = [&](const auto& each) { return !names.contains(each.first); };
    const bool forgotten = std::erase_if(m_tried, gone) > 0;
    if (std::erase_if(m_mailed, gone) > 0 || forgotten)
        save();
}

void UnansweredMail::keepCount() const
{
    if (!isEmpty())
        save();
}

/// A record that cannot be written still holds for this run of the program.
void UnansweredMail::save() const
{
    if (isEmpty()) {
        removeFile(recordFile);
        return;
    }
    const QByteArray now = m_clock.now().toWholeSeconds().toIso().toUtf8();
    QByteArray text;
    QByteArray lasting;
    const auto lines = [&](const Wait& wait, const QString& name) {
        text += wait.tried.toIso().toUtf8() + ' ' + name.toUtf8() + '\n';
        lasting +=
            now + ' ' + lastedMark + QByteArray::number(qint64(lasted(wait).count())) + ' ' + name.toUtf8() + '\n';
    };
    for (const auto& [name, wait] : m_tried) {
        lines(wait, name);
        if (!wait.address.isEmpty()) {
            QByteArray marks;
            if (wait.sinceTaking)
                marks += silentMark;
            if (wait.heldTheAddress)
                marks += heldMark;
            if (wait.causeUnknown)
                marks += unknownMark;
            lasting += now + ' ' + addressMark + (marks.isEmpty() ? QByteArray(1, noMark) : marks) + ' '
                       + wait.address.toUtf8() + ' ' + name.toUtf8() + '\n';
        }
    }
    if (m_serverHeld)
        lines(*m_serverHeld, serverLine);
    for (const auto& [name, digest] : m_mailed)
        text += now + ' ' + mailedMark + digest + ' ' + name.toUtf8() + '\n';
    if (tookOneSince())
        text += m_tried.begin()->second.tried.toIso().toUtf8() + ' ' + tookOneLine.toUtf8() + '\n';
    std::ignore = writeFile(recordFile, text + lasting);
}

} // namespace telvoran
