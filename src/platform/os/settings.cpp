/*
 * Reads the installation's settings into a map keyed by lower-cased name, and answers typed
 * look-ups in it. Loading decodes the bytes and passes each setting line to `set`; the look-ups
 * all come down to the `text` that takes a fallback. An empty value counts as missing there, so
 * `has`, the defaults and the errors agree.
 */
#include "platform/os/settings.h"

#include "platform/os/files.h"

#include <QStringDecoder>
#include <QStringList>

namespace telvoran {

namespace {

/// UTF-8, with or without its mark; failing that, what an older Windows editor saves.
QString decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens only as the result becomes a QString, so the type must stay spelled out:
    // with `auto`, `hasError` would be asked too early.
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

bool isCommentOrHeading(const QString& line)
{
    return line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';') || line.startsWith(u'[');
}

} // namespace

Settings Settings::load(const QString& path)
{
    const auto bytes = readFile(path);
    if (!bytes)
        throw SettingError("No se pudo leer el archivo de configuración " + path + ".");

    Settings settings;
    int lineNumber = 0;
    for (const QString& rawLine : decode(*bytes).split(u'\n')) {
        ++lineNumber;
        const QString line = rawLine.trimmed();
        if (isCommentOrHeading(line))
            continue;
        // Only the first sign divides, so "Clave = a=b" holds "a=b"; a sign at 0 leaves no name
        // and is refused.
        const qsizetype sign = line.indexOf(u'=');
        if (sign < 1) {
            // The line itself is not shown: it may hold a password.
            throw SettingError("La línea " + QString::number(lineNumber) + " de " + path
                               + " no tiene la forma Nombre = valor.");
        }
        settings.set(line.left(sign).trimmed(), line.mid(sign + 1).trimmed());
    }
    return settings;
}

void Settings::set(const QString& name, const QString& value)
{
    // A name given twice, in whatever case, keeps its last value.
    m_values[name.toLower()] = value;
}

bool Settings::has(const QString& name) const
{
    return !text(name, {}).isEmpty();
}

QString Settings::text(const QString& name) const
{
    if (!has(name))
        throw SettingError("Falta el parámetro " + name + " en " + fileName + ".");
    return text(name, {});
}

QString Settings::text(const QString& name, const QString& fallback) const
{
    const auto found = m_values.find(name.toLower());
    return found == m_values.end() || found->second.isEmpty() ? fallback : found->second;
}

int Settings::integer(const QString& name, int fallback, int least, int most) const
{
    if (!has(name))
        return fallback;
    bool isNumber = false;
    const int value = text(name).toInt(&isNumber);
    // Text that is no number, or overflows an int, gives 0, which the range may allow, hence
    // `isNumber`.
    if (!isNumber || value < least || value > most)
        throw malformed(name, QStringLiteral("un número entero entre %1 y %2").arg(least).arg(most));
    return value;
}

SettingError Settings::malformed(const QString& name, const QString& expected)
{
    return SettingError("El parámetro " + name + " de " + fileName + " debe ser " + expected + ".");
}

} // namespace telvoran
