/*
 * Holds small independent helpers for numbers, texts, byte buffers, check digits and questions to
 * the operator. They share no state and may be called in any order. The picture functions work in
 * layers: `xtransform` exchanges the separators in the result of `formatPicture`, which leaves the
 * digits before the point to `fillWholePart`.
 */
#include "library/basics.h"

#include "platform/os/files.h"
#include "platform/values/text.h"

#include <QDir>

namespace telvoran {

namespace {

constexpr const char* confirmationTitle = "Confirmación de usuario";

quint32 littleEndian(QByteArrayView buffer, qsizetype length)
{
    quint32 number = 0;
    // Starts at the highest byte, so the first ends up lowest: 0x34, 0x12 gives 0x1234. Bytes that
    // a short buffer lacks count as 0.
    for (qsizetype at = std::min(length, buffer.size()); at-- > 0;)
        number = number << 8U | static_cast<quint8>(buffer[at]);
    return number;
}

/// Fills the whole part of a picture from the right; nothing when the sign and digits do not fit.
std::optional<QString> fillWholePart(QString picture, QString digits)
{
    for (qsizetype at = picture.size(); at-- > 0;) {
        // A comma stays only while a digit remains to its left. Otherwise its place takes the sign
        // or a blank: in "999,999", 1234 gives "  1,234" and -123 gives "   -123".
        const bool separatesDigits = picture[at] == u',' && !digits.isEmpty() && digits.back().isDigit();
        if (separatesDigits || (picture[at] != u'9' && picture[at] != u','))
            continue;
        picture[at] = digits.isEmpty() ? u' ' : digits.back();
        digits.chop(1);
    }
    return digits.isEmpty() ? std::optional(picture) : std::nullopt;
}

} // namespace

Decimal xround(const Decimal& number)
{
    return number.rounded(4);
}

Decimal xtrunc(const Decimal& number)
{
    return number.truncated(2);
}

QString strx(const Decimal& number, int width, int decimals)
{
    const QString text = trimBlanks(formatNumber(number, width, decimals));
    // Parsing the text and writing it again drops the zeros that end the decimals, so "12.50"
    // becomes "12.5". A text that is no number is returned as it is.
    const auto shown = Decimal::parse(text);
    return shown ? shown->toString() : text;
}

QString truncx(const QString& text, int length)
{
    const QString trimmed = trimBlanks(text);
    // The dots count toward the length: "abcdefgh" at 6 gives "abc...".
    if (trimmed.size() > length && length > 5)
        return trimmed.left(length - 3) + "...";
    // A negative length must become 0, because `left` returns the whole text for a negative one.
    return trimmed.left(std::max(length, 0));
}

QString formatPicture(const Decimal& number, const QString& picture)
{
    const qsizetype point = picture.contains(u'.') ? picture.indexOf(u'.') : picture.size();
    QString fraction = picture.mid(point);
    // The picture's "9"s after the point set the decimals, so the loop below finds a digit for
    // each of them.
    const QString text = number.toString(static_cast<int>(fraction.count(u'9')));

    const auto whole = fillWholePart(picture.left(point), text.section(u'.', 0, 0));
    if (!whole)
        return {picture.size(), u'*'};
    // Without a point this is -1, but then the fraction holds no "9" and the index is not used.
    qsizetype next = text.indexOf(u'.');
    for (QChar& place : fraction) {
        if (place == u'9')
            place = text[++next];
    }
    return *whole + fraction;
}

QString xtransform(const Decimal& number, const QString& picture)
{
    // "|" holds the commas' places while the points change, as a direct exchange would merge the
    // two. The picture must therefore contain no "|" of its own.
    return formatPicture(number, picture).replace(u',', u'|').replace(u'.', u',').replace(u'|', u'.');
}

QString xPadL(const Value& value, int width, QChar fill)
{
    return padLeft(toText(value), width, fill);
}

QStringList applyWordWrap(const QString& text, int width)
{
    QStringList lines;
    // A width of 0 or less gives no lines; without that test the rest would never get shorter.
    for (QString rest = trimBlanks(text); width > 0 && !rest.isEmpty();) {
        const bool cutsAWord = rest.size() > width && rest[width] != u' ';
        // Looks back for a blank only when the cut would split a word: "uno dos tres" at 5 gives
        // "uno", "dos", "tres". A word longer than the width is cut at the width.
        const qsizetype lastBlank = cutsAWord ? rest.lastIndexOf(u' ', width - 1) : -1;
        const qsizetype end = lastBlank >= 0 ? lastBlank : width;
        lines << rest.left(end);
        rest = trimBlanks(rest.mid(end));
    }
    return lines;
}

QStringList linesOf(QString text)
{
    // CR LF must be replaced before the lone CR, or each such line end would count twice. `split`
    // gives at least one element, so `back` is valid.
    QStringList lines = text.replace("\r\n", "\n").replace(u'\r', u'\n').split(u'\n');
    // Only the piece after the last line end is dropped; blank lines before it stay.
    if (lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

bool isName(const QString& text)
{
    // The limit of 128 keeps out accented letters, which `isLetterOrNumber` accepts.
    const auto fits = [](QChar c) { return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_'); };
    return !text.isEmpty() && !text.front().isDigit() && std::ranges::all_of(text, fits);
}

quint16 buf2word(QByteArrayView buffer)
{
    return static_cast<quint16>(littleEndian(buffer, 2));
}

qint32 buf2dword(QByteArrayView buffer)
{
    return static_cast<qint32>(littleEndian(buffer, 4));
}

int xEAN13B(const QString& digits)
{
    int sum = 0;
    int weight = 3;
    // Weights alternate 3, 1, 3 from the right, so the text must come without its check digit. For
    // "12" the sum is 2*3 + 1*1 = 7 and the result 3. Other characters add nothing but still use
    // up a weight.
    for (auto digit = digits.crbegin(); digit != digits.crend(); ++digit, weight = 4 - weight) {
        if (*digit >= u'0' && *digit <= u'9')
            sum += weight * digit->digitValue();
    }
    // The outer remainder turns 10 into 0 when the sum is a multiple of 10.
    return (10 - sum % 10) % 10;
}

bool isTaxId(QStringView text)
{
    constexpr int weights[] = {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    constexpr int length = std::size(weights) + 1;
    if (text.size() != length || !std::ranges::all_of(text, [](QChar each) { return each >= u'0' && each <= u'9'; }))
        return false;
    int sum = 0;
    for (int i = 0; i < length - 1; ++i)
        sum += text[i].digitValue() * weights[i];
    // A remainder of 0 gives the check digit 0. A remainder of 1 gives 10, which no single digit
    // can show, so such a number is refused whatever its last digit.
    const int check = (11 - sum % 11) % 11;
    return check != 10 && check == text[length - 1].digitValue();
}

std::optional<QString> ChkParms(const QString& fileName)
{
    // The ending is compared with case, so ".RTF" is refused.
    if (!fileName.endsWith(u".rtf") || !fileExists(fileName))
        return std::nullopt;
    return QDir::current().absoluteFilePath(realPath(fileName));
}

Answer askYN(Operator& op, const QString& message)
{
    return op.ask({.text = message, .title = confirmationTitle});
}

Answer askYNC(Operator& op, const QString& message)
{
    // Unlike with `askYN`, callers must be ready for a third answer.
    return op.ask({.text = message, .title = confirmationTitle, .offersCancel = true});
}

void msgnw(Operator& op, const QString& text)
{
    op.status(text);
}

} // namespace telvoran
