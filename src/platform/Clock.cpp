/*
 * Converts the system's local date and time into the program's counts.
 */
#include "platform/Clock.h"

#include <QDateTime>

namespace kenby {

Date SystemClock::today() const
{
    return Dates::fromQDate(QDate::currentDate());
}
Time SystemClock::now() const
{
    // Midnight gives 1, not 0.
    return Times::fromQTime(QTime::currentTime());
}

} // namespace kenby
