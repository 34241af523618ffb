#include "platform/DateTime.h"

#include <QDate>
#include <QTime>

namespace kenby {

namespace {

// QDate counts years without a year 0 (1 BC is year -1); day arithmetic here counts the years
// before 1 as 0, -1, ... so that every year has the same rules.
int toQDateYear(qint64 year)
{
    return int(year <= 0 ? year - 1 : year);
}

// Julian day of 28 December 1800 (QDate(1800, 12, 28).toJulianDay()), day 0 of our day numbers.
// A constant, not a call: other files' static dates are built before this file's statics.
constexpr qint64 kEpoch = 2378858;

QDate fromDays(Date d)
{
    return QDate::fromJulianDay(qint64(d) + kEpoch);
}

int yearOf(const QDate& q)
{
    return q.year() < 0 ? q.year() + 1 : q.year();
}

} // namespace

namespace Dates {

Date fromMdy(int month, int day, int year)
{
    const qint64 m0 = qint64(month) - 1;
    const qint64 y = year + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
    const int m = int(m0 - (y - year) * 12) + 1;
    return Date(QDate(toQDateYear(y), m, 1).toJulianDay() - kEpoch + day - 1);
}

int year(Date d)
{
    return yearOf(fromDays(d));
}
int month(Date d)
{
    return fromDays(d).month();
}
int day(Date d)
{
    return fromDays(d).day();
}

int weekday(Date d)
{
    return ((d % 7) + 7) % 7;
}

bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int m, int y)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12)
        return 0;
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

QDate toQDate(Date d)
{
    if (d == 0)
        return {};
    return fromDays(d);
}

Date fromQDate(const QDate& date)
{
    if (!date.isValid())
        return 0;
    return Date(date.toJulianDay() - kEpoch);
}

} // namespace Dates

namespace Times {

Time fromHms(int h, int m, int s, int cs)
{
    return ((h * 60 + m) * 60 + s) * 100 + cs + 1;
}
int hours(Time t)
{
    return t > 0 ? (t - 1) / 360000 : 0;
}
int minutes(Time t)
{
    return t > 0 ? (t - 1) / 6000 % 60 : 0;
}
int seconds(Time t)
{
    return t > 0 ? (t - 1) / 100 % 60 : 0;
}

QTime toQTime(Time t)
{
    if (t <= 0)
        return {};
    // A stored time past the end of a day still has to convert without overflowing.
    return QTime(0, 0).addMSecs(int((qint64(t) - 1) * 10 % (24 * 3600 * 1000)));
}

Time fromQTime(const QTime& time)
{
    if (!time.isValid())
        return 0;
    return time.msecsSinceStartOfDay() / 10 + 1;
}

} // namespace Times

} // namespace kenby
