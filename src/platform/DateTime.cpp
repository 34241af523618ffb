#include "platform/DateTime.h"

#include <QDate>
#include <QTime>

namespace kenby {

namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (month 1..12).
constexpr qint64 daysFromCivil(qint64 y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    qint64 year;
    int month;
    int day;
};

Civil civilFromDays(qint64 z)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

// Day number of 28 December 1800 counted from 1970-01-01.
constexpr qint64 kEpoch = daysFromCivil(1800, 12, 28);

} // namespace

namespace Dates {

Date fromMdy(int month, int day, int year)
{
    qint64 m0 = qint64(month) - 1;
    qint64 y = year + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
    int m = int(m0 - (y - year) * 12) + 1;
    return Date(daysFromCivil(y, m, 1) - kEpoch + day - 1);
}

int year(Date d)
{
    return int(civilFromDays(d + kEpoch).year);
}
int month(Date d)
{
    return civilFromDays(d + kEpoch).month;
}
int day(Date d)
{
    return civilFromDays(d + kEpoch).day;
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
    const Civil c = civilFromDays(d + kEpoch);
    return QDate(int(c.year), c.month, c.day);
}

Date fromQDate(const QDate& date)
{
    if (!date.isValid())
        return 0;
    return Date(daysFromCivil(date.year(), date.month(), date.day()) - kEpoch);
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
    return QTime(0, 0).addMSecs((t - 1) * 10);
}

Time fromQTime(const QTime& time)
{
    if (!time.isValid())
        return 0;
    return time.msecsSinceStartOfDay() / 10 + 1;
}

} // namespace Times

} // namespace kenby
