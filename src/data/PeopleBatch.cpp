#include "data/PeopleBatch.h"

#include "data/Derived.h"
#include "data/Numbering.h"

#include <algorithm>
#include <limits>
#include <memory>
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

namespace {

// The batches sent ahead on a connection, oldest first, and the outcome of those answered and
// not told of yet.
struct Ahead {
    struct Sent {
        QList<People> people;
        Date firstOfYear = 0;
        quint64 transaction = 0; // Database::serverTransaction() when sent
    };
    QList<Sent> sent;
    BatchOutcome untold;
    int untoldPeople = 0; // the people the untold outcome covers
};

Ahead& aheadOf(Database& db)
{
    std::shared_ptr<void>& state = db.peopleAhead();
    if (!state)
        state = std::make_shared<Ahead>();
    return *static_cast<Ahead*>(state.get());
}

void tell(Ahead& ahead, const BatchOutcome& outcome, int people)
{
    BatchOutcome& to = ahead.untold;
    to.stored += outcome.stored;
    for (int i : outcome.failed)
        to.failed << ahead.untoldPeople + i;
    to.errors << outcome.errors;
    if (to.fatal.isEmpty())
        to.fatal = outcome.fatal;
    ahead.untoldPeople += people;
}

BatchOutcome takeUntold(Ahead& ahead)
{
    BatchOutcome out = std::move(ahead.untold);
    ahead.untold = {};
    ahead.untoldPeople = 0;
    return out;
}

// Reads the answer of the oldest batch sent. One that failed is stored again, and those sent
// after it (which its failure stopped), with numbers read anew: those they were sent with are
// free again, or were taken by another station meanwhile.
void answerOldest(Database& db, Ahead& ahead)
{
    DbError error;
    int undone = 0;
    if (ahead.sent.first().transaction != db.serverTransaction()) {
        // Their transaction ended (by a commit or rollback not its writer's) before their answer
        // was read here: whether they stand is not known, and is not taken for yes.
        for (const Ahead::Sent& s : std::as_const(ahead.sent)) {
            BatchOutcome unknown;
            unknown.fatal = QStringLiteral("the transaction of the batch ended before its answer "
                                           "was read");
            tell(ahead, unknown, int(s.people.size()));
        }
        ahead.sent.clear();
        return;
    }
    if (db.awaitAhead(People::table(), &error, &undone)) {
        const int n = int(ahead.sent.first().people.size());
        ahead.sent.removeFirst();
        BatchOutcome stored;
        stored.stored = n;
        tell(ahead, stored, n);
        return;
    }
    db.setNumberAfterBatch(0);
    if (undone == 0) {
        // Read by another action, which the failure failed with the transaction: none of it
        // stands.
        for (const Ahead::Sent& s : std::as_const(ahead.sent)) {
            BatchOutcome lost;
            lost.fatal =
                error.text.isEmpty() ? QStringLiteral("the batch was not stored") : error.text;
            tell(ahead, lost, int(s.people.size()));
        }
        ahead.sent.clear();
        return;
    }
    for (int k = 0; k < undone && !ahead.sent.isEmpty(); ++k) {
        Ahead::Sent s = ahead.sent.takeFirst();
        for (People& p : s.people) {
            p.CustomerNumber = 0;
            p.pos = {};
        }
        tell(ahead, insert(db, s.people, s.firstOfYear), int(s.people.size()));
    }
}

} // namespace

BatchOutcome send(Database& db, QList<People>& people, Date firstOfYear)
{
    if (!db.isPostgres())
        return insert(db, people, firstOfYear);
    Ahead& ahead = aheadOf(db);
    // The number after the batches out is known only while nothing else moved it; a new
    // group's numbering lock is a question that waits: either way those out are answered first.
    if (!ahead.sent.isEmpty() &&
        (db.numberAfterBatch() == 0 || !db.canSendAhead(People::table(), int(people.size()))))
        while (!ahead.sent.isEmpty())
            answerOldest(db, ahead);
    if (people.size() < 2 || !db.inTransaction() ||
        !db.canSendAhead(People::table(), int(people.size()))) {
        while (!ahead.sent.isEmpty())
            answerOldest(db, ahead);
        tell(ahead, insert(db, people, firstOfYear), int(people.size()));
        return takeUntold(ahead);
    }
    QString fatal;
    qint32 next = ahead.sent.isEmpty() ? 0 : db.numberAfterBatch();
    if (next == 0) {
        if (!db.lockNumbering(&fatal)) {
            BatchOutcome out = takeUntold(ahead);
            out.fatal = fatal;
            return out;
        }
        // Nothing is out here: a load into an empty card file builds its keys once at the end.
        db.deferKeys(People::table());
        next = db.numberAfterBatch();
        if (next == 0)
            next = Numbering::nextCustomerNumber(db);
    }
    const qint64 last = qint64(next) + people.size() - 1;
    bool sent = false;
    if (next != 0 && last <= std::numeric_limits<qint32>::max()) {
        for (qsizetype i = 0; i < people.size(); ++i) {
            Derived::daysOfYear(people[i], firstOfYear);
            Derived::names(people[i]);
            people[i].CustomerNumber = qint32(next + i);
        }
        sent = db.sendAllAhead(people);
    }
    if (!sent) {
        // Not sent at all: stored as insert() stores it, once those out are answered.
        for (People& p : people)
            p.CustomerNumber = 0;
        while (!ahead.sent.isEmpty())
            answerOldest(db, ahead);
        tell(ahead, insert(db, people, firstOfYear), int(people.size()));
        return takeUntold(ahead);
    }
    ahead.sent.append({people, firstOfYear, db.serverTransaction()});
    // The one before is answered while the server works on this one.
    while (ahead.sent.size() > 1)
        answerOldest(db, ahead);
    // After the answers, which move the connection's stamp (its own writes); not when one of
    // them failed, since the numbers of those after it were given again.
    if (ahead.sent.size() == 1 && ahead.untold.failed.isEmpty() && ahead.untold.fatal.isEmpty())
        db.setNumberAfterBatch(last == std::numeric_limits<qint32>::max() ? 0 : qint32(last + 1));
    return takeUntold(ahead);
}

BatchOutcome settle(Database& db)
{
    if (!db.peopleAhead())
        return {};
    Ahead& ahead = aheadOf(db);
    while (!ahead.sent.isEmpty())
        answerOldest(db, ahead);
    return takeUntold(ahead);
}

qint64 untoldStored(Database& db)
{
    return db.peopleAhead() ? aheadOf(db).untold.stored : 0;
}

void forget(Database& db)
{
    if (db.peopleAhead())
        db.peopleAhead().reset();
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
    const int due = m_db.isPostgres() && m_db.keysDeferred()
                        ? std::min(m_commitMs, kServerDeferredMs)
                        : m_commitMs;
    if (!force && m_opened.elapsed() < due &&
        (m_db.keysDeferred() || m_db.cacheSpills() == m_spills))
        return true;
    // The batches sent ahead are answered before their commit; their outcome is told later.
    if (m_db.peopleAhead())
        for (auto& ahead = PeopleBatch::aheadOf(m_db); !ahead.sent.isEmpty();)
            PeopleBatch::answerOldest(m_db, ahead);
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
    PeopleBatch::forget(m_db);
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
