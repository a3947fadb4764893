#pragma once

#include "platform/os/settings.h"

namespace telvoran {

inline constexpr NumberSetting scramblerOffsetSetting{"ScramblerOffset", 128, 1, 255};
inline constexpr NumberSetting scramblerThresholdSetting{"ScramblerThreshold", 127, 1, 255};

/// The ERP's scrambling of the passwords that it keeps in the database. It is its own inverse, and
/// it is no encryption: it only keeps a password from being read at a glance.
QString xencripta(const Settings& settings, const QString& text);

/// The same, of the text cut or padded to 10 characters.
QString encripta(const Settings& settings, const QString& text);

} // namespace telvoran
