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
    // Asked once a batch by an import: planned once.
    q.keepPrepared();
    const qint64 highest = q.next() ? q.integer(0) : 0;
    if (highest >= std::numeric_limits<qint32>::max())
        return 0;
    return qint32(qMax<qint64>(highest, 0) + 1);
}

bool reserveCustomerNumber(Database& db, People& record, Prompter& prompter)
{
    int failures = 0;
    for (;;) {
        DbError error;
        // The number is read and taken in one transaction in which no other station numbers.
        Transaction t(db);
        record.CustomerNumber = 0;
        if (!t.isActive())
            error.text = t.error();
        else if (db.lockNumbering(&error.text))
            record.CustomerNumber = nextCustomerNumber(db);
        if (error.text.isEmpty() && record.CustomerNumber == 0) {
            error.text = QString::fromLatin1(kNumbersUsedUp);
            failures = 2; // trying again cannot help
        } else if (error.text.isEmpty()) {
            if (db.insert(record, &error) && t.commit())
                return true;
            if (error.text.isEmpty())
                error.text = t.error();
        }
        t.rollback();
        record.pos = {};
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
