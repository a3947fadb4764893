/*
 * Measures how long ago each watched daemon last beat and turns repeated lateness into events. The
 * watch reads the heartbeat rows, computes the minutes late and shows a message for each late
 * daemon. A pass due for an event leaves the stored counter alone and hands the event to the
 * caller, who passes it to the raising function later in the same pass.
 */
#include "daemon/watchdog.h"

#include "daemon/events.h"
#include "installation/heartbeat.h"
#include "platform/values/text.h"
#include "tables/installation.h"

namespace telvoran {

namespace {

using namespace std::chrono_literals;

constexpr int minutesPerDay = 1440;
constexpr int tenthsPerMinute = 600;
constexpr int tolerance = 30 * tenthsPerMinute;

/// The counter has four digits.
constexpr int highestCounter = 9990;

bool isDueForEvent(int latePasses)
{
    // Adding 10 brings a negative remainder into range: stored counts 8 and 18 are due, and so is
    // -2.
    return latePasses <= highestCounter && (latePasses % 10 + 10) % 10 == 8;
}

/// How late a daemon is, in the six characters of the minutes while they fit them.
QString delayText(Date beatDate, const Decimal& minutes)
{
    constexpr int widest = 999'999;
    if (beatDate.isEmpty())
        return "que nunca Inició.";
    // The day count is whole: 1,440,000 minutes read as 1000 days.
    if (minutes > widest)
        return "de " + formatNumber(minutes.toInteger() / minutesPerDay, 6) + " Días.";
    return "de " + formatNumber(minutes, 6, 2) + " Minutos.";
}

/// Counts the late pass, unless it is due for an event, which is given back and counts it once raised: a stop
/// in between then loses no event.
std::optional<LateDaemonEvent> escalate(Context& ctx, const Row& daemon, const Decimal& minutes)
{
    const int user = daemon[USUARI::UsuaCod];
    const QString message = "Detectado Atraso de Demonio " + formatNumber(user, 3) + " " + daemon[USUARI::UsuaNom] + " "
                            + delayText(daemon[USUARI::UsuaPwdFec], minutes);
    ctx.op.status(message);

    const int latePasses = daemon[USUARI::EscaCod];
    // 9990 still goes to 9991; the next late pass starts again at 1.
    const int counted = latePasses > highestCounter ? 1 : latePasses + 1;
    std::optional<LateDaemonEvent> due;
    if (isDueForEvent(latePasses))
        due = {{.code = lateDaemonEvent, .user = user, .account = erpDaemonUser, .memo = message}, counted};
    else
        pdaemts(ctx, user, counted);

    ctx.op.waitForKey(2s);
    ctx.op.status({});
    return due;
}

} // namespace

Decimal minutesLate(const DateTime& now, Date beatDate, const Decimal& beatTenths)
{
    const int days = now.date - beatDate;
    const Decimal tenths = tenthsSinceMidnight(now);
    // Here the minutes run from the midnight that began the beat's date, so its time of day plays
    // no part.
    if (days > 1)
        return days * minutesPerDay + tenths / tenthsPerMinute;
    // Until 00:30 a beat of yesterday is never late, whatever its hour. For a beat at 23:50, 00:31
    // gives 1440 + (18600 - 858000) / 600 = 41 minutes.
    if (days == 1 && tenths > tolerance)
        return minutesPerDay + (tenths - beatTenths) / tenthsPerMinute;
    if (days == 0 && tenths - beatTenths > tolerance)
        return (tenths - beatTenths) / tenthsPerMinute;
    return 0;
}

std::vector<LateDaemonEvent> watchDaemons(Context& ctx, const DateTime& now, const std::function<bool()>& isCancelled)
{
    std::vector<LateDaemonEvent> events;
    const Rows daemons = ctx.db.all("SELECT UsuaCod, UsuaNom, UsuaPwdFec, Escalon, EscaCod FROM USUARI"
                                    " WHERE UsuaCod BETWEEN ? AND ? ORDER BY UsuaCod",
                                    {posDaemonUser, labelsDaemonUser});
    for (const Row& daemon : daemons) {
        if (daemon[USUARI::UsuaCod] == erpDaemonUser)
            pdaemts(ctx, erpDaemonUser);
        else if (const Decimal late = minutesLate(now, daemon[USUARI::UsuaPwdFec], daemon[USUARI::Escalon]); late > 0) {
            if (auto event = escalate(ctx, daemon, late))
                events.push_back(std::move(*event));
        }
        // Asked after the row is handled, so a cancel still returns the events gathered so far.
        if (isCancelled())
            break;
    }
    return events;
}

void raiseLateDaemonEvents(Context& ctx, const std::vector<LateDaemonEvent>& events)
{
    for (const LateDaemonEvent& late : events) {
        // Raise before counting: the stored count stays due until the event is out.
        pevento(ctx, late.event);
        pdaemts(ctx, late.event.user, late.latePasses);
    }
}

} // namespace telvoran
