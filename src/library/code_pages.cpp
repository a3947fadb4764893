#include "library/code_pages.h"

#include "platform/values/text.h"

#include <optional>

namespace telvoran {

namespace {

constexpr int firstHighCode = 0x80;

/// From code 0x80 on. Beyond these, it is Latin-1.
constexpr QStringView windows1252 = u"€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008dŽ\u008f\u0090‘’“”•–—˜™š›œ\u009džŸ";

constexpr QStringView dos850 = u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒ"
                               u"áíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐"
                               u"└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ðÐÊËÈıÍÎÏ┘┌█▄¦Ì▀"
                               u"ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00ad±‗¾¶§÷¸°¨·¹³²■\u00a0";

constexpr QStringView dos437 = u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
                               u"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
                               u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
                               u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

std::optional<char> byteOf(QChar character, QStringView highCodes)
{
    const int code = character.unicode();
    if (code < firstHighCode || (code >= firstHighCode + highCodes.size() && code <= 0xFF))
        return static_cast<char>(code);
    if (const qsizetype place = highCodes.indexOf(character); place >= 0)
        return static_cast<char>(firstHighCode + place);
    return std::nullopt;
}

/// The byte of a character's first code, or of its letter without the accents.
char baseByte(char32_t code, QStringView highCodes)
{
    if (QChar::requiresSurrogates(code))
        return '?';
    auto byte = byteOf(QChar(code), highCodes);
    if (!byte) {
        // Code page 437 has "á" but not "Á": a name in capitals keeps its letters.
        const QString decomposed = QString(QChar(code)).normalized(QString::NormalizationForm_D);
        if (!decomposed.isEmpty() && decomposed.front() != QChar(code))
            byte = byteOf(decomposed.front(), highCodes);
    }
    return byte.value_or('?');
}

QByteArray encode(const QString& text, QStringView highCodes)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    forEachCharacter(composed(text), [&](QStringView character) {
        if (character.size() == 1) {
            bytes += baseByte(character.front().unicode(), highCodes);
            return;
        }
        // A line end of CR and LF keeps both. Any other character is one byte, that of its letter: an accent
        // that no letter of the set takes leaves it bare, as do the signs before a number and an emoji joined
        // to it; an accent over no letter but a blank is a "?".
        if (character == u"\r\n") {
            bytes += "\r\n";
            return;
        }
        const char32_t letter = letterOf(character);
        bytes += letter == U' ' || letter == U'\u00a0' ? '?' : baseByte(letter, highCodes);
    });
    return bytes;
}

QString decode(const QByteArray& bytes, QStringView highCodes)
{
    QString text = QString::fromLatin1(bytes);
    for (QChar& character : text) {
        if (const int place = character.unicode() - firstHighCode; place >= 0 && place < highCodes.size())
            character = highCodes[place];
    }
    return text;
}

} // namespace

QByteArray toWindows1252(const QString& text)
{
    return encode(text, windows1252);
}

QString fromWindows1252(const QByteArray& bytes)
{
    return decode(bytes, windows1252);
}

QByteArray toDos850(const QString& text)
{
    return encode(text, dos850);
}

QString fromDos850(const QByteArray& bytes)
{
    return decode(bytes, dos850);
}

QByteArray toDos437(const QString& text)
{
    return encode(text, dos437);
}

QString fromDos437(const QByteArray& bytes)
{
    return decode(bytes, dos437);
}

} // namespace telvoran
