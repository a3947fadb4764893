#include "einvoice/exchange/unanswered_mail.h"

#include "installation/audit.h"
#include "installation/mail_account.h"
#include "platform/context.h"
#include "platform/os/files.h"

#include <QSet>

namespace telvoran {
namespace {

/// One line a file: the time of the try as yyyy-mm-ddThh:mm:ss, a blank, and the name. No file in
/// EFACTUR has "*" or "+" for its name, as neither is one that it mails: the line of "*" says since when
/// the server is left alone, and that of "+" that it took a message since the last file that it left
/// without an answer. A line whose name begins with "|" and a count of seconds, a blank and a name, says
/// for how long that file's wait (or the server's, for "*") had lasted at the line's time. A version before
/// that knows none of them drops them as the names of files gone, and goes by the times of the tries.
constexpr const char* recordFile = "unanswered-mail.txt";
constexpr qsizetype timeWidth = 19;
const QString serverLine = QStringLiteral("*");
const QString tookOneLine = QStringLiteral("+");
constexpr char lastedMark = '|';
constexpr std::chrono::seconds longestCount = std::chrono::days(366);
/// Room for thousands of names; a larger file is none of ours.
constexpr qint64 largestRecord = 4'000'000;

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
        } else if (name == serverLine) {
            m_serverHeld = Wait{when, {}};
        } else if (name == tookOneLine) {
            m_tookOneSince = true;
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
    for (auto& [name, wait] : m_tried)
        resume(name, wait);
    if (m_serverHeld)
        resume(serverLine, *m_serverHeld);
}

std::chrono::seconds UnansweredMail::lasted(const Wait& wait) const
{
    return std::chrono::duration_cast<std::chrono::seconds>(m_clock.steadyNow() - wait.since);
}

bool UnansweredMail::holdsTheServer() const
{
    return m_serverHeld && lasted(*m_serverHeld) < m_wait;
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

void UnansweredMail::note(const QString& name)
{
    const Wait wait{m_clock.now().toWholeSeconds(), m_clock.steadyNow()};
    if (!isEmpty() && !m_tookOneSince)
        m_serverHeld = wait;
    m_tookOneSince = false;
    m_tried[name] = wait;
    save();
}

void UnansweredMail::sent(const QString& name)
{
    const bool erased = m_tried.erase(name) > 0;
    const bool wasHeld = m_serverHeld.has_value();
    m_serverHeld.reset();
    const bool tookOne = !m_tried.empty();
    const bool changed = erased || wasHeld || tookOne != m_tookOneSince;
    m_tookOneSince = tookOne;
    if (changed)
        save();
}

void UnansweredMail::forget(const QString& name)
{
    if (m_tried.erase(name) > 0)
        save();
}

void UnansweredMail::keepOnly(const QStringList& waiting)
{
    const QSet<QString> names(waiting.cbegin(), waiting.cend());
    if (std::erase_if(m_tried, [&](const auto& each) { return !names.contains(each.first); }) > 0)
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
    for (const auto& [name, wait] : m_tried)
        lines(wait, name);
    if (m_serverHeld)
        lines(*m_serverHeld, serverLine);
    if (m_tookOneSince && !m_tried.empty())
        text += m_tried.begin()->second.tried.toIso().toUtf8() + ' ' + tookOneLine.toUtf8() + '\n';
    std::ignore = writeFile(recordFile, text + lasting);
}

} // namespace telvoran
