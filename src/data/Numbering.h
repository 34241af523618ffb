#pragma once

#include "data/Database.h"
#include "data/Records.h"

namespace kenby {

class Prompter;

namespace Numbering {

// One more than the highest person number in People and in Members, so that a new person is
// never taken for a deleted one whose memberships remain; 0 when the highest is the largest
// number a customer number holds (numbers never wrap round to negative ones).
qint32 nextCustomerNumber(Database& db);

// The error text when no number is left.
inline constexpr const char* kNumbersUsedUp = "No customer number is left above 2,147,483,647";

// Gives the record the next number and stores it at once, so that phones and calls entered
// before it is saved can refer to it. After three failed attempts (or at once when no number is
// left) asks "Auto Increment Error"; false when the user gives up.
bool reserveCustomerNumber(Database& db, People& record, Prompter& prompter);

} // namespace Numbering

} // namespace kenby
