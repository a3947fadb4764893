#include "forms/panel/conditions.h"

#include "platform/values/text.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace telvoran {

Condition operator&&(Condition first, const Condition& second)
{
    if (!first.text.isEmpty() && !second.text.isEmpty())
        first.text += " AND ";
    first.text += second.text;
    first.parameters.insert(first.parameters.end(), second.parameters.begin(), second.parameters.end());
    if (first.holds && second.holds)
        first.holds = [one = first.holds, other = second.holds](const Row& row) { return one(row) && other(row); };
    else if (second.holds)
        first.holds = second.holds;
    first.reads.insert(first.reads.end(), second.reads.begin(), second.reads.end());
    return first;
}

QString qualified(const ColumnInfo& column)
{
    return QString("%1.%2").arg(column.tableName, column.name);
}

Condition compared(const ColumnInfo& column, const char* comparison, const Value& value)
{
    return {QString("%1 %2 ?").arg(qualified(column), comparison), {value}};
}

Condition atLeast(const ColumnInfo& column, const Value& value)
{
    return compared(column, ">=", value);
}

namespace {

/// Either condition; a text that an earlier version stored with its accents apart is thus listed too.
Condition eitherOf(Condition first, const Condition& second)
{
    first.text = "(" + first.text + " OR " + second.text + ")";
    first.parameters.insert(first.parameters.end(), second.parameters.begin(), second.parameters.end());
    return first;
}

/// The characters of a text as a reader reads them: composed, each one's accents in their canonical order, and
/// a sign that is another form of a character, such as the Angstrom sign, as that character.
std::vector<QString> charactersOf(const QString& text)
{
    std::vector<QString> characters;
    forEachCharacter(composed(text), [&](QStringView character) { characters.push_back(character.toString()); });
    return characters;
}

/// A stored text as its characters, with blanks up to the column's width, as SQL compares it.
QString asCharacters(const QString& text, qsizetype width)
{
    const QString whole = composed(trimRight(text));
    return whole + blanks(std::max<qsizetype>(width - codePointCount(whole), 0));
}

/// The only codes below the first accented capital that a stored text may hold in another form, a sign of
/// the same character: the Kelvin sign, the Greek question mark, varia, oxia and ano teleia.
bool hasOtherForm(QChar code)
{
    return code == u'K' || code == u';' || code == u'`' || code == u'\u00b4' || code == u'\u00b7';
}

/// A pattern of LIKE that every stored form of the texts that a composed pattern matches also matches, by
/// the codes that the server compares. A code below the first accented capital is one character in every
/// form, so it stays; any other character may take other codes, or more of them, and becomes "%".
QString roughPattern(const QString& pattern)
{
    QString rough;
    forEachCharacter(pattern, [&rough](QStringView character) {
        const QChar first = character.front();
        const bool isPlain = character.size() == 1 && first >= u' ' && first < u'\u00c0';
        if (isPlain && first != u'%' && first != u'_')
            rough += hasOtherForm(first) ? u'_' : first;
        else if (!rough.endsWith(u'%'))
            rough += u'%';
    });
    return rough;
}

} // namespace

Condition equalTo(const ColumnInfo& column, const Value& value)
{
    const auto* text = std::get_if<QString>(&value);
    const Value held = text ? Value(composed(*text)) : value;
    const Condition equal = compared(column, "=", held);
    const auto apart = textApart(column, held);
    return apart ? eitherOf(equal, compared(column, "=", *apart)) : equal;
}

Condition fromTyped(const ColumnInfo& column, const Value& typed)
{
    const auto* text = std::get_if<QString>(&typed);
    if (column.type != ColumnType::Text || text == nullptr)
        return atLeast(column, typed);
    // A character stored with its accents apart sorts by its letter, before what follows the letter, while
    // read as a character it sorts after: no bound of the server's order holds every row that follows.
    const QString lowest = asCharacters(*text, column.width);
    Condition from{qualified(column) + " IS NOT NULL"};
    from.holds = [column, lowest](const Row& row) {
        const QList<uint> stored = asCharacters(toText(row.value(column)), column.width).toUcs4();
        return !std::ranges::lexicographical_compare(stored, lowest.toUcs4());
    };
    from.reads = {column};
    return from;
}

Condition equalUnlessZero(const ColumnInfo& column, const Value& value)
{
    return isEmpty(value) ? Condition() : equalTo(column, value);
}

Condition startingWith(const ColumnInfo& column, const Value& typed)
{
    const QString start = composed(trimRight(toText(typed)));
    if (start.isEmpty())
        return {qualified(column) + " IS NOT NULL"};
    // Within the code points that the column holds, cut between whole characters.
    const QString whole = leftCodePoints(start, column.width);
    const QString wanted = codePointCount(whole) < column.width ? whole + u'%' : whole;
    // A pattern of wildcards alone holds every text, and a server that plans a statement once for all its
    // values would take it for one that holds few.
    const QString roughly = roughPattern(whole);
    Condition starting{qualified(column) + " IS NOT NULL"};
    if (roughly.count(u'%') != roughly.size())
        starting = compared(column, "LIKE", roughly + QString(column.width - codePointCount(roughly), u'%'));
    starting.holds = [column, wanted](const Row& row) {
        return matchesLike(asCharacters(toText(row.value(column)), column.width), wanted);
    };
    starting.reads = {column};
    return starting;
}

Condition rangeOfPrefix(const ColumnInfo& column, const Value& typed)
{
    // Every collation agrees on the order of the digits, and on that of the plain capitals. A K may be
    // stored as the Kelvin sign, which is the same character.
    static const QRegularExpression plainStart("^[0-9A-JL-Z]*");
    static const QRegularExpression withoutSuccessor("[9Z]*$");

    const QString lowest = plainStart.match(composed(toText(typed))).captured();
    if (lowest.isEmpty())
        return {};
    QString beyond = QString(lowest).remove(withoutSuccessor);
    if (beyond.isEmpty())
        return atLeast(column, lowest);
    beyond.back() = QChar(beyond.back().unicode() + 1);
    return atLeast(column, lowest) && compared(column, "<", beyond);
}

bool matchesLike(const QString& fetched, const QString& wanted)
{
    const std::vector<QString> text = charactersOf(fetched);
    const std::vector<QString> pattern = charactersOf(wanted);
    const auto isAny = [&pattern](std::size_t at) { return pattern[at] == u"%"; };
    std::size_t inText = 0;
    std::size_t inPattern = 0;
    // After a mismatch the latest "%" takes one character more; earlier ones need never move.
    std::optional<std::size_t> afterPercent;
    std::size_t percentCovers = 0;
    while (inText < text.size()) {
        if (inPattern < pattern.size() && isAny(inPattern)) {
            afterPercent = ++inPattern;
            percentCovers = inText;
        } else if (inPattern < pattern.size() && (pattern[inPattern] == u"_" || pattern[inPattern] == text[inText])) {
            ++inPattern;
            ++inText;
        } else if (afterPercent) {
            inPattern = *afterPercent;
            inText = ++percentCovers;
        } else {
            return false;
        }
    }
    while (inPattern < pattern.size() && isAny(inPattern))
        ++inPattern;
    return inPattern == pattern.size();
}

} // namespace telvoran
