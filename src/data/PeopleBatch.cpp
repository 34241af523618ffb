#include "data/PeopleBatch.h"

#include "data/Derived.h"
#include "data/Numbering.h"

#include <limits>

namespace kenby {

namespace PeopleBatch {

BatchOutcome insert(Database& db, QList<People>& people, Date firstOfYear)
{
    BatchOutcome out;
    Transaction t(db);
    if (!t.isActive()) {
        out.fatal = t.error();
        return out;
    }
    if (!db.lockNumbering(&out.fatal))
        return out;
    qint32 next = Numbering::nextCustomerNumber(db);
    for (int i = 0; i < people.size(); ++i) {
        People& p = people[i];
        DbError error;
        if (next == 0) {
            error.table = People::table().label();
            error.text = QString::fromLatin1(Numbering::kNumbersUsedUp);
            out.failed << i;
            out.errors << error;
            continue;
        }
        Derived::daysOfYear(p, firstOfYear);
        Derived::names(p);
        // One statement is atomic on its own: a person that fails leaves nothing behind.
        bool stored = false;
        for (int attempt = 0; attempt < 10 && next != 0 && !stored; ++attempt) {
            p.CustomerNumber = next;
            stored = db.insert(p, &error);
            if (!stored && !error.duplicate)
                break;
            // Another station on a shared server took the number since: on from its highest.
            if (!stored)
                next = Numbering::nextCustomerNumber(db);
        }
        if (stored) {
            ++out.stored;
            next = next == std::numeric_limits<qint32>::max() ? 0 : next + 1;
            continue;
        }
        p.CustomerNumber = 0;
        p.pos = {};
        out.failed << i;
        out.errors << error;
        if (!db.inTransaction()) {
            // The engine gave the transaction up (a full disk can): nothing of the batch stays.
            out.fatal = error.text;
            out.stored = 0;
            return out;
        }
    }
    if (!t.commit()) {
        out.fatal = t.error();
        out.stored = 0;
    }
    if (!out.fatal.isEmpty())
        for (People& p : people)
            p.pos = {};
    return out;
}

} // namespace PeopleBatch

BulkRun::BulkRun(Database& db)
    : m_db(db)
{
    m_db.setAutoCheckpoint(false);
}

BulkRun::~BulkRun()
{
    m_db.setAutoCheckpoint(true);
    m_db.checkpoint();
}

} // namespace kenby
