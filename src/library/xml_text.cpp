/*
 * Cuts elements and values out of XML by searching the text, without building a tree or checking
 * that it is well formed. gettoken, firstElementPlaces and getDepth scan once for the start tags
 * of a name; the first two then pair them with end tags by counting. getEnvToken, getOutToken and
 * getNextToken start from a key instead and look for tags on either side of it. A place that is
 * missing travels as notFound and ends as an empty result. The remaining functions escape,
 * unescape, or strip prefixes and tags.
 */
#include "library/xml_text.h"

#include "platform/values/text.h"

#include <QStringMatcher>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>

namespace telvoran {

namespace {

constexpr qsizetype notFound = -1;

/// The tags of a name, each searched by skipping: a tag of a short name, such as "<CFE ", is otherwise
/// compared at every character of a long text. A start tag is found by its "<" and name alone, and the
/// character after them tells its form, so that one pass finds both.
class Tags {
public:
    // Neither stands for a longer name that begins alike, and for a name at the very end of the
    // text, where no character follows to judge by.
    enum class Form { Attributed, Bare, Neither };

    explicit Tags(const QString& name) : m_start(u'<' + name), m_end("</" + name + u'>') {}

    /// `<name ` of one with attributes.
    [[nodiscard]] QString attributedPattern() const { return m_start.pattern() + u' '; }
    [[nodiscard]] const QStringMatcher& end() const { return m_end; }

    /// The next "<" with the name, from `from` on.
    [[nodiscard]] qsizetype nextStart(QStringView text, qsizetype from) const { return m_start.indexIn(text, from); }

    /// The form of the start tag found there, judged within the text.
    [[nodiscard]] Form formAt(QStringView text, qsizetype at) const
    {
        const qsizetype after = at + m_start.pattern().size();
        if (after >= text.size())
            return Form::Neither;
        return text[after] == u' ' ? Form::Attributed : text[after] == u'>' ? Form::Bare : Form::Neither;
    }

    /// The next start tag of that form, from `from` on.
    [[nodiscard]] qsizetype next(QStringView text, Form form, qsizetype from) const
    {
        qsizetype at = nextStart(text, from);
        while (at != notFound && formAt(text, at) != form)
            at = nextStart(text, at + 1);
        return at;
    }

private:
    QStringMatcher m_start;
    QStringMatcher m_end;
};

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

struct StartTag {
    qsizetype at = 0;
    Tags::Form form = Tags::Form::Neither;
};

/// The start tags of a name in a text, in order. They are found in one pass, since the end of each element is
/// judged by how many open before it.
using StartTags = QVarLengthArray<StartTag, 16>;

// Grows with each scan in this thread and is not reset, so the work of a call is the difference
// between two readings of startTagsLookedAt.
thread_local qsizetype t_startTagsLookedAt = 0;

StartTags startTagsIn(QStringView text, const Tags& tags)
{
    StartTags found;
    for (qsizetype at = tags.nextStart(text, 0); at != notFound; at = tags.nextStart(text, at + 1)) {
        if (const Tags::Form form = tags.formAt(text, at); form != Tags::Form::Neither)
            found.push_back({at, form});
    }
    t_startTagsLookedAt += found.size();
    return found;
}

/// The n-th start tag with attributes or, when there are fewer, the n-th bare one; `starts.size()` for none.
qsizetype nthStartTag(const StartTags& starts, int occurrence)
{
    if (occurrence < 1)
        return starts.size();
    int attributed = 0;
    int bare = 0;
    // Remembered and not returned at once, because a later tag with attributes may still win. For
    // bare, attributed, bare, occurrence 1 is the second tag and occurrence 2 the third.
    qsizetype nthBare = starts.size();
    for (qsizetype index = 0; index < starts.size(); ++index) {
        if (starts[index].form == Tags::Form::Attributed && ++attributed == occurrence)
            return index;
        if (starts[index].form == Tags::Form::Bare && ++bare == occurrence)
            nthBare = index;
    }
    return nthBare;
}

/// The last occurrence that lies wholly before `limit`.
qsizetype lastIndexBefore(QStringView text, QStringView needle, qsizetype limit)
{
    // The limit is raised to 0 because left() answers a negative length with the entire text,
    // where places past the limit would be found.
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

// Goes back from the key to the start tag of the level-th element around it. An end tag between a
// start tag and the key means that this element closed before the key: the two are dropped as a
// pair and the search goes on outwards. So at level 1 a closed sibling before the key is passed
// over, and the start tag before it is the answer.
qsizetype enclosingStart(const QString& text, const Tags& tags, qsizetype key, int level)
{
    const QString attributed = tags.attributedPattern();
    const QString& end = tags.end().pattern();
    qsizetype start = key + 1;
    qsizetype closed = lastIndexBefore(text, end, key + 1);
    while (level > 0) {
        start = lastIndexBefore(text, attributed, start);
        if (start == notFound)
            break;
        if (closed > start)
            closed = lastIndexBefore(text, end, closed);
        else
            --level;
    }
    return start;
}

// The mirror of enclosingStart, going forward: a start tag that opens before the end tag found
// takes that end tag for itself, and the next one is tried. The result is where the end tag
// begins; between() extends it to the closing bracket.
qsizetype enclosingEnd(const QString& text, const Tags& tags, qsizetype key, int level)
{
    qsizetype end = key - 1;
    qsizetype opened = tags.next(text, Tags::Form::Attributed, key);
    while (level > 0) {
        end = tags.end().indexIn(text, end + 1);
        if (end == notFound)
            break;
        if (opened != notFound && opened < end)
            opened = tags.next(text, Tags::Form::Attributed, opened + 1);
        else
            --level;
    }
    return end;
}

/// The end tag of the element whose start tag is that one.
qsizetype endTagOf(const QString& text, const Tags& tags, const StartTags& starts, qsizetype first)
{
    // Each end tag is ours unless one of the two forms has opened more elements than have closed.
    qsizetype attributed = 0;
    qsizetype bare = 0;
    qsizetype closed = 0;
    qsizetype next = first;
    for (qsizetype from = starts[first].at;;) {
        const qsizetype end = tags.end().indexIn(text, from);
        if (end == notFound)
            return notFound;
        // The index only moves forward, so a start tag is counted once, the element's own
        // included. With two nested elements that both have attributes, the first end tag meets 2
        // opened against 1 closed and is passed over; the second makes it 2 against 2.
        for (; next < starts.size() && starts[next].at < end; ++next)
            ++(starts[next].form == Tags::Form::Attributed ? attributed : bare);
        if (std::max(attributed, bare) <= ++closed)
            return end;
        from = end + tags.end().pattern().size();
    }
}

/// The element whose start tag is that one, through its end tag.
std::optional<ElementPlace> elementAt(const QString& text, const Tags& tags, const StartTags& starts, qsizetype first)
{
    const qsizetype end = endTagOf(text, tags, starts, first);
    if (end == notFound)
        return std::nullopt;
    const qsizetype start = starts[first].at;
    return ElementPlace{start, end + tags.end().pattern().size() - start};
}

QString textAt(const QString& text, const std::optional<ElementPlace>& place)
{
    return place ? text.sliced(place->start, place->size) : QString();
}

} // namespace

QString gettoken(const QString& text, const QString& name, int occurrence)
{
    const Tags tags(name);
    const StartTags starts = startTagsIn(text, tags);
    const qsizetype first = nthStartTag(starts, occurrence);
    return first == starts.size() ? QString() : textAt(text, elementAt(text, tags, starts, first));
}

// Gives the places that gettoken would find for occurrences 1 to count, with one scan for start
// tags instead of one for each occurrence. The first element without an end tag ends the list.
std::vector<ElementPlace> firstElementPlaces(const QString& text, const QString& name, qsizetype count)
{
    const Tags tags(name);
    const StartTags starts = startTagsIn(text, tags);
    std::vector<ElementPlace> places;
    // Past the last start tag with attributes, the n-th element is the n-th bare one: the bare tags
    // before it are passed over, as many as elements have been taken.
    for (const Tags::Form form : {Tags::Form::Attributed, Tags::Form::Bare}) {
        qsizetype passed = 0;
        for (qsizetype index = 0; index < starts.size() && qsizetype(places.size()) < count; ++index) {
            // The count of passed tags covers the current form alone. After two elements with
            // attributes, the bare round skips its first two tags and takes the third as the third
            // element.
            if (starts[index].form != form || passed++ < qsizetype(places.size()))
                continue;
            const auto place = elementAt(text, tags, starts, index);
            if (!place)
                return places;
            places.push_back(*place);
        }
    }
    return places;
}

QStringList firstElements(const QString& text, const QString& name, qsizetype count)
{
    QStringList elements;
    for (const ElementPlace& place : firstElementPlaces(text, name, count))
        elements << text.sliced(place.start, place.size);
    return elements;
}

qsizetype startTagsLookedAt()
{
    return t_startTagsLookedAt;
}

// The last end tag gives the name, and the value runs from one character past the opening name,
// the closing bracket of a bare tag, up to that end tag. References in it stay escaped.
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

// Copies the runs between markup characters whole. Only the source is examined, so the ampersand
// of an added reference is not escaped again. Quotes stay as they are.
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

QString unescapeXml(QStringView text)
{
    static const std::pair<QStringView, QChar> named[] = {
        {u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"quot", u'"'}, {u"apos", u'\''}};
    QString plain;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype start = text.indexOf(u'&', at);
        const qsizetype end = start < 0 ? -1 : text.indexOf(u';', start);
        if (end < 0) {
            plain.append(text.sliced(at));
            break;
        }
        plain.append(text.sliced(at, start - at));
        const QStringView name = text.sliced(start + 1, end - start - 1);
        std::optional<char32_t> character;
        for (const auto& [each, letter] : named) {
            if (name == each)
                character = letter.unicode();
        }
        if (name.startsWith(u'#')) {
            bool read = false;
            const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            const uint code = name.sliced(hex ? 2 : 1).toUInt(&read, hex ? 16 : 10);
            // Zero, halves of a character and codes past the last code point are refused, and the
            // reference then stays as written, like one with an unknown name. Both #65 and #x41
            // give A.
            if (read && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
                character = code;
        }
        if (character)
            plain.append(QString::fromUcs4(&*character, 1));
        else
            plain.append(text.sliced(start, end - start + 1));
        // Moves past the semicolon, so a character just written is not read again: a text escaped
        // twice loses one layer.
        at = end + 1;
    }
    return plain;
}

QString getEnvToken(const QString& text, const QString& key, const QString& name, int level)
{
    const qsizetype at = text.indexOf(key);
    // A level below 1 would skip the loops of both searches and hand back places that are no tags.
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
    // The end tag may have any name, and that name picks the nearest start tag before the key. For
    // a key in the text of an element without children, endTag 1 gives that element.
    return between(text, lastIndexBefore(text, QString(u'<' + nameOfEndTag(text, end)), at + 1), end);
}

QString getNextToken(const QString& text, const QString& key, int occurrence, const QString& name)
{
    const qsizetype at = nthIndex(text, key, occurrence);
    if (at == notFound)
        return {};
    return between(text, lastIndexBefore(text, QString(u'<' + name), at + 1), Tags(name).end().indexIn(text, at));
}

QString getInToken(const QString& text, const QString& key)
{
    const qsizetype at = text.indexOf(key);
    const qsizetype start = at + key.size();
    // The second quote after the key closes the value. The key must include the equals sign: for
    // total= followed by "12", the piece then begins with the opening quote, which is dropped to
    // leave 12.
    const qsizetype closingQuote = at == notFound ? notFound : nthIndex(text, u"\"", 2, start);
    if (closingQuote == notFound)
        return {};
    const QString value = trimLeft(text.mid(start, closingQuote - start));
    return value.startsWith(u'"') ? value.mid(1) : value;
}

int getDepth(const QString& text, const QString& name)
{
    const StartTags starts = startTagsIn(text, Tags(name));
    const qsizetype attributed = std::ranges::count(starts, Tags::Form::Attributed, &StartTag::form);
    // This is the first occurrence that nthStartTag does not find: 2 tags with attributes and 3
    // bare ones give 4, and an absent name gives 1.
    return static_cast<int>(std::max(attributed, starts.size() - attributed)) + 1;
}

QString xCleanNS(QString text, const QString& name)
{
    const QString tail = u':' + name + u'>';
    for (qsizetype colon = text.indexOf(tail); colon != notFound;) {
        const qsizetype open = lastIndexBefore(text, u"<", colon);
        if (open != notFound) {
            // For the name Total, ns:Total becomes Total, and an end tag keeps its slash. The
            // search resumes at the tag's opening bracket, because the removal has shifted what
            // follows.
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
    // Searches from the beginning each time: the replacement below takes away the declaration just
    // found, so the loop ends after the last one.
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
        // Leaves out empty pieces and, as notFound is -1, any text after the last tag. Adjacent
        // elements holding 1 and 2 give "1 2 ", with a space after each piece.
        if (open > close + 1)
            data += text.mid(close + 1, open - close - 1) + u' ';
    }
    return data;
}

} // namespace telvoran
