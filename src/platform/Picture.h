#pragma once

#include <QString>
#include <QVariant>

class QLocale;

namespace kenby {

// Display pictures: how a value is shown and typed ("@s25", "@n-7", "@d2", "@t3",
// "@P(###) ###-####P", ...). Dates and times are day numbers and hundredths (DateTime.h).
//
// Numbers: "@n[-][_]width[.places][-][B]": right-aligned in the width, thousands grouped with ","
// unless "_" is given; a negative shows its "-" whether or not the picture has one (hiding it
// would show a wrong number). A value that does not fit shows "#" over the whole width.
// Dates: "@d2" 01/15/2000, "@d4" January 15, 2000, "@d17" the system's short date with four
// year digits; other date numbers show as "@d2". Times: "@t3" 5:30PM, "@t7" the system's short
// time; other time numbers show as "@t3". No date and no time (0) show blank under every picture.
// Patterns "@P...P": "#" a digit, "<" a digit shown as a space while it is a leading zero,
// anything else as it stands. Upper case after "@" means the same; a trailing "B" blanks zero.
namespace Picture {

// Formats a value: text for "@s"; a number (integer or real) for "@n"/"@N"; a Date for "@d"/"@D";
// a Time for "@t"/"@T"; a number or a digit string for "@p"/"@P" patterns.
// Text that is not a number formats as 0 under a number picture and stands unchanged under a
// pattern; a negative number under a pattern, which has no place for a sign, shows "#"s.
// An unknown picture shows the value's text.
QString format(const QVariant& value, const QString& picture);

// Turns typed text back into a value of the picture's kind. ok (when given) is false when the text
// does not fit the picture; the result is then an invalid QVariant. Blank text gives 0 for numbers,
// dates and times and an empty string for text.
// Results: QString for "@s"; qint64 for numbers without places and patterns, double with places;
// Date and Time (int) for dates and times.
QVariant parse(const QString& text, const QString& picture, bool* ok = nullptr);

// The picture's kind: 's', 'n', 'd', 't' or 'p' (lower case), or 0 for an unknown picture.
char kind(const QString& picture);

// The locale's short date form with the year widened to four digits: the form behind "@d17".
QString shortDateFormat(const QLocale& locale);

} // namespace Picture

} // namespace kenby
