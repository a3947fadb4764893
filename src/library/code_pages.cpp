#include "library/code_pages.h"

namespace telvoran {

namespace {

constexpr int firstHighCode = 0x80;

/// From code 0x80 on. Beyond these, it is Latin-1.
constexpr QStringView windows1252 = u"€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008dŽ\u008f\u0090‘’“”•–—˜™š›œ\u009džŸ";

constexpr QStringView dos850 = u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒ"
                               u"áíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐"
                               u"└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ðÐÊËÈıÍÎÏ┘┌█▄¦Ì▀"
                               u"ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00ad±‗¾¶§÷¸°¨·¹³²■\u00a0";

QByteArray encode(const QString& text, QStringView highCodes)
{
    QByteArray bytes;
    for (const QChar character : text) {
        const int code = character.unicode();
        if (code < firstHighCode || (code >= firstHighCode + highCodes.size() && code <= 0xFF))
            bytes += static_cast<char>(code);
        else if (const qsizetype place = highCodes.indexOf(character); place >= 0)
            bytes += static_cast<char>(firstHighCode + place);
        else
            bytes += '?';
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

} // namespace telvoran
