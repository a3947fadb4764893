#include "library/dates.h"

#include <QLocale>

#include <algorithm>
#include <cstdlib>

namespace telvoran {

namespace {

int lengthOf(Period period)
{
    return period.end - period.start + 1;
}

} // namespace

QString Iso_DateString(const Clock& clock)
{
    const auto offset = static_cast<int>(clock.utcOffset().count());
    return clock.now().toIso()
           + QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60);
}

QString xttoc(const DateTime& instant)
{
    return instant.date.toCompact().mid(2) + instant.timeText().remove(u':');
}

QString dtosx(Date date)
{
    return QString::asprintf("%4d-%02d-%02d", date.year(), date.month(), date.day());
}

QString xdtoc(Date date, bool compact)
{
    return compact ? date.toCompact() : date.toText();
}

QString ttocx(const DateTime& instant)
{
    return QLocale::system().toString(instant.date.toQDate(), QLocale::ShortFormat) + u' ' + instant.timeText().left(5);
}

DateDifference xaammdd(Date start, Date end)
{
    if (start > end)
        return {};
    const int months =
        12 * (end.year() - start.year()) + end.month() - start.month() - (end.day() < start.day() ? 1 : 0);
    return {months / 12, months % 12, end - start.plusMonths(months)};
}

int xdifanios(Date start, Date end)
{
    return xaammdd(start, end).years;
}

int xdifmeses(Date start, Date end)
{
    return xaammdd(start, end).months;
}

int xdifdias(Date start, Date end)
{
    return xaammdd(start, end).days;
}

Period periodoEnPeriodo(Period a, Period b)
{
    const Date start = std::max(a.start, b.start);
    const Date end = (!a.end.isEmpty() && a.end < b.end) || b.end.isEmpty() ? a.end : b.end;
    return start <= end ? Period{start, end} : Period{};
}

std::vector<Period> semanasPeriodo(Period period, int firstDay)
{
    std::vector<Period> weeks;
    for (Date day = period.start; !day.isEmpty() && day <= period.end; day = weeks.back().end + 1) {
        const int fromSunday = day.toQDate().dayOfWeek() % 7 + 1;
        const int daysGone = ((fromSunday - firstDay) % 7 + 7) % 7;
        weeks.push_back({day, std::min({day + (6 - daysGone), period.end, day.lastOfMonth()})});
    }
    return weeks;
}

DiasEnPeriodo::DiasEnPeriodo(Period window, bool addsUp)
    : m_window(window.start.isEmpty() ? Period{} : window), m_addsUp(addsUp)
{}

void DiasEnPeriodo::addPeriodo(Period period)
{
    Period added = periodoEnPeriodo(m_window, period);
    if (added.start.isEmpty())
        return;
    if (!m_addsUp) {
        // The periods that it overlaps become part of it, so that no day is counted twice.
        std::erase_if(m_covered, [&](Period covered) {
            if (periodoEnPeriodo(covered, added).start.isEmpty())
                return false;
            m_days -= lengthOf(covered);
            added = {std::min(added.start, covered.start), std::max(added.end, covered.end)};
            return true;
        });
        m_covered.push_back(added);
    }
    m_days += lengthOf(added);
}

} // namespace telvoran
