#include "library/xml_text.h"

#include "platform/values/text.h"

#include <QStringMatcher>

#include <algorithm>

namespace telvoran {

namespace {

constexpr qsizetype notFound = -1;

/// The tags of a name, each searched by skipping: a tag of a short name, such as "<CFE ", is otherwise
/// compared at every character of a long text.
struct Tags {
    explicit Tags(const QString& name)
        : attributed(u'<' + name + u' '), bare(u'<' + name + u'>'), end("</" + name + u'>')
    {}

    QStringMatcher attributed;
    QStringMatcher bare;
    QStringMatcher end;
};

/// How many times the tag occurs in the text.
qsizetype countOf(const QStringMatcher& tag, QStringView text)
{
    qsizetype count = 0;
    for (qsizetype at = tag.indexIn(text); at != notFound; at = tag.indexIn(text, at + 1))
        ++count;
    return count;
}

/// The n-th place, from `from` on, that `find` finds, each search starting past the last place found.
template <typename Find>
qsizetype nthFound(const Find& find, int occurrence, qsizetype from)
{
    qsizetype at = notFound;
    for (int seen = 0; seen < occurrence; ++seen, from = at + 1) {
        at = find(from);
        if (at == notFound)
            break;
    }
    return at;
}

qsizetype nthIndex(QStringView text, QStringView needle, int occurrence, qsizetype from = 0)
{
    return nthFound([&](qsizetype start) { return text.indexOf(needle, start); }, occurrence, from);
}

qsizetype nthIndex(QStringView text, const QStringMatcher& tag, int occurrence)
{
    return nthFound([&](qsizetype start) { return tag.indexIn(text, start); }, occurrence, 0);
}

/// The last occurrence that lies wholly before `limit`.
qsizetype lastIndexBefore(QStringView text, QStringView needle, qsizetype limit)
{
    return text.left(std::max<qsizetype>(limit, 0)).lastIndexOf(needle);
}

/// From a start tag through the ">" of an end tag.
QString between(const QString& text, qsizetype startTag, qsizetype endTag)
{
    if (startTag == notFound || endTag == notFound)
        return {};
    const qsizetype close = text.indexOf(u'>', endTag);
    return close == notFound ? QString() : text.mid(startTag, close + 1 - startTag);
}

QString nameOfEndTag(const QString& text, qsizetype endTag)
{
    return text.mid(endTag + 2, text.indexOf(u'>', endTag) - endTag - 2);
}

qsizetype enclosingStart(const QString& text, const Tags& tags, qsizetype key, int level)
{
    qsizetype start = key + 1;
    qsizetype closed = lastIndexBefore(text, tags.end.pattern(), key + 1);
    while (level > 0) {
        start = lastIndexBefore(text, tags.attributed.pattern(), start);
        if (start == notFound)
            break;
        if (closed > start)
            closed = lastIndexBefore(text, tags.end.pattern(), closed);
        else
            --level;
    }
    return start;
}

qsizetype enclosingEnd(const QString& text, const Tags& tags, qsizetype key, int level)
{
    qsizetype end = key - 1;
    qsizetype opened = tags.attributed.indexIn(text, key);
    while (level > 0) {
        end = tags.end.indexIn(text, end + 1);
        if (end == notFound)
            break;
        if (opened != notFound && opened < end)
            opened = tags.attributed.indexIn(text, opened + 1);
        else
            --level;
    }
    return end;
}

/// The element whose start tag is at `start`, through its end tag.
QString elementAt(const QString& text, const Tags& tags, qsizetype start)
{
    // Each end tag is ours unless one of the two forms has opened more elements than have closed.
    qsizetype attributed = 0;
    qsizetype bare = 0;
    qsizetype closed = 0;
    for (qsizetype from = start;;) {
        const qsizetype end = tags.end.indexIn(text, from);
        if (end == notFound)
            return {};
        const QStringView passed = QStringView(text).sliced(from, end - from);
        attributed += countOf(tags.attributed, passed);
        bare += countOf(tags.bare, passed);
        if (std::max(attributed, bare) <= ++closed)
            return between(text, start, end);
        from = end + tags.end.pattern().size();
    }
}

} // namespace

QString gettoken(const QString& text, const QString& name, int occurrence)
{
    const Tags tags(name);
    qsizetype start = nthIndex(text, tags.attributed, occurrence);
    if (start == notFound)
        start = nthIndex(text, tags.bare, occurrence);
    return start == notFound ? QString() : elementAt(text, tags, start);
}

QStringList firstElements(const QString& text, const QString& name, qsizetype count)
{
    const Tags tags(name);
    QStringList elements;
    // Past the last start tag with attributes, the n-th element is the n-th bare one: the bare tags
    // before it are passed over, as many as elements have been taken.
    for (const QStringMatcher* form : {&tags.attributed, &tags.bare}) {
        qsizetype passed = 0;
        for (qsizetype at = form->indexIn(text); at != notFound && elements.size() < count;
             at = form->indexIn(text, at + 1)) {
            if (passed++ < elements.size())
                continue;
            QString element = elementAt(text, tags, at);
            if (element.isEmpty())
                return elements;
            elements << std::move(element);
        }
    }
    return elements;
}

QString getValue(const QString& element)
{
    const qsizetype end = element.lastIndexOf(u"</");
    if (end == notFound)
        return {};
    const QString opening = u'<' + nameOfEndTag(element, end);
    const qsizetype start = QStringView(element).first(end).indexOf(opening);
    if (start == notFound)
        return {};
    return element.left(end).mid(start + opening.size() + 1);
}

QString valueOf(const QString& text, const QString& name)
{
    return getValue(gettoken(text, name));
}

QString escapeXml(QStringView text)
{
    QString escaped;
    appendEscapedXml(escaped, text);
    return escaped;
}

void appendEscapedXml(QString& xml, QStringView text)
{
    const auto isMarkup = [](QChar each) { return each == u'&' || each == u'<' || each == u'>'; };
    for (auto run = text.begin();;) {
        const auto markup = std::find_if(run, text.end(), isMarkup);
        xml.append(QStringView(run, markup));
        if (markup == text.end())
            return;
        xml.append(*markup == u'&'   ? QLatin1String("&amp;")
                   : *markup == u'<' ? QLatin1String("&lt;")
                                     : QLatin1String("&gt;"));
        run = markup + 1;
    }
}

QString getEnvToken(const QString& text, const QString& key, const QString& name, int level)
{
    const qsizetype at = text.indexOf(key);
    if (at == notFound || level < 1)
        return {};
    const Tags tags(name);
    return between(text, enclosingStart(text, tags, at, level), enclosingEnd(text, tags, at, level));
}

QString getOutToken(const QString& text, const QString& key, int endTag)
{
    const qsizetype at = text.indexOf(key);
    const qsizetype end = at == notFound ? notFound : nthIndex(text, u"</", endTag, at);
    if (end == notFound)
        return {};
    return between(text, lastIndexBefore(text, QString(u'<' + nameOfEndTag(text, end)), at + 1), end);
}

QString getNextToken(const QString& text, const QString& key, int occurrence, const QString& name)
{
    const qsizetype at = nthIndex(text, key, occurrence);
    if (at == notFound)
        return {};
    return between(text, lastIndexBefore(text, QString(u'<' + name), at + 1), Tags(name).end.indexIn(text, at));
}

QString getInToken(const QString& text, const QString& key)
{
    const qsizetype at = text.indexOf(key);
    const qsizetype start = at + key.size();
    const qsizetype closingQuote = at == notFound ? notFound : nthIndex(text, u"\"", 2, start);
    if (closingQuote == notFound)
        return {};
    const QString value = trimLeft(text.mid(start, closingQuote - start));
    return value.startsWith(u'"') ? value.mid(1) : value;
}

int getDepth(const QString& text, const QString& name)
{
    const Tags tags(name);
    return static_cast<int>(std::max(countOf(tags.attributed, text), countOf(tags.bare, text))) + 1;
}

QString xCleanNS(QString text, const QString& name)
{
    const QString tail = u':' + name + u'>';
    for (qsizetype colon = text.indexOf(tail); colon != notFound;) {
        const qsizetype open = lastIndexBefore(text, u"<", colon);
        if (open != notFound) {
            const qsizetype prefix = open + (text[open + 1] == u'/' ? 2 : 1);
            text.remove(prefix, colon + 1 - prefix);
        }
        colon = text.indexOf(tail, open == notFound ? colon + 1 : open);
    }
    return text;
}

QString xCleanPrefixes(QString text)
{
    const QString declaration = QStringLiteral(" xmlns:");
    for (qsizetype at = text.indexOf(declaration); at != notFound; at = text.indexOf(declaration)) {
        const QString prefix = text.mid(at + declaration.size()).section(u'=', 0, 0);
        text.replace(at, declaration.size() + prefix.size(), u' ');
        text.replace(u'<' + prefix + u':', "<").replace("</" + prefix + u':', "</");
    }
    return text;
}

QString xCleanTags(const QString& text)
{
    QString data;
    for (qsizetype close = text.indexOf(u'>'); close != notFound; close = text.indexOf(u'>', close + 1)) {
        const qsizetype open = text.indexOf(u'<', close);
        if (open > close + 1)
            data += text.mid(close + 1, open - close - 1) + u' ';
    }
    return data;
}

} // namespace telvoran
