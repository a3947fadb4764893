#pragma once

#include "platform/os/clock.h"

#include <vector>

namespace telvoran {

/// The present moment with the zone's standard offset: "2024-03-05T14:07:09-03:00".
QString Iso_DateString(const Clock& clock);

/// yymmddhhmmss
QString xttoc(const DateTime& instant);

/// yyyy-mm-dd, the year right-aligned.
QString dtosx(Date date);

/// yyyymmdd when `compact`, else dd/mm/yy.
QString xdtoc(Date date, bool compact = false);

/// The date in the workstation's regional short form, and hh:mm.
QString ttocx(const DateTime& instant);

struct DateDifference {
    int years = 0;
    int months = 0;
    int days = 0;

    friend bool operator==(const DateDifference&, const DateDifference&) = default;
};

/// The whole years, months and days from one date to another; zeros when the start is after the end.
DateDifference xaammdd(Date start, Date end);
/// The years of `xaammdd`.
int xdifanios(Date start, Date end);
/// The months of `xaammdd`, 0 to 11.
int xdifmeses(Date start, Date end);
/// The days of `xaammdd`.
int xdifdias(Date start, Date end);

/// Both days are included. An empty date leaves that side open.
struct Period {
    Date start;
    Date end;

    friend bool operator==(const Period&, const Period&) = default;
};

/// The intersection of two periods; two empty dates when they do not meet or both have an open end.
Period periodoEnPeriodo(Period a, Period b);

/// A period split into weeks, none of which crosses a month's end. `firstDay` is 1 for Sunday.
std::vector<Period> semanasPeriodo(Period period, int firstDay);

/// Counts the days of a window that a set of periods covers.
class DiasEnPeriodo {
public:
    /// A window without a start is open on both sides. With `addsUp`, a day counts each time it is covered.
    explicit DiasEnPeriodo(Period window = {}, bool addsUp = false);

    void addPeriodo(Period period);
    [[nodiscard]] int getDias() const { return m_days; }

private:
    Period m_window;
    bool m_addsUp;
    int m_days = 0;
    /// No two of these overlap.
    std::vector<Period> m_covered;
};

// The same operations under the names by which the ERP's procedures call them.

// clang-format off
inline DiasEnPeriodo diasEnPeriodo(Period window, bool addsUp = false) { return DiasEnPeriodo(window, addsUp); }
inline void agregarPeriodo(DiasEnPeriodo& counter, Period period) { counter.addPeriodo(period); }
inline int diasPeriodo(const DiasEnPeriodo& counter) { return counter.getDias(); }
// clang-format on

} // namespace telvoran
