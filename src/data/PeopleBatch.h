#pragma once

#include "data/Database.h"
#include "data/Records.h"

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

// Stores new people, the whole batch in one transaction of its own, through the insert path of
// every other write (keys, search table). Each person gets the next customer number (one more
// than the highest in People and Members, as the name form numbers) and its derived fields: the
// days of the year counted in the year that starts at firstOfYear, the full name, the city lines
// and the address blocks. The update stamp is the caller's (Derived::stamp) since it alone knows
// whether the people are new or imported. A person that cannot be stored (numbers used up, a
// full disk) is reported and left out alone; the people before it stay.
BatchOutcome insert(Database& db, QList<People>& people, Date firstOfYear);

} // namespace PeopleBatch

// A run of many batches (an import, a generated card file). While it lives the write-ahead log is
// not folded back into the file after each batch's commit (that fold, repeated, costs more than
// the batches); it is folded once at the end. Commit batch by batch inside it, never one
// transaction around them all: the engine's journal of one long transaction grows without end.
class BulkRun {
public:
    explicit BulkRun(Database& db);
    ~BulkRun();
    BulkRun(const BulkRun&) = delete;
    BulkRun& operator=(const BulkRun&) = delete;

private:
    Database& m_db;
};

} // namespace kenby
