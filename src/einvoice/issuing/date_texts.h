#pragma once

#include "platform/values/date.h"

// Dates as the tax authority's messages carry them.

namespace telvoran {

/// yyyy-mm-dd. The empty date gives "   0-00-00".
inline QString pdgidate(Date date)
{
    return date.isEmpty() ? QStringLiteral("   0-00-00") : date.toIso();
}

/// The date of an ISO time stamp; empty when it holds none.
inline Date pgetisodate(const QString& stamp)
{
    return Date::fromIso(stamp);
}

/// The local date and time written in an ISO time stamp, whatever its zone; empty when it holds none.
inline DateTime pgetisotime(const QString& stamp)
{
    return DateTime::fromIso(stamp);
}

} // namespace telvoran
