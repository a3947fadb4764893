#pragma once

#include "library/arrays.h"
#include "platform/os/host.h"

namespace telvoran {

/// The program's name, in lower case. It is that of both builds.
QString getprogramname();

/// The product's version.
QString xGetVersion();

/// When the running program's file was last changed, as dd/mm/yy hh:mm:ss; empty when it is not found.
QString xGetExeDate(const Host& host);

/// One row with the name, size, date, time and attributes of the running program's file.
Array xdir(const Host& host);

} // namespace telvoran
