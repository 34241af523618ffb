#include "data/PeopleBatch.h"

#include "data/Derived.h"
#include "data/Numbering.h"

#include <limits>
#include <optional>

namespace kenby {

namespace PeopleBatch {

namespace {

// The whole batch numbered on from next and stored at once; false, with nothing stored and
// nobody numbered, when the numbers would run out on the way or anyone cannot be stored.
bool insertAtOnce(Database& db, QList<People>& people, Date firstOfYear, qint32& next)
{
    const qint64 last = qint64(next) + people.size() - 1;
    if (people.size() < 2 || next == 0 || last > std::numeric_limits<qint32>::max())
        return false;
    for (qsizetype i = 0; i < people.size(); ++i) {
        Derived::daysOfYear(people[i], firstOfYear);
        Derived::names(people[i]);
        people[i].CustomerNumber = qint32(next + i);
    }
    if (!db.insertAll(people)) {
        for (People& p : people)
            p.CustomerNumber = 0;
        return false;
    }
    next = last == std::numeric_limits<qint32>::max() ? 0 : qint32(last + 1);
    return true;
}

} // namespace

BatchOutcome insert(Database& db, QList<People>& people, Date firstOfYear)
{
    BatchOutcome out;
    // Inside the caller's transaction each insert is atomic on its own, which is all a batch
    // needs: the caller commits or gives up the whole group.
    std::optional<Transaction> t;
    if (!db.inTransaction()) {
        t.emplace(db);
        if (!t->isActive()) {
            out.fatal = t->error();
            return out;
        }
    }
    if (!db.lockNumbering(&out.fatal))
        return out;
    // A load into an empty card file builds its keys once at the end.
    db.deferKeys(People::table());
    // A number taken meanwhile all the same (by a write that took no lock) is found taken by the
    // insert, and the people go in one by one on from the highest.
    qint32 next = db.numberAfterBatch();
    if (next == 0)
        next = Numbering::nextCustomerNumber(db);
    // On a server the batch goes in at once, in one round trip; should anyone fail, nobody is
    // stored and they go in one by one below, each failure on its own.
    int first = 0;
    if (db.isPostgres() && insertAtOnce(db, people, firstOfYear, next))
        first = out.stored = int(people.size());
    for (int i = first; i < people.size(); ++i) {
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
    if (t && !t->commit()) {
        out.fatal = t->error();
        out.stored = 0;
    }
    if (!t && out.fatal.isEmpty())
        db.setNumberAfterBatch(next);
    if (!out.fatal.isEmpty())
        for (People& p : people)
            p.pos = {};
    return out;
}

} // namespace PeopleBatch

BulkRun::BulkRun(Database& db, int commitMs, int cacheKiB)
    : m_db(db)
    , m_commitMs(commitMs)
{
    m_active = db.beginBulk(kCheckpointPages, cacheKiB);
}

BulkRun::~BulkRun()
{
    finish();
}

bool BulkRun::begin()
{
    if (m_group)
        return true;
    m_group.emplace(m_db);
    if (!m_group->isActive()) {
        m_error = m_group->error();
        m_group.reset();
        return false;
    }
    m_opened.start();
    m_spills = m_db.cacheSpills();
    return true;
}

bool BulkRun::commitIfDue(bool force)
{
    if (!m_group)
        return true;
    // With the keys deferred the cache spills only pages written once, and a commit would build
    // the keys: only the time ends such a group early.
    if (!force && m_opened.elapsed() < m_commitMs &&
        (m_db.keysDeferred() || m_db.cacheSpills() == m_spills))
        return true;
    const bool ok = m_group->commit();
    if (!ok)
        m_error = m_group->error();
    m_group.reset();
    return ok;
}

void BulkRun::rollback()
{
    if (m_group)
        m_group->rollback();
    m_group.reset();
}

bool BulkRun::finish()
{
    if (m_finished)
        return true;
    m_finished = true;
    const bool ok = commitIfDue(true);
    if (m_active && !m_db.inTransaction())
        m_db.endBulk();
    return ok;
}

} // namespace kenby
