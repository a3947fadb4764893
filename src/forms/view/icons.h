#pragma once

#include "forms/form_heading.h"

#include <QIcon>

namespace telvoran {

/// The picture, drawn here so that it is sharp at any scale; a null icon for `Icon::None`.
QIcon iconOf(Icon icon);

} // namespace telvoran
