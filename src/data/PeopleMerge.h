#pragma once

#include "data/Records.h"

#include <QList>
#include <QString>

namespace kenby {

class Database;

// Merging two records of one person, and undoing the last merges. A merge and its undo are each
// one transaction: on any failure nothing is changed.
namespace PeopleMerge {

// How many merges the data file keeps for undoing; older ones are forgotten.
inline constexpr int kUndoKept = 20;

struct Result {
    bool ok = false;
    QString error;                 // why nothing was changed
    bool changedElsewhere = false; // a record was changed or deleted by another station
    int phones = 0;                // extra phones moved
    int calls = 0;                 // calls moved
    int memberships = 0;           // memberships moved
    int doubled = 0;               // memberships dropped: the kept person was in that list already
    qint64 undoId = 0;             // the merge as kept for undoing (MergeUndo)
};

// Merges `other` into the kept person. `kept` and `other` are the two people as read; `merged`
// is the kept person with the values chosen from either (its row and number stay the kept
// person's). The kept person takes the other's extra phones, call log and memberships (a list it
// is in already keeps its own membership), and the other is deleted. Either person changed or
// deleted elsewhere since it was read refuses the merge.
Result merge(Database& db, const People& kept, const People& merged, const People& other);
// The same keeping every value of the kept person.
Result merge(Database& db, const People& kept, const People& other);

// The merges that can still be undone, the latest first.
QList<MergeUndo> undoable(Database& db);

// Undoes a merge: both people and every child row the merge moved or dropped come back as they
// were, each under its own row id, at a version above the one any station read. Refused when the
// kept person or a moved row was changed since the merge.
Result undo(Database& db, qint64 undoId);

} // namespace PeopleMerge

} // namespace kenby
