#pragma once

#include "data/Records.h"

namespace kenby::Derived {

// Month, day and day of the year of the birthday and the anniversary, counted in the year that
// starts at firstOfYear (1 January of the year of saving).
void daysOfYear(People& p, Date firstOfYear);
// The update stamp moves forward only: a stamp later than now (clock put back) is kept.
void stamp(People& p, Date today, Time now);
// Full name, both city lines and the three address blocks, in that order.
void names(People& p);

QString fullName(const QString& first, const QString& initial, const QString& last);
QString cityStateZip(const QString& city, const QString& state, const QString& zip);

} // namespace kenby::Derived
