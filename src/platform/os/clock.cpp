#include "platform/os/clock.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

namespace telvoran {

namespace {

DateTime readingOf(const QDateTime& instant)
{
    return {Date(instant.date()), std::chrono::milliseconds(instant.time().msecsSinceStartOfDay())};
}

} // namespace

QString Clock::steadyEpoch() const
{
    // The steady clock counts from the computer's start. Linux names each start; elsewhere the start is told by the
    // wall clock to the hour, which a wall clock stepped by an hour or more takes for another start.
    QFile bootId(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (bootId.open(QIODevice::ReadOnly))
        return QString::fromLatin1(bootId.readAll().trimmed());
    const auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds>(steadyNow().time_since_epoch());
    const qint64 started = QDateTime::currentMSecsSinceEpoch() - sinceStart.count();
    constexpr qint64 hour = 3'600'000;
    return QStringLiteral("started %1").arg((started + hour / 2) / hour);
}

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
