#include "forms/panel/conditions.h"

#include "platform/values/text.h"

#include <QRegularExpression>

namespace telvoran {

Condition operator&&(Condition first, const Condition& second)
{
    if (!first.text.isEmpty() && !second.text.isEmpty())
        first.text += " AND ";
    first.text += second.text;
    first.parameters.insert(first.parameters.end(), second.parameters.begin(), second.parameters.end());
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
    const Value held = text ? Value(composed(*text)) : typed;
    const Condition from = atLeast(column, held);
    const auto apart = textApart(column, held);
    return apart ? eitherOf(from, atLeast(column, *apart)) : from;
}

Condition equalUnlessZero(const ColumnInfo& column, const Value& value)
{
    return isEmpty(value) ? Condition() : equalTo(column, value);
}

Condition startingWith(const ColumnInfo& column, const Value& typed)
{
    const QString start = trimRight(toText(typed));
    // A pattern of wildcards alone holds every text, and a server that plans a statement once for all its
    // values would take it for one that holds few.
    if (start.isEmpty())
        return {qualified(column) + " IS NOT NULL"};
    // Within the code points that the column holds, cut between whole characters.
    const auto pattern = [&column](const QString& text) {
        const QString whole = leftCodePoints(text, column.width);
        return compared(column, "LIKE", whole + QString(column.width - codePointCount(whole), u'%'));
    };
    const Condition starting = pattern(composed(start));
    if (!textApart(column, composed(start)))
        return starting;
    return eitherOf(starting, pattern(decomposed(start)));
}

Condition rangeOfPrefix(const ColumnInfo& column, const Value& typed)
{
    // Every collation agrees on the order of the digits, and on that of the plain capitals.
    static const QRegularExpression plainStart("^[0-9A-Z]*");
    static const QRegularExpression withoutSuccessor("[9Z]*$");

    const QString lowest = plainStart.match(toText(typed)).captured();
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
    // Both composed, since an earlier version may have stored the text with its accents apart.
    const QString text = composed(fetched);
    const QString pattern = composed(wanted);
    qsizetype inText = 0;
    qsizetype inPattern = 0;
    // After a mismatch the latest "%" takes one character more; earlier ones need never move.
    qsizetype afterPercent = -1;
    qsizetype percentCovers = 0;
    while (inText < text.size()) {
        const QChar wanted = inPattern < pattern.size() ? pattern[inPattern] : QChar();
        if (wanted == u'%') {
            afterPercent = ++inPattern;
            percentCovers = inText;
        } else if (inPattern < pattern.size() && (wanted == u'_' || wanted == text[inText])) {
            ++inPattern;
            ++inText;
        } else if (afterPercent >= 0) {
            inPattern = afterPercent;
            inText = ++percentCovers;
        } else {
            return false;
        }
    }
    return pattern.sliced(inPattern).count(u'%') == pattern.size() - inPattern;
}

} // namespace telvoran
