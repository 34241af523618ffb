#pragma once

#include "data/Database.h"
#include "data/Records.h"

namespace kenby {

class Prompter;

namespace Numbering {

// One more than the highest person number in People and in Members, so that a new person is
// never taken for a deleted one whose memberships remain.
qint32 nextCustomerNumber(Database& db);

// Gives the record the next number and stores it at once, so that phones and calls entered
// before it is saved can refer to it. After three failed attempts asks "Auto Increment Error";
// false when the user gives up.
bool reserveCustomerNumber(Database& db, People& record, Prompter& prompter);

} // namespace Numbering

} // namespace kenby
