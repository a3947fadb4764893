#pragma once

#include <QString>

namespace telvoran::sandbox {

/// An element around content that is XML already.
inline QString element(const char* name, const QString& content, const char* attributes = "")
{
    return QStringLiteral("<%1%2%3>%4</%1>")
        .arg(QLatin1StringView(name), QLatin1StringView(*attributes ? " " : ""), QLatin1StringView(attributes),
             content);
}

inline QString element(const char* name, qint64 number)
{
    return element(name, QString::number(number));
}

/// Text as character data, with its quotes left alone as the real services leave them.
inline QString characterData(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1StringView("&quot;"), QLatin1StringView("\""));
}

} // namespace telvoran::sandbox
