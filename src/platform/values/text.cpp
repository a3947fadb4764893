#include "platform/values/text.h"

#include <QCollator>

#include <algorithm>

namespace telvoran {

QString padLeft(const QString& text, qsizetype width, QChar fill)
{
    return text.rightJustified(width, fill);
}

QString composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    forEachCharacter(text, [&count](QStringView) { ++count; });
    return count;
}

namespace {

/// The codes of the longest start of whole characters that `fits`, which is told each character's
/// place in turn and its codes.
template <typename Fits>
qsizetype wholeStart(QStringView text, Fits fits)
{
    qsizetype end = 0;
    qsizetype place = 0;
    bool isFull = false;
    forEachCharacter(text, [&](QStringView character) {
        isFull = isFull || !fits(place++, character);
        end += isFull ? 0 : character.size();
    });
    return end;
}

} // namespace

QString leftCharacters(const QString& text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    return text.left(wholeStart(text, [count](qsizetype place, QStringView) { return place < count; }));
}

QString leftCodes(const QString& text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    qsizetype codes = 0;
    return text.left(wholeStart(text, [&](qsizetype, QStringView character) {
        codes += character.size();
        return codes <= count;
    }));
}

qsizetype codePointCount(QStringView text)
{
    qsizetype count = text.size();
    for (qsizetype at = 1; at < text.size(); ++at)
        count -= text[at].isLowSurrogate() && text[at - 1].isHighSurrogate() ? 1 : 0;
    return count;
}

QString leftCodePoints(const QString& text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    qsizetype points = 0;
    return text.left(wholeStart(text, [&](qsizetype, QStringView character) {
        points += codePointCount(character);
        return points <= count;
    }));
}

QString rightCodePoints(const QString& text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    const std::vector<qsizetype> ends = characterEnds(text);
    qsizetype start = text.size();
    qsizetype points = 0;
    for (std::size_t place = ends.size(); place-- > 0;) {
        const qsizetype before = place == 0 ? 0 : ends[place - 1];
        points += codePointCount(QStringView(text).sliced(before, ends[place] - before));
        if (points > count)
            break;
        start = before;
    }
    return text.sliced(start);
}

QString withoutHalves(QString text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const bool isPair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        if (isPair)
            ++at;
        else if (text[at].isSurrogate())
            text[at] = u'?';
    }
    return text;
}

QString fit(const QString& text, qsizetype width)
{
    const QString cut = leftCodePoints(composed(withoutHalves(text)), width);
    return cut + blanks(std::max<qsizetype>(width - codePointCount(cut), 0));
}

QString fitCharacters(const QString& text, qsizetype width)
{
    const QString cut = leftCharacters(text, width);
    return cut + blanks(std::max<qsizetype>(width - characterCount(cut), 0));
}

QString padLeftCharacters(const QString& text, qsizetype width)
{
    return blanks(std::max<qsizetype>(width - characterCount(text), 0)) + text;
}

int spanishOrder(const QString& a, const QString& b)
{
    // A collator is not to be shared between threads.
    thread_local const QCollator spanish{QLocale(QLocale::Spanish, QLocale::Uruguay)};
    return spanish.compare(trimRight(a), trimRight(b));
}

QString trimBlanks(const QString& text)
{
    return trimLeft(trimRight(text));
}

QString trimLeft(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == u' ')
        ++start;
    return text.mid(start);
}

QString trimRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

bool isBlank(QStringView text)
{
    return std::ranges::all_of(text, [](QChar c) { return c == u' '; });
}

bool sameText(const QString& a, const QString& b)
{
    return trimRight(a) == trimRight(b);
}

bool beginsWith(const QString& text, const QString& prefix)
{
    return text.leftJustified(prefix.size(), u' ', true) == prefix;
}

Decimal leadingNumber(QStringView text)
{
    qsizetype end = 0;
    const auto skipOne = [&](QStringView anyOf) {
        const bool found = end < text.size() && std::ranges::find(anyOf, text[end]) != anyOf.end();
        end += found ? 1 : 0;
        return found;
    };
    const auto skipAll = [&](QStringView anyOf) {
        while (skipOne(anyOf)) {}
    };

    skipAll(u" ");
    skipOne(u"+-");
    skipAll(u"0123456789");
    if (skipOne(u"."))
        skipAll(u"0123456789");
    return Decimal::parse(text.first(end)).value_or(0);
}

QString formatNumber(const Decimal& value, int width, int decimals)
{
    for (int shown = std::max(decimals, 0); shown >= 0; --shown) {
        const QString text = value.toString(shown);
        if (text.size() <= width)
            return padLeft(text, width);
    }
    return {width, u'*'};
}

} // namespace telvoran
