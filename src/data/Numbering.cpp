#include "data/Numbering.h"

#include "platform/Prompter.h"
#include "platform/StandardMessages.h"

#include <limits>

namespace kenby::Numbering {

qint32 nextCustomerNumber(Database& db)
{
    // Each inner maximum is read from its key's index; the outer one is over two rows.
    Query q(db, QStringLiteral("SELECT coalesce(max(n), 0) FROM (SELECT max(CustomerNumber) AS n "
                               "FROM People WHERE CustomerNumber <> 0 UNION ALL SELECT "
                               "max(CustomerNum) FROM Members) AS highest"));
    const qint64 highest = q.next() ? q.integer(0) : 0;
    if (highest >= std::numeric_limits<qint32>::max())
        return 0;
    return qint32(qMax<qint64>(highest, 0) + 1);
}

bool reserveCustomerNumber(Database& db, People& record, Prompter& prompter)
{
    int failures = 0;
    for (;;) {
        record.CustomerNumber = nextCustomerNumber(db);
        DbError error;
        if (record.CustomerNumber == 0) {
            error.text = QString::fromLatin1(kNumbersUsedUp);
            failures = 2; // trying again cannot help
        } else if (db.insert(record, &error)) {
            return true;
        }
        if (++failures < 3)
            continue;
        failures = 0;
        if (prompter.ask(StandardMessages::autoIncrementError(People::table().label(),
                                                              error.text)) != ButtonYes) {
            record.CustomerNumber = 0;
            record.pos = {};
            return false;
        }
    }
}

} // namespace kenby::Numbering
