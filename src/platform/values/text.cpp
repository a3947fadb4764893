#include "platform/values/text.h"

#include <QCollator>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace telvoran {

QString padLeft(const QString& text, qsizetype width, QChar fill)
{
    return text.rightJustified(width, fill);
}

QString composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

QString decomposed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_D);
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

namespace {

constexpr bool isHalf(char16_t code)
{
    return (code & 0xf800) == 0xd800;
}

constexpr bool isFirstHalf(char16_t code)
{
    return (code & 0xfc00) == 0xd800;
}

constexpr bool isSecondHalf(char16_t code)
{
    return (code & 0xfc00) == 0xdc00;
}

/// Where the first half of a character beyond the basic plane lies, or `size` when none does. A signed envelope
/// passes through here on its way into a column, so four codes are looked at together: a code is a half when its
/// top five bits are 11011.
qsizetype firstHalfIn(const char16_t* codes, qsizetype size)
{
    constexpr std::uint64_t topBits = 0xf800'f800'f800'f800;
    constexpr std::uint64_t halves = 0xd800'd800'd800'd800;
    constexpr std::uint64_t lowest = 0x0001'0001'0001'0001;
    constexpr std::uint64_t highest = 0x8000'8000'8000'8000;
    qsizetype at = 0;
    for (; at + 4 <= size; at += 4) {
        std::uint64_t four = 0;
        std::memcpy(&four, codes + at, sizeof four);
        // A lane that is zero here is a half; the classic test for a zero lane, on lanes whose low bits are clear.
        const std::uint64_t differs = (four & topBits) ^ halves;
        if (((differs - lowest) & ~differs & highest) != 0)
            break;
    }
    for (; at < size; ++at)
        if (isHalf(codes[at]))
            return at;
    return size;
}

} // namespace

qsizetype codePointCount(QStringView text)
{
    const char16_t* codes = text.utf16();
    qsizetype pairs = 0;
    for (qsizetype at = firstHalfIn(codes, text.size()) + 1; at < text.size(); ++at)
        pairs += isSecondHalf(codes[at]) && isFirstHalf(codes[at - 1]) ? 1 : 0;
    return text.size() - pairs;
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
    const char16_t* codes = QStringView(text).utf16();
    const qsizetype size = text.size();
    for (qsizetype at = firstHalfIn(codes, size); at < size; ++at) {
        if (isFirstHalf(codes[at]) && at + 1 < size && isSecondHalf(codes[at + 1])) {
            ++at;
        } else if (isHalf(codes[at])) {
            text[at] = u'?';
            codes = QStringView(text).utf16();
        }
    }
    return text;
}

QString fit(const QString& text, qsizetype width)
{
    const QString cut = leftCodePoints(composed(withoutHalves(text)), width);
    return cut + blanks(std::max<qsizetype>(width - codePointCount(cut), 0));
}

// A blank joins a sign that goes before a letter (the Arabic number sign) when it follows it, and an accent or a
// joiner when it comes before it: the blanks are counted with the text, and one more keeps the width.

QString fitCharacters(const QString& text, qsizetype width)
{
    QString fitted = leftCharacters(text, width);
    for (qsizetype count = characterCount(fitted); count < width; count = characterCount(fitted))
        fitted += blanks(width - count);
    return fitted;
}

QString padLeftCharacters(const QString& text, qsizetype width)
{
    QString padded = text;
    for (qsizetype count = characterCount(padded); count < width; count = characterCount(padded))
        padded.prepend(blanks(width - count));
    return padded;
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
