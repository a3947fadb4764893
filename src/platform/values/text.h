#pragma once

#include "platform/values/decimal.h"

#include <QString>

// Fixed-width text. Widths count characters, and "blank" means the space alone: line ends, 0x85 and
// 0xA0 are content, since logs and scrambled passwords hold them.

namespace telvoran {

inline QString blanks(qsizetype count)
{
    return {count, u' '};
}

/// Exactly `width` characters: cut, or padded on the right.
QString fit(const QString& text, qsizetype width);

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
