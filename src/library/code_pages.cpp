#include "library/code_pages.h"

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

QByteArray encode(const QString& text, QStringView highCodes)
{
    QByteArray bytes;
    for (const QChar character : composed(text)) {
        auto byte = byteOf(character, highCodes);
        if (!byte) {
            // Code page 437 has "á" but not "Á": a name in capitals keeps its letters.
            const QString decomposed = QString(character).normalized(QString::NormalizationForm_D);
            if (!decomposed.isEmpty() && decomposed.front() != character)
                byte = byteOf(decomposed.front(), highCodes);
        }
        // An accent that no letter of the code page takes leaves its letter bare.
        if (!byte && character.category() == QChar::Mark_NonSpacing && !bytes.isEmpty())
            continue;
        bytes += byte.value_or('?');
    }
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

QString composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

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
