#pragma once

#include "data/Database.h"
#include "data/Records.h"

#include <QElapsedTimer>

#include <optional>

namespace kenby {

// What one batch of new people came to.
struct BatchOutcome {
    int stored = 0;        // people stored (their records carry number and position)
    QList<int> failed;     // positions in the batch of the people not stored
    QList<DbError> errors; // why, in the same order
    QString fatal;         // the batch's transaction failed: nothing of it is stored
    bool ok() const { return fatal.isEmpty() && failed.isEmpty(); }
};

namespace PeopleBatch {

// Stores new people through the insert path of every other write (keys, search table), the whole
// batch in one transaction of its own, or in the caller's when one is open (a bulk run's group:
// a savepoint per batch inside it would copy every page it touches once more). Each person gets
// the next customer number (one more than the highest in People and Members, as the name form
// numbers) and its derived fields: the
// days of the year counted in the year that starts at firstOfYear, the full name, the city lines
// and the address blocks. The update stamp is the caller's (Derived::stamp) since it alone knows
// whether the people are new or imported. A person that cannot be stored (numbers used up, a
// full disk) is reported and left out alone; the people before it stay.
BatchOutcome insert(Database& db, QList<People>& people, Date firstOfYear);

// As insert(), for a writer of many batches in a row inside a transaction it holds open (an
// import's group): on a server a batch goes out without waiting for the server's answer, which
// is read once the next batch has gone out, so that the server stores one batch while this
// program makes the next. The outcome is then that of the batches answered meanwhile, their
// positions counted through them in the order sent: a batch that failed is stored again as
// insert() stores it (each person that fails reported alone), with those sent after it. The
// records of a batch sent carry the number and position it was sent with. Elsewhere (the embedded
// file, outside a transaction) it is insert() after settle().
BatchOutcome send(Database& db, QList<People>& people, Date firstOfYear);
// Waits for the answers of every batch sent and tells their outcome, with that of the batches
// answered before a commit of BulkRun's; to be called before the transaction ends otherwise.
BatchOutcome settle(Database& db);
// People of batches answered and stored but not yet told of by send() or settle().
qint64 untoldStored(Database& db);
// Drops what is known of the batches sent: their transaction rolled back.
void forget(Database& db);

} // namespace PeopleBatch

// A run of many batches: a bulk load, an import, a mass change. While it lives:
// - commits do not wait for the disk (the file stays consistent; what the run wrote is made
//   durable by the checkpoint at its end), since thousands of commits each waiting for the disk
//   cost more than the writes;
// - the page cache is larger (kCacheKiB, at most a quarter of the memory the system has left;
//   pages are taken as they are read, so a small card file uses little of it): once the keys
//   outgrow the cache, every insert reads back the pages of nine indexes;
// - a load into an empty or small card file (Database::deferKeys()) leaves the People keys that
//   are not unique off until its first group commits, which builds them from all the rows: such
//   a group ends only at its time or when forced, since its cache spills pages written once;
// - the write-ahead log is folded back into the file only when it has grown past a bound
//   (kCheckpointPages), not after every commit and not never: a million people in one log would
//   fill the disk;
// - the run's batches are grouped: begin() opens a transaction when none is open and
//   commitIfDue() commits it once its pages no longer fit the cache, or at the latest once it has
//   been open for commitMs. Every index page a commit touched is written again, so the cost of a
//   person falls with the size of its group, until the group's pages outgrow the cache and the
//   engine starts writing them out before the commit: the cache bounds a group, the time only
//   bounds what a crash takes back (a million people commit twice, not ten times). Never one
//   transaction around the whole run: the log of one long transaction grows with everything it
//   touched.
// Its end (finish(), or the destructor, also after a failure) commits the open group, restores
// the settings as they were and folds the log back.
class BulkRun {
public:
    static constexpr int kCheckpointPages = 262144; // 1 GB of log at 4 KB pages
    static constexpr int kCacheKiB = 262144;
    static constexpr int kCommitMs = 60000;
    // On a server a group with its keys deferred holds the people table locked against every
    // other station's reading: it ends sooner.
    static constexpr int kServerDeferredMs = 15000;

    // Made outside any transaction; inside one (a caller's batch) it changes nothing.
    explicit BulkRun(Database& db, int commitMs = kCommitMs, int cacheKiB = kCacheKiB);
    ~BulkRun();
    BulkRun(const BulkRun&) = delete;
    BulkRun& operator=(const BulkRun&) = delete;

    // Opens the group's transaction unless one is open. False when it cannot be begun (error()).
    bool begin();
    // Commits the open group when it is due (always with force). False when the commit failed:
    // the group's writes are gone (error() says why).
    bool commitIfDue(bool force = false);
    // Undoes the open group: none of its writes stay.
    void rollback();
    // Commits the open group, restores the settings and folds the log back; false when the
    // commit failed. Done once; the destructor does it when nobody did.
    bool finish();

    bool groupOpen() const { return m_group.has_value(); }
    const QString& error() const { return m_error; }

private:
    Database& m_db;
    bool m_active = false;
    bool m_finished = false;
    int m_commitMs;
    std::optional<Transaction> m_group;
    QElapsedTimer m_opened;
    qint64 m_spills = 0; // the cache's spills when the group began
    QString m_error;
};

} // namespace kenby
