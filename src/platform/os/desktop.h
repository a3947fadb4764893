#pragma once

#include "platform/os/host.h"

namespace telvoran {

/// Hands an absolute path or a URL to the program that the desktop associates with it.
bool openOnDesktop(Host& host, const QString& target);

/// The office suite's program; empty when none is installed.
QString officeProgram();

} // namespace telvoran
