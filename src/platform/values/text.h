#pragma once

#include "platform/values/decimal.h"

#include <QString>

#include <algorithm>
#include <vector>

// Fixed-width text. Widths count characters, and "blank" means the space alone: line ends, 0x85 and
// 0xA0 are content, since logs and scrambled passwords hold them.

namespace telvoran {

inline QString blanks(qsizetype count)
{
    return {count, u' '};
}

// What a reader takes for one character may be several codes of a QString: a letter with an accent
// written apart after it, a character beyond the basic plane (an emoji), a flag, a line end of CR and
// LF. The functions below count and cut such characters whole, by Unicode's extended grapheme
// clusters; a file, a sheet or a printed page gives each one place.

/// Each accent written apart joined to its letter, wherever a character holds the two.
QString composed(const QString& text);

/// Each accent apart from its letter, as text pasted from some systems comes and as earlier versions of the
/// program stored it: the form in which a stored text may still be found beside the composed one.
QString decomposed(const QString& text);

/// Where each character of a text ends, in codes, by Unicode's own rules.
std::vector<qsizetype> characterEnds(QStringView text);

/// The code point that a reader takes a character for, where a place holds one: its first, or the one after
/// the signs that go before a letter or a number, such as the Arabic number sign.
char32_t letterOf(QStringView character);

/// Calls `each` with every character of a text, in order, as the codes that make it.
template <typename EachCharacter>
void forEachCharacter(QStringView text, EachCharacter each)
{
    // From the blank up to the combining accents, each code is a character by itself.
    const bool isPlain = std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u' ' && c < u'\u0300'; });
    if (isPlain) {
        for (qsizetype at = 0; at < text.size(); ++at)
            each(text.sliced(at, 1));
        return;
    }
    qsizetype start = 0;
    for (const qsizetype end : characterEnds(text)) {
        each(text.sliced(start, end - start));
        start = end;
    }
}

/// Exactly what a text column of `width` holds: the composed text, cut to whole characters of at most
/// `width` code points, and padded with blanks to `width` code points. A database counts a column's
/// width in code points, where a flag takes two.
QString fit(const QString& text, qsizetype width);

/// Each half of a character that stands alone, which no file or database can hold, as a "?".
QString withoutHalves(QString text);

/// The code points of a text, as a database counts them: a character beyond the basic plane is one.
qsizetype codePointCount(QStringView text);

/// The longest start of whole characters that holds at most `count` code points.
QString leftCodePoints(const QString& text, qsizetype count);

/// The longest end of whole characters that holds at most `count` code points.
QString rightCodePoints(const QString& text, qsizetype count);

qsizetype characterCount(QStringView text);

/// The first `count` characters.
QString leftCharacters(const QString& text, qsizetype count);

/// The longest start of whole characters that holds at most `count` codes, for a limit that counts them.
QString leftCodes(const QString& text, qsizetype count);

/// Exactly `width` characters: cut, or padded on the right with blanks.
QString fitCharacters(const QString& text, qsizetype width);

/// At least `width` characters, padded on the left with blanks; never cut.
QString padLeftCharacters(const QString& text, qsizetype width);

/// At least `width` characters, padded on the left; never cut.
QString padLeft(const QString& text, qsizetype width, QChar fill = u' ');

QString trimBlanks(const QString& text);
QString trimLeft(const QString& text);
QString trimRight(const QString& text);

/// Empty, or blanks only.
bool isBlank(QStringView text);

/// "0" to "9" alone, where `QChar::isDigit` takes the digits of every script.
constexpr bool isDigit(QChar character)
{
    return character >= u'0' && character <= u'9';
}

/// Whole comparison: equal but for trailing blanks.
bool sameText(const QString& a, const QString& b);

/// How a Spanish reader orders two texts, whatever their case and accents, with "ñ" after "n": below 0, 0 or
/// above 0. Texts that differ only in what that order passes over, or in trailing blanks, give 0.
int spanishOrder(const QString& a, const QString& b);

/// Prefix comparison: only the length of `prefix` counts, and `text` is taken as padded to it.
bool beginsWith(const QString& text, const QString& prefix);

/// The number that a text begins with, after any blanks: " -12.5kg" gives -12.5, "kg" gives 0.
Decimal leadingNumber(QStringView text);

/// A number, rounded and right-aligned in `width` characters. Decimals that do not fit are given
/// up one by one; a whole part that does not fit gives asterisks.
QString formatNumber(const Decimal& value, int width, int decimals = 0);

} // namespace telvoran
