/*
 * Converts dates and times between text, calendar fields and a count of days, and does arithmetic
 * on them. The parsers turn unreadable fields into -1 and leave it to the `QDate` constructor to
 * make an empty date of them, so bad input does not throw. Calendar work goes through `toQDate`
 * and back through that same constructor, which keeps results within its range of years. A
 * `DateTime` adds the time since midnight to such a date.
 */
#include "platform/values/date.h"

#include <QList>
#include <QTime>

#include <algorithm>
#include <ostream>

namespace telvoran {

using namespace std::chrono;

namespace {

constexpr qint64 julianDayOfEmptyDate = 1721426;
// Two-digit years from here up belong to the 1900s: "40" is 1940, "39" is 2039.
constexpr int firstYearOfLastCentury = 40;

/// The value of a run of digits, or -1.
int digitsValue(QStringView text)
{
    const bool allDigits = std::ranges::all_of(text, [](QChar c) { return c >= u'0' && c <= u'9'; });
    // Four digits at most, so `toInt` cannot overflow.
    return !text.isEmpty() && text.size() <= 4 && allDigits ? text.toInt() : -1;
}

milliseconds timeOfDay(QStringView text)
{
    const auto parts = text.split(u':');
    if (parts.size() < 2)
        return {};
    // A -1 in any part makes the time invalid, which counts as midnight; "7:05" has no seconds and
    // gives 07:05:00.
    const QTime time(digitsValue(parts[0]), digitsValue(parts[1]), parts.size() > 2 ? digitsValue(parts[2]) : 0);
    return milliseconds(time.isValid() ? time.msecsSinceStartOfDay() : 0);
}

} // namespace

Date::Date(int year, int month, int day) : Date(QDate(year, month, day)) {}

Date::Date(QDate date)
{
    // The lower bound matters for parsing too: QDate takes -1 for a year before our era, and that
    // is what `digitsValue` gives for an unreadable one.
    if (date.isValid() && date.year() >= 1 && date.year() <= 9999)
        m_days = static_cast<int>(date.toJulianDay() - julianDayOfEmptyDate);
}

Date Date::fromIso(QStringView text)
{
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    return {digitsValue(text.first(4)), digitsValue(text.sliced(5, 2)), digitsValue(text.sliced(8, 2))};
}

Date Date::fromText(QStringView text)
{
    const auto parts = text.split(u'/');
    if (parts.size() != 3)
        return {};
    const QStringView yearText = parts[2].trimmed();
    int year = digitsValue(yearText);
    // Goes by the length of the text, not the value, so "0040" stays the year 40.
    if (year >= 0 && yearText.size() <= 2)
        year += year >= firstYearOfLastCentury ? 1900 : 2000;
    return {year, digitsValue(parts[1].trimmed()), digitsValue(parts[0].trimmed())};
}

Date Date::firstOfMonth() const
{
    return *this - (day() - 1);
}

Date Date::lastOfMonth() const
{
    return *this + (toQDate().daysInMonth() - day());
}

Date Date::plusMonths(int months) const
{
    // A day that the target month lacks becomes its last: 31 January 2024 plus one month is 29
    // February.
    return isEmpty() ? *this : Date(toQDate().addMonths(months));
}

QDate Date::toQDate() const
{
    return QDate::fromJulianDay(julianDayOfEmptyDate + m_days);
}

QString Date::toIso() const
{
    int year = 0;
    int month = 0;
    int day = 0;
    toQDate().getDate(&year, &month, &day);
    // The dashes at 4 and 7 are in place from the start; `write` fills the rest from the right,
    // which pads with zeros.
    QString text(10, u'-');
    const auto write = [&text](qsizetype start, qsizetype digits, int number) {
        for (qsizetype at = start + digits - 1; at >= start; --at, number /= 10)
            text[at] = QChar(u'0' + number % 10);
    };
    write(0, 4, year);
    write(5, 2, month);
    write(8, 2, day);
    return text;
}

QString Date::toCompact() const
{
    return toIso().remove(u'-');
}

QString Date::toText() const
{
    // Drops the century: 05/03/1935 becomes "05/03/35", which `fromText` would read as 2035.
    return toLongText().remove(6, 2);
}

QString Date::toLongText() const
{
    return isEmpty() ? QStringLiteral("  /  /    ") : QString::asprintf("%02d/%02d/%04d", day(), month(), year());
}

Date operator+(Date date, int days)
{
    // A sum outside the years 1 to 9999 comes back empty.
    return date.isEmpty() ? date : Date(date.toQDate().addDays(days));
}

DateTime DateTime::fromIso(QStringView text)
{
    const Date day = Date::fromIso(text);
    // Takes just HH:MM:SS, so fractions and a zone are ignored; text that ends after the date
    // gives midnight.
    return day.isEmpty() ? DateTime{} : DateTime{day, timeOfDay(text.mid(11, 8))};
}

DateTime DateTime::fromText(QStringView text)
{
    // Splits at blanks, so the date itself must hold none, though `Date::fromText` alone allows
    // them around its parts.
    const auto parts = text.split(u' ', Qt::SkipEmptyParts);
    const Date day = Date::fromText(parts.value(0));
    return day.isEmpty() ? DateTime{} : DateTime{day, timeOfDay(parts.value(1))};
}

int DateTime::hour() const
{
    return static_cast<int>(floor<hours>(sinceMidnight).count());
}

DateTime DateTime::toWholeSeconds() const
{
    return {date, floor<seconds>(sinceMidnight)};
}

QString DateTime::timeText() const
{
    const auto total = static_cast<int>(floor<seconds>(sinceMidnight).count());
    return QString::asprintf("%02d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
}

QString DateTime::toIso(QChar separator) const
{
    return date.toIso() + separator + timeText();
}

QString DateTime::toText() const
{
    return date.toText() + u' ' + timeText();
}

QString DateTime::toLongText() const
{
    return date.toLongText() + u' ' + timeText();
}

DateTime operator+(DateTime start, milliseconds duration)
{
    const milliseconds total = start.sinceMidnight + duration;
    // Rounds down, not towards zero, to keep the time within the day: 00:10 minus 30 minutes is
    // -20 minutes, thus day -1 and 23:40.
    const days wholeDays = floor<days>(total);
    return {start.date + static_cast<int>(wholeDays.count()), total - wholeDays};
}

milliseconds operator-(DateTime later, DateTime earlier)
{
    // From 23:00 to 01:00 the next day is 24 + 1 - 23 = 2 hours; negative when `later` is the
    // earlier one.
    return days(later.date - earlier.date) + later.sinceMidnight - earlier.sinceMidnight;
}

std::ostream& operator<<(std::ostream& out, Date date)
{
    return out << date.toIso().toStdString();
}

std::ostream& operator<<(std::ostream& out, const DateTime& instant)
{
    return out << instant.toIso().toStdString();
}

} // namespace telvoran
