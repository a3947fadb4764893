#include "library/scrambler.h"

#include "platform/values/text.h"

namespace telvoran {

QString xencripta(const Settings& settings, const QString& text)
{
    const int offset = settings.number(scramblerOffsetSetting);
    const int threshold = settings.number(scramblerThresholdSetting);

    QString scrambled;
    for (const QChar character : text) {
        const int code = character.unicode();
        scrambled += QChar(static_cast<char16_t>(code > threshold ? code - offset : code + offset));
    }
    return scrambled;
}

QString encripta(const Settings& settings, const QString& text)
{
    return xencripta(settings, fit(text, 10));
}

} // namespace telvoran
