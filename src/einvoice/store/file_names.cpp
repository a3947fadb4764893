/*
 * Builds the names of the invoicing files and tells a file's kind from its name. Recognition
 * lowers the case first, since files may be filed in lower case while the builders write capitals,
 * as in "Sob_". `extensionOf` decides where a name splits; `withoutExtension`, `withCounter`,
 * `isWithCounters` and `capped` rest on it, so a change to its rule shifts them together.
 */
#include "einvoice/store/file_names.h"

#include "platform/values/text.h"

#include <QRegularExpression>

#include <algorithm>

namespace telvoran {
namespace {

constexpr QStringView xmlExtension = u".xml";
constexpr QStringView addendumMark = u"AD";
// "ME_", an id of 30 and "_" add 34 bytes to the answered name. That makes 234 and leaves 21 for a
// counter within the 255 that common file systems allow.
constexpr qsizetype longestAttachmentName = 200; // bytes
constexpr qsizetype longestExtension = 16;
constexpr qsizetype longestReplyId = 30;

// The dot counts towards the 16 characters. A name whose only dot comes first, or whose last dot
// has a longer tail, has no extension, and a counter then goes at its very end.
QString extensionOf(const QString& name)
{
    const auto dot = name.lastIndexOf(u'.');
    return dot > 0 && name.size() - dot <= longestExtension ? name.mid(dot) : QString();
}

QString answerFileName(QStringView prefix, QString id, const QString& answeredName)
{
    // An id "12-34" for "Sob_A.xml" gives "M_1234_sob_a.xml"; separators and wildcards in the id
    // fall away too.
    id.removeIf([](QChar letter) { return letter.unicode() > 127 || !letter.isLetterOrNumber(); });
    return prefix.toString() + id.left(longestReplyId) + u'_' + answeredName.toLower();
}

QString lastComponent(const QString& path)
{
    return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

QString withoutForbiddenCharacters(const QString& name)
{
    QString safe;
    for (const char32_t letter : name.toUcs4()) {
        const bool forbidden =
            !QChar::isPrint(letter) || std::u32string_view(U":<>\"|?*").find(letter) != std::u32string_view::npos;
        safe += forbidden ? QStringLiteral("_") : QString::fromUcs4(&letter, 1);
    }
    return safe;
}

/// A leading dot hides a file, and Windows drops trailing dots and blanks.
QString withoutOuterDotsAndBlanks(QString name)
{
    const auto isOuter = [](QChar letter) { return letter == u'.' || letter == u' '; };
    const auto first = std::find_if_not(name.cbegin(), name.cend(), isOuter);
    name.remove(0, first - name.cbegin());
    while (!name.isEmpty() && isOuter(name.back()))
        name.chop(1);
    return name;
}

/// On Windows "nul.xml" is a device, in whatever folder.
bool namesDevice(const QString& name)
{
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com\\d|lpt\\d) *(\\.|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return device.match(name).hasMatch();
}

QString capped(const QString& name)
{
    const auto extension = extensionOf(name);
    auto stem = leftCodes(withoutExtension(name), longestAttachmentName);
    const auto isTooLong = [](const QString& text) {
        // Both forms are measured, as a file may be filed in lower case and that can be longer:
        // "İ" takes 2 bytes, its lower-case form 3.
        return std::max(text.toUtf8().size(), text.toLower().toUtf8().size()) > longestAttachmentName;
    };
    // A whole character at a time: neither half of an emoji nor a letter without its accent.
    while (isTooLong(stem + extension))
        stem = leftCharacters(stem, characterCount(stem) - 1);
    return withoutOuterDotsAndBlanks(stem + extension);
}

} // namespace

FileKind kindOfWaitingFile(const QString& name)
{
    const auto lower = trimBlanks(name.toLower());
    if (!lower.endsWith(xmlExtension))
        return FileKind::Other;
    if (lower.startsWith(u"sob")) {
        // The name is in lower case by now and the mark is not, hence the comparison in any case:
        // "Sob_1AD.xml" is an addendum copy, "Sob_1.xml" an envelope.
        const bool marked = lower.left(lower.indexOf(xmlExtension)).endsWith(addendumMark, Qt::CaseInsensitive);
        return marked ? FileKind::AddendumCopy : FileKind::Envelope;
    }
    if (lower.startsWith(u"m_") || lower.startsWith(u"me_"))
        return FileKind::Acknowledgement;
    return lower.startsWith(u"rep") ? FileKind::DailyReport : FileKind::Other;
}

bool isReceivedEnvelopeName(const QString& name)
{
    const auto lower = trimBlanks(name.toLower());
    return lower.startsWith(u"sob") && lower.endsWith(xmlExtension) && !lower.contains(u' ');
}

QString envelopeFileName(const QString& taxId, const QString& reference)
{
    return QStringLiteral("Sob_%1_%2.xml").arg(trimBlanks(taxId), trimBlanks(reference));
}

QString addendumFileName(const QString& envelopeName)
{
    return withoutExtension(envelopeName).append(addendumMark).append(xmlExtension);
}

QString mailedAddendumFileName(const QString& addendumName)
{
    const auto lower = trimBlanks(addendumName.toLower());
    // The name must be one that `kindOfWaitingFile` takes for an addendum copy, because the two
    // characters before ".xml" are dropped without a look. In "sob_1ad.xml" the extension starts
    // at 7, so the first 5 characters stay and give "sob_1.xml".
    return lower.left(lower.indexOf(xmlExtension) - addendumMark.size()).append(xmlExtension);
}

QString reportFileName(const QString& taxId, Date day, int sequence)
{
    return QStringLiteral("Rep_%1_%2_%3.xml").arg(trimBlanks(taxId), day.toCompact(), QString::number(sequence));
}

QString replyFileName(const QString& id, const QString& answeredName)
{
    return answerFileName(u"M_", id, answeredName);
}

QString replyFileMask(const QString& answeredName)
{
    // The underscore right after "M" keeps the "ME_" replies out.
    return QStringLiteral("M_*_") + answeredName.toLower();
}

QString cfeReplyFileName(const QString& id, const QString& answeredName)
{
    return answerFileName(u"ME_", id, answeredName);
}

QString attachmentFileName(const QString& claimedName)
{
    // The order matters. The device test needs the stripped name, since ".nul.xml" becomes
    // "nul.xml" only here, and the cap comes last so that it counts the added "_". A claimed
    // "../.." leaves nothing and becomes "adjunto".
    const auto name = withoutOuterDotsAndBlanks(withoutForbiddenCharacters(lastComponent(claimedName)));
    if (name.isEmpty())
        return QStringLiteral("adjunto");
    return capped(namesDevice(name) ? u'_' + name : name);
}

QString withCounter(const QString& name, int counter)
{
    return counter == 0 ? name : withoutExtension(name) + u'_' + QString::number(counter) + extensionOf(name);
}

bool isWithCounters(const QString& candidate, const QString& name)
{
    // In lower case, as files are filed: "İ" then becomes two characters, which no folding equals.
    const auto stem = withoutExtension(name).toLower();
    const auto lower = candidate.toLower();
    if (!lower.startsWith(stem))
        return false;
    // For "sob_a.xml", the candidate "sob_a_2_1.xml" leaves "_2_1.xml", which matches, and
    // "sob_ab.xml" leaves "b.xml", which does not. Escaping makes the extension's dot match only a
    // dot.
    const QRegularExpression rest("^(_[0-9]+)*" + QRegularExpression::escape(extensionOf(name).toLower()) + '$');
    return rest.match(lower.mid(stem.size())).hasMatch();
}

QString withoutExtension(const QString& name)
{
    return name.chopped(extensionOf(name).size());
}

} // namespace telvoran
