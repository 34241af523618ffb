#pragma once

#include "data/Database.h"
#include "data/Records.h"

namespace kenby {

class Prompter;

enum class Rule { None, Cascade, Clear };

struct Relation {
    QString parent;
    QString child;
    QString childKey;                     // the key that finds the children
    QList<QPair<QString, QString>> links; // parent field to child field, in key order
    Rule onChange = Rule::None;
    Rule onDelete = Rule::None;
};

// The five parent-child relations and the one algorithm that carries a parent's change or
// deletion into its children, depth first, inside one transaction.
namespace Relations {

const QList<Relation>& all();

enum class UpdateStatus { Done, ChangedElsewhere, Failed, TransactionFailed };
struct UpdateResult {
    UpdateStatus status = UpdateStatus::Done;
    DbError error;
    bool childFailed = false; // a child could not be written during a cascade
    bool ok() const { return status == UpdateStatus::Done; }
};

// Writes a changed parent and carries changed link fields into its children. `read` is the
// record as it was read; nothing is written when it fails.
UpdateResult updateRow(Database& db, const TableDef& table, Row& edited, const Row& read);

enum class DeleteStatus { Deleted, Cancelled, Failed };
// Applies the delete rules and deletes the parent. With confirm, asks first; a failure is
// reported and the user may try again.
DeleteStatus deleteRow(Database& db, const TableDef& table, const Row& row, bool confirm,
                       Prompter& prompter);
// The same without any question or message, for code that reports on its own.
UpdateResult deleteRowQuietly(Database& db, const TableDef& table, const Row& row);

template <class R> UpdateResult update(Database& db, R& edited, const R& read)
{
    Row row = toRow(edited);
    Row before = toRow(read);
    UpdateResult r = updateRow(db, R::table(), row, before);
    if (r.ok())
        edited.pos = row.pos;
    return r;
}

template <class R>
DeleteStatus remove(Database& db, const R& record, bool confirm, Prompter& prompter)
{
    return deleteRow(db, R::table(), toRow(record), confirm, prompter);
}

// What a form does after a failed update: shows the messages, and answers the question
// "Record Update Error" with Yes (save again), No (close without saving) or Cancel (stay).
// A record changed elsewhere shows its message and answers Cancel: the form stays open.
int reportUpdateFailure(const UpdateResult& result, Prompter& prompter);

} // namespace Relations

} // namespace kenby
