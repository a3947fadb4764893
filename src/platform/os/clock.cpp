#include "platform/os/clock.h"

#include <QDateTime>
#include <QTimeZone>

namespace telvoran {

DateTime SystemClock::now() const
{
    const QDateTime local = QDateTime::currentDateTime();
    return {Date(local.date()), std::chrono::milliseconds(local.time().msecsSinceStartOfDay())};
}

std::chrono::minutes SystemClock::utcOffset() const
{
    const QDateTime local = QDateTime::currentDateTime();
    const int daylightSaving = local.isDaylightTime() ? QTimeZone::systemTimeZone().daylightTimeOffset(local) : 0;
    return std::chrono::minutes((local.offsetFromUtc() - daylightSaving) / 60);
}

} // namespace telvoran
