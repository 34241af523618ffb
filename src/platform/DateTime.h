#pragma once

#include <QtGlobal>

class QDate;
class QTime;

namespace kenby {

// A date is a day number counted from 28 December 1800 (4 is 1 January 1801), 0 meaning no date.
using Date = qint32;
// A time is hundredths of a second after midnight plus one (1 is 00:00:00.00), 0 meaning no time.
using Time = qint32;

namespace Dates {

// Builds a date; a day or month past the end carries forward (2/30/2003 is 3/2/2003,
// 13/1/2003 is 1/1/2004), and day 0 is the last day of the month before.
Date fromMdy(int month, int day, int year);
int year(Date d);
int month(Date d);
int day(Date d);
// 0 Sunday to 6 Saturday.
int weekday(Date d);
bool isLeapYear(int year);
int daysInMonth(int month, int year);

// Edges only: the rest of the program works on day numbers.
QDate toQDate(Date d);
Date fromQDate(const QDate& date);

} // namespace Dates

namespace Times {

Time fromHms(int hours, int minutes, int seconds = 0, int hundredths = 0);
int hours(Time t);
int minutes(Time t);
int seconds(Time t);
QTime toQTime(Time t);
Time fromQTime(const QTime& time);

} // namespace Times

} // namespace kenby
