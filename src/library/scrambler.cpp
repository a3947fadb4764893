#include "library/scrambler.h"

#include "platform/values/text.h"

namespace telvoran {

QString xencripta(const Settings& settings, const QString& text)
{
    const int offset = settings.number(scramblerOffsetSetting);
    const int threshold = settings.number(scramblerThresholdSetting);

    // Code point by code point, so that a character beyond the basic plane stays one, and never
    // comes out as half of one.
    QList<uint> codes = text.toUcs4();
    for (uint& code : codes)
        code = code > static_cast<uint>(threshold) ? code - offset : code + offset;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), codes.size());
}

QString encripta(const Settings& settings, const QString& text)
{
    return xencripta(settings, fitCharacters(composed(text), 10));
}

} // namespace telvoran
