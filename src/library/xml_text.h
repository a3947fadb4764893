#pragma once

#include <QStringList>

#include <vector>

// XML read by plain text search, so that what is cut out of a signed message keeps every byte.
// Names are matched exactly, with their prefix. What is not found gives the empty text.

namespace telvoran {

/// The n-th element of a name, with its tags. Start tags with attributes and bare ones are counted
/// apart, the former first; a self-closing element is not found.
QString gettoken(const QString& text, const QString& name, int occurrence = 1);

/// Where an element stands in a text, from the "<" of its start tag through the ">" of its end tag.
struct ElementPlace {
    qsizetype start = 0;
    qsizetype size = 0;
};

/// The elements that `gettoken` gives for the occurrences 1 to `count`, up to the first that it finds
/// not, read in one pass over the text.
QStringList firstElements(const QString& text, const QString& name, qsizetype count);
/// The places of the same.
std::vector<ElementPlace> firstElementPlaces(const QString& text, const QString& name, qsizetype count);

/// How many start tags the readers of this thread have looked at so far: the work of a reading, which grows with the
/// size of its text when the text is read once.
qsizetype startTagsLookedAt();

/// What stands between an element's start tag and its last end tag, as it stands. The start tag is
/// taken to be bare: of one with attributes, the result begins with them.
QString getValue(const QString& element);

/// `getValue` of the first element of a name.
QString valueOf(const QString& text, const QString& name);

/// A text as character data: its "&", "<" and ">" are escaped, and nothing else.
QString escapeXml(QStringView text);
/// The same at the end of a text.
void appendEscapedXml(QString& xml, QStringView text);
/// The text that an element's content stands for: its references to characters replaced by them. One that names no
/// character stays as it is.
QString unescapeXml(QStringView text);

/// The element with attributes that encloses the first `key`, level 1 being the innermost of that name.
QString getEnvToken(const QString& text, const QString& key, const QString& name, int level = 1);

/// The element closed by the n-th end tag after the first `key`.
QString getOutToken(const QString& text, const QString& key, int endTag = 1);

/// The element of a name around the n-th `key`.
QString getNextToken(const QString& text, const QString& key, int occurrence, const QString& name);

/// The quoted value after a key such as "Algorithm=".
QString getInToken(const QString& text, const QString& key);

/// One more than the number of start tags of a name, in the form that occurs more often.
int getDepth(const QString& text, const QString& name);

/// The text without the prefix of those tags of a name that have no attributes.
QString xCleanNS(QString text, const QString& name);

/// The text without any declared prefix in its tags.
QString xCleanPrefixes(QString text);

/// The runs of characters between the tags, each followed by a blank.
QString xCleanTags(const QString& text);

} // namespace telvoran
