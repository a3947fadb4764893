#include "platform/values/text.h"

#include <QCollator>

#include <algorithm>

namespace telvoran {

QString fit(const QString& text, qsizetype width)
{
    return text.leftJustified(width, u' ', true);
}

QString padLeft(const QString& text, qsizetype width, QChar fill)
{
    return text.rightJustified(width, fill);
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
    return fit(text, prefix.size()) == prefix;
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
