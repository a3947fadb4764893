#pragma once

#include "platform/operator.h"
#include "platform/values/value.h"

#include <QByteArrayView>
#include <QStringList>

#include <algorithm>

namespace telvoran {

/// Rounded to 4 places.
Decimal xround(const Decimal& number);

/// Cut toward zero at 2 places.
Decimal xtrunc(const Decimal& number);

/// The short text of a number as it fits the width: no blanks, and no zeros that end its decimals.
QString strx(const Decimal& number, int width, int decimals = 0);

/// The trimmed text, shortened to the length; with "..." when the length is above 5.
QString truncx(const QString& text, int length);

/// A number in a picture such as "999,999.99": "9" is a digit, "," the thousands separator, "." the
/// point, and anything else stands for itself. One that does not fit gives asterisks.
QString formatPicture(const Decimal& number, const QString& picture);

/// The same, with "," and "." exchanged: 1.234,50.
QString xtransform(const Decimal& number, const QString& picture);

/// A value's text, padded on the left; never cut.
QString xPadL(const Value& value, int width, QChar fill = u' ');

/// The smaller of two values.
template <typename T>
T xmin(const T& a, const T& b)
{
    return std::min(a, b);
}

/// The text in lines of at most that width, broken at blanks where there are any.
QStringList applyWordWrap(const QString& text, int width);

/// The lines of a text, whichever way they end; none for the empty text.
QStringList linesOf(QString text);

/// Whether a text can stand as a name: letters, digits and "_", and no digit first.
bool isName(const QString& text);

/// The number in a buffer's first two bytes, least significant first.
quint16 buf2word(QByteArrayView buffer);

/// The signed number in a buffer's first four bytes, least significant first.
qint32 buf2dword(QByteArrayView buffer);

/// The EAN-13 check digit of a text of digits.
int xEAN13B(const QString& digits);

/// Whether a text is a company's tax id: 12 digits, the last of which is a modulus-11 check over the others.
bool isTaxId(QStringView text);

/// The full name of an existing ".rtf" file; nothing for any other name.
std::optional<QString> ChkParms(const QString& fileName);

/// A confirmation with Yes and No.
Answer askYN(Operator& op, const QString& message);

/// A confirmation with Yes, No and Cancel.
Answer askYNC(Operator& op, const QString& message);

/// Puts a text into the status message.
void msgnw(Operator& op, const QString& text);

} // namespace telvoran
