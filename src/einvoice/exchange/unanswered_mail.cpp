#include "einvoice/exchange/unanswered_mail.h"

#include "platform/context.h"
#include "platform/os/files.h"

#include <QSet>

namespace telvoran {
namespace {

/// One line a file: the time of the try as yyyy-mm-ddThh:mm:ss, a blank, and the name.
constexpr const char* recordFile = "unanswered-mail.txt";
constexpr qsizetype timeWidth = 19;

std::map<QString, DateTime> read()
{
    std::map<QString, DateTime> tried;
    const QByteArray text = readFile(recordFile).value_or(QByteArray());
    for (QByteArray line : text.split('\n')) {
        // The operator may have opened and saved it on Windows.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() <= timeWidth + 1 || line[timeWidth] != ' ')
            continue;
        const DateTime when = DateTime::fromIso(QString::fromLatin1(line.first(timeWidth)));
        if (!when.isEmpty())
            tried[QString::fromUtf8(line.sliced(timeWidth + 1))] = when;
    }
    return tried;
}

} // namespace

UnansweredMail& UnansweredMail::of(Context& ctx)
{
    if (!ctx.unansweredMail) {
        ctx.unansweredMail = std::make_shared<UnansweredMail>();
        ctx.unansweredMail->m_tried = read();
    }
    return *ctx.unansweredMail;
}

bool UnansweredMail::holdsTheServer(DateTime now, std::chrono::seconds wait) const
{
    return std::ranges::any_of(m_tried,
                               [&](const auto& each) { return each.second <= now && now < each.second + wait; });
}

std::optional<DateTime> UnansweredMail::lastTry(const QString& name) const
{
    const auto found = m_tried.find(name);
    return found == m_tried.end() ? std::nullopt : std::optional(found->second);
}

void UnansweredMail::note(const QString& name, DateTime when)
{
    m_tried[name] = when.toWholeSeconds();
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
    if (m_tried.empty()) {
        removeFile(recordFile);
        return;
    }
    QByteArray text;
    for (const auto& [name, when] : m_tried)
        text += when.toIso().toUtf8() + ' ' + name.toUtf8() + '\n';
    std::ignore = writeFile(recordFile, text);
}

} // namespace telvoran
