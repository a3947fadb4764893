#pragma once

#include <QDate>
#include <QString>

#include <chrono>
#include <compare>
#include <iosfwd>

namespace telvoran {

/// A calendar day. The empty date is 0001-01-01, as in the database, and so sorts before all others.
class Date {
public:
    constexpr Date() = default;
    /// A day that does not exist gives the empty date.
    Date(int year, int month, int day);
    explicit Date(QDate date);

    /// Reads the yyyy-mm-dd that a text begins with; the empty date when there is none.
    static Date fromIso(QStringView text);
    /// Reads dd/mm/yy or dd/mm/yyyy. Years 40-99 lie in the 1900s, 00-39 in the 2000s.
    static Date fromText(QStringView text);

    [[nodiscard]] constexpr bool isEmpty() const { return m_days == 0; }
    [[nodiscard]] int year() const { return toQDate().year(); }
    [[nodiscard]] int month() const { return toQDate().month(); }
    [[nodiscard]] int day() const { return toQDate().day(); }
    [[nodiscard]] Date firstOfMonth() const;
    [[nodiscard]] Date lastOfMonth() const;
    /// A day that the other month lacks becomes its last.
    [[nodiscard]] Date plusMonths(int months) const;

    [[nodiscard]] QDate toQDate() const;
    /// yyyy-mm-dd
    [[nodiscard]] QString toIso() const;
    /// yyyymmdd
    [[nodiscard]] QString toCompact() const;
    /// dd/mm/yy, with blanks for the digits of the empty date.
    [[nodiscard]] QString toText() const;
    /// dd/mm/yyyy, with blanks for the digits of the empty date.
    [[nodiscard]] QString toLongText() const;

    /// The empty date stays empty, whatever is added to it.
    friend Date operator+(Date date, int days);
    friend Date operator-(Date date, int days) { return date + -days; }
    friend constexpr int operator-(Date later, Date earlier) { return later.m_days - earlier.m_days; }
    friend constexpr auto operator<=>(Date, Date) = default;

private:
    int m_days = 0; ///< since 0001-01-01
};

/// A reading of the workstation's wall clock. It knows no time zone.
struct DateTime {
    Date date;
    std::chrono::milliseconds sinceMidnight{0};

    /// Reads yyyy-mm-dd, then optionally one separator and hh:mm:ss; what follows is ignored.
    static DateTime fromIso(QStringView text);
    /// Reads a date as `Date::fromText` does, then optionally a blank and hh:mm[:ss].
    static DateTime fromText(QStringView text);

    [[nodiscard]] constexpr bool isEmpty() const { return date.isEmpty(); }
    [[nodiscard]] int hour() const;
    [[nodiscard]] DateTime toWholeSeconds() const;
    /// hh:mm:ss
    [[nodiscard]] QString timeText() const;
    /// yyyy-mm-ddThh:mm:ss
    [[nodiscard]] QString toIso(QChar separator = u'T') const;
    /// dd/mm/yy hh:mm:ss
    [[nodiscard]] QString toText() const;
    /// dd/mm/yyyy hh:mm:ss
    [[nodiscard]] QString toLongText() const;

    friend DateTime operator+(DateTime start, std::chrono::milliseconds duration);
    friend std::chrono::milliseconds operator-(DateTime later, DateTime earlier);
    friend constexpr auto operator<=>(const DateTime&, const DateTime&) = default;
};

std::ostream& operator<<(std::ostream& out, Date date);
std::ostream& operator<<(std::ostream& out, const DateTime& instant);

} // namespace telvoran
