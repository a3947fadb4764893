#include "einvoice/exchange/unanswered_mail.h"

#include "installation/audit.h"
#include "platform/context.h"
#include "platform/os/files.h"

#include <QSet>

namespace telvoran {
namespace {

/// One line a file: the time of the try as yyyy-mm-ddThh:mm:ss, a blank, and the name. No file in
/// EFACTUR has "*" or "+" for its name, as Windows allows neither: the line of "*" says since when the
/// server is left alone, and that of "+" that it took a message since the last file that it left
/// without an answer. A version before that knows neither drops them as the names of files gone.
constexpr const char* recordFile = "unanswered-mail.txt";
constexpr qsizetype timeWidth = 19;
const QString serverLine = QStringLiteral("*");
const QString tookOneLine = QStringLiteral("+");
/// Room for thousands of names; a larger file is none of ours.
constexpr qint64 largestRecord = 4'000'000;

bool isWithin(DateTime from, DateTime now, std::chrono::seconds wait)
{
    return from <= now && now < from + wait;
}

} // namespace

UnansweredMail& UnansweredMail::of(Context& ctx)
{
    if (ctx.unansweredMail)
        return *ctx.unansweredMail;
    ctx.unansweredMail = std::make_shared<UnansweredMail>();
    UnansweredMail& record = *ctx.unansweredMail;
    for (QByteArray line : readOwnRecord(ctx, recordFile, largestRecord).bytes.split('\n')) {
        // The operator may have opened and saved it on Windows.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() <= timeWidth + 1 || line[timeWidth] != ' ')
            continue;
        const DateTime when = DateTime::fromIso(QString::fromLatin1(line.first(timeWidth)));
        const QString name = QString::fromUtf8(line.sliced(timeWidth + 1));
        if (when.isEmpty())
            continue;
        if (name == serverLine)
            record.m_serverHeldFrom = when;
        else if (name == tookOneLine)
            record.m_tookOneSince = true;
        else
            record.m_tried[name] = when;
    }
    return record;
}

bool UnansweredMail::holdsTheServer(DateTime now, std::chrono::seconds wait) const
{
    return m_serverHeldFrom && isWithin(*m_serverHeldFrom, now, wait);
}

bool UnansweredMail::holdsTheFile(const QString& name, DateTime now, std::chrono::seconds wait) const
{
    const auto tried = lastTry(name);
    return tried && isWithin(*tried, now, wait);
}

std::optional<DateTime> UnansweredMail::lastTry(const QString& name) const
{
    const auto found = m_tried.find(name);
    return found == m_tried.end() ? std::nullopt : std::optional(found->second);
}

void UnansweredMail::note(const QString& name, DateTime when)
{
    when = when.toWholeSeconds();
    if (!isEmpty() && !m_tookOneSince)
        m_serverHeldFrom = when;
    m_tookOneSince = false;
    m_tried[name] = when;
    save();
}

void UnansweredMail::sent(const QString& name)
{
    const bool erased = m_tried.erase(name) > 0;
    const bool wasHeld = m_serverHeldFrom.has_value();
    m_serverHeldFrom.reset();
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

/// A record that cannot be written still holds for this run of the program.
void UnansweredMail::save() const
{
    if (isEmpty()) {
        removeFile(recordFile);
        return;
    }
    QByteArray text;
    const auto line = [&](DateTime when, const QString& name) {
        text += when.toIso().toUtf8() + ' ' + name.toUtf8() + '\n';
    };
    for (const auto& [name, when] : m_tried)
        line(when, name);
    if (m_serverHeldFrom)
        line(*m_serverHeldFrom, serverLine);
    if (m_tookOneSince && !m_tried.empty())
        line(m_tried.begin()->second, tookOneLine);
    std::ignore = writeFile(recordFile, text);
}

} // namespace telvoran
