#include "platform/os/clock.h"

#include <QDateTime>
#include <QTimeZone>

namespace telvoran {

namespace {

DateTime readingOf(const QDateTime& instant)
{
    return {Date(instant.date()), std::chrono::milliseconds(instant.time().msecsSinceStartOfDay())};
}

} // namespace

DateTime SystemClock::now() const
{
    return readingOf(QDateTime::currentDateTime());
}

DateTime SystemClock::utcNow() const
{
    return readingOf(QDateTime::currentDateTimeUtc());
}

std::chrono::minutes SystemClock::utcOffset() const
{
    const QDateTime local = QDateTime::currentDateTime();
    const int daylightSaving = local.isDaylightTime() ? QTimeZone::systemTimeZone().daylightTimeOffset(local) : 0;
    return std::chrono::minutes((local.offsetFromUtc() - daylightSaving) / 60);
}

} // namespace telvoran
