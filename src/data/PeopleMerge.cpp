/*
 * Folds one person's rows into another's and can later reverse it from a journal kept in the
 * database. merge() checks both people, rewrites or deletes rows one at a time, and notes for each
 * its old values, what was done and the version it was left at. Those notes go into MergeRecords
 * under one MergeUndo row once the person merged away is deleted. undo() reads them back, checks
 * each row against its noted version before writing, then restores them. In both, the commit comes
 * last and a failure returns before it.
 */
#include "data/PeopleMerge.h"

#include "data/Database.h"
#include "data/Derived.h"
#include "data/Relations.h"
#include "data/Schema.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace kenby::PeopleMerge {

namespace {

// These words are stored in MergeRecords.Action and compared again by undo(), so changing one
// would make it misread merges already in a data file.
const QString kKept = QStringLiteral("kept");
const QString kMoved = QStringLiteral("moved");
const QString kDeleted = QStringLiteral("deleted");

QString changedText()
{
    return QStringLiteral("The record was changed or deleted by another station.");
}

// The name shown for a merge: the full name, or the company when the person has none.
QString nameOf(const People& p)
{
    const QString full = Derived::fullName(p.FirstName, p.MiddleIntial, p.LastName).trimmed();
    return full.isEmpty() ? p.CompanyName.str() : full;
}

// Values are keyed by field name, not position, so a stored row can still be read if the table's
// fields are reordered. Numbers go in as 64-bit integers, not doubles, so large ones stay exact.
QString serialized(const TableDef& table, const Row& row)
{
    QJsonObject object;
    for (qsizetype i = 0; i < table.fields.size() && i < row.values.size(); ++i) {
        const QVariant& v = row.values[i];
        object.insert(table.fields[i].name, table.fields[i].isText()
                                                ? QJsonValue(v.toString())
                                                : QJsonValue(qint64(v.toLongLong())));
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Rebuilds the values in the table's field order, which callers rely on when they index by
// fieldIndex(). A field absent from the text gets its empty value; text that is not a JSON object
// returns false with the row untouched. The row's position is left for the caller to set.
bool deserialized(const TableDef& table, const QString& text, Row* row)
{
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parsed);
    if (parsed.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject object = doc.object();
    row->values.clear();
    for (const FieldInfo& f : table.fields) {
        const QJsonValue v = object.value(f.name);
        if (v.isUndefined())
            row->values << Schema::emptyValue(f);
        else if (f.isText())
            row->values << QVariant(v.toString());
        else
            row->values << QVariant(qint64(v.toInteger()));
    }
    return true;
}

// The record type of a member pointer.
template <class M> struct RecordOf;
// Lets moveAll() find the record type from the link field alone: &Phones::CustomerNumber gives
// Phones.
template <class R, class T> struct RecordOf<T R::*> {
    using type = R;
};
template <class M> using R_of = typename RecordOf<M>::type;

// One journal entry, held in memory until the merge has an id. The data is the row before the
// merge, but the version in pos is the one after it.
struct Saved {
    QString table;
    QString action;
    RecordPosition pos;
    QString data;
};

} // namespace

Result merge(Database& db, const People& kept, const People& merged, const People& other)
{
    Result result;
    auto fail = [&](const QString& text, bool changed = false) {
        // Starts from a fresh Result so that counts gathered before the failure are not reported
        // as rows moved.
        result = Result{};
        result.error = text;
        result.changedElsewhere = changed;
        return result;
    };
    // Equal numbers are refused as well as equal rows: the child rows are selected by number, so
    // the kept person's own would be taken for the other's.
    if (kept.pos.id == other.pos.id || kept.CustomerNumber == other.CustomerNumber)
        return fail(QStringLiteral("A person cannot be merged with itself."));
    if (merged.pos.id != kept.pos.id || merged.CustomerNumber != kept.CustomerNumber)
        return fail(QStringLiteral("The merged person must keep the kept person's number."));
    Transaction transaction(db);
    if (!transaction.isActive())
        return fail(transaction.error());
    // Both versions are compared before the first write, so a stale copy of either person stops
    // the merge here.
    for (const People* p : {&kept, &other}) {
        const auto current = db.fetch<People>(p->pos.id);
        if (!current || current->pos.version != p->pos.version)
            return fail(changedText(), true);
    }

    QList<Saved> saved;
    // The version passed in must be read after the write, since undo() takes any other version as
    // a later change.
    const auto save = [&](const auto& before, const QString& action, qint64 version) {
        using R = std::decay_t<decltype(before)>;
        saved.append({R::table().name,
                      action,
                      {before.pos.id, version},
                      serialized(R::table(), toRow(before))});
    };

    // The kept person's new values go through the relation rules: its memberships take a
    // changed name.
    People written = merged;
    written.pos = kept.pos;
    if (!(written == kept)) {
        const Relations::UpdateResult r = Relations::update(db, written, kept);
        if (!r.ok())
            return fail(r.status == Relations::UpdateStatus::ChangedElsewhere ? changedText()
                                                                              : r.error.text,
                        r.status == Relations::UpdateStatus::ChangedElsewhere);
    }
    // Noted even when no value changed, so that undo() still notices a later edit of the kept
    // person.
    save(kept, kKept, written.pos.version);

    DbError e;
    const QVariantList byOther{other.CustomerNumber};
    // The other's phones and calls, each now the kept person's.
    const auto moveAll = [&](auto member, const char* link, int* moved) {
        using R = R_of<decltype(member)>;
        // Each row is copied before its link changes: the copy holds the old number for the
        // journal, while the row supplies the version after the update.
        for (R row : db.select<R>(QString::fromLatin1(link) + QStringLiteral(" = ?"), byOther)) {
            const R before = row;
            row.*member = kept.CustomerNumber;
            if (!db.update(row, true, &e))
                return false;
            save(before, kMoved, row.pos.version);
            ++*moved;
        }
        return true;
    };
    // A failed phone move skips the calls, so the error text is that of the step that failed.
    if (!moveAll(&Phones::CustomerNumber, "CustomerNumber", &result.phones) ||
        !moveAll(&Log::CustomerNum, "CustomerNum", &result.calls))
        return fail(e.text);
    const QString inList = QStringLiteral("CustomerNum = ? AND ") +
                           Schema::equalTerm(Members::table(), QStringLiteral("ListName"));
    for (Members m : db.select<Members>(QStringLiteral("CustomerNum = ?"), byOther)) {
        // Counted afresh for each membership, so ones moved earlier in this loop are seen. If the
        // other is in a list twice and the kept person is not, the first moves and the second is
        // deleted: memberships 1, doubled 1.
        if (db.count(Members::table(), inList, {kept.CustomerNumber, m.ListName.str()}) > 0) {
            if (!db.remove(m, &e))
                return fail(e.text);
            save(m, kDeleted, m.pos.version);
            ++result.doubled;
            continue;
        }
        // A membership carries its person's names and company as they are now.
        const Members before = m;
        m.CustomerNum = kept.CustomerNumber;
        m.LastName = written.LastName;
        m.FirstName = written.FirstName;
        m.CompanyName = written.CompanyName;
        if (!db.update(m, true, &e))
            return fail(e.text);
        save(before, kMoved, m.pos.version);
        ++result.memberships;
    }
    if (!db.remove(other, &e))
        return fail(e.changedElsewhere || e.notFound ? changedText() : e.text,
                    e.changedElsewhere || e.notFound);
    save(other, kDeleted, other.pos.version);

    // Inserted before the journal entries because they need its row id as their MergeId.
    MergeUndo undo;
    undo.KeptId = kept.pos.id;
    undo.KeptNumber = kept.CustomerNumber;
    undo.OtherNumber = other.CustomerNumber;
    undo.KeptName = nameOf(written);
    undo.OtherName = nameOf(other);
    if (!db.insert(undo, &e))
        return fail(e.text);
    for (const Saved& s : std::as_const(saved)) {
        MergeRecord record;
        record.MergeId = undo.pos.id;
        record.TableName = s.table;
        record.Action = s.action;
        record.RowId = s.pos.id;
        record.RowVersion = s.pos.version;
        record.RowData = s.data;
        if (!db.insert(record, &e))
            return fail(e.text);
    }
    // Only the latest merges are kept for undoing.
    const QString older =
        QStringLiteral(R"(NOT IN (SELECT _id FROM "MergeUndo" ORDER BY _id DESC LIMIT %1))")
            .arg(kUndoKept);
    // This runs after the insert, so the new merge is one of those kept. With merges 1 to 21
    // stored and a limit of 20, the subquery yields 21 down to 2, and merge 1 goes with its
    // records.
    Query dropRecords(db, QStringLiteral(R"(DELETE FROM "MergeRecords" WHERE "MergeId" )") + older);
    Query dropMerges(db, QStringLiteral(R"(DELETE FROM "MergeUndo" WHERE _id )") + older);
    if (!dropRecords.exec())
        return fail(dropRecords.error());
    if (!dropMerges.exec())
        return fail(dropMerges.error());
    if (!transaction.commit())
        return fail(transaction.error());
    result.ok = true;
    result.undoId = undo.pos.id;
    return result;
}

Result merge(Database& db, const People& kept, const People& other)
{
    // With kept passed as merged, nothing differs, so the update through the relation rules is
    // skipped.
    return merge(db, kept, kept, other);
}

QList<MergeUndo> undoable(Database& db)
{
    QList<MergeUndo> out = db.select<MergeUndo>();
    // Gives the latest first as long as select() returns the rows in ascending id order.
    std::reverse(out.begin(), out.end());
    return out;
}

Result undo(Database& db, qint64 undoId)
{
    Result result;
    auto fail = [&](const QString& text, bool changed = false) {
        result = Result{};
        result.error = text;
        result.changedElsewhere = changed;
        return result;
    };
    Transaction transaction(db);
    if (!transaction.isActive())
        return fail(transaction.error());
    // Absent when newer merges pushed it out or it was already undone.
    const auto merge = db.fetch<MergeUndo>(undoId);
    if (!merge)
        return fail(QStringLiteral("That merge can no longer be undone."));
    const QList<MergeRecord> records =
        db.select<MergeRecord>(QStringLiteral(R"("MergeId" = ?)"), {undoId});

    // Every record as the merge left it, before anything is written.
    struct Restore {
        // Points into the records list, which must stay unmodified while the restores are in use.
        const TableDef* table;
        const MergeRecord* record;
        Row before;
    };
    QList<Restore> restores;
    for (const MergeRecord& r : records) {
        const TableDef* table = Schema::table(r.TableName);
        Restore restore{table, &r, {}};
        if (!table || !deserialized(*table, r.RowData, &restore.before))
            return fail(QStringLiteral("The record of that merge is damaged."));
        // Old values are paired with the version the merge left, the one the row must still have
        // for the update to fit it.
        restore.before.pos = {r.RowId, r.RowVersion};
        const auto current = db.fetchRow(*table, r.RowId);
        // A deleted row must still be absent, its id not taken; a kept or moved row must exist at
        // exactly the noted version.
        if (r.Action == kDeleted ? current.has_value()
                                 : (!current || current->pos.version != r.RowVersion))
            return fail(QStringLiteral("%1 was changed since the merge: it can no longer be "
                                       "undone.")
                            .arg(r.Action == kDeleted ? QStringLiteral("A record")
                                                      : QStringLiteral("A merged record")),
                        true);
        // New people get the highest number plus one, so a deleted top number can be given out
        // again: if 57 was the highest and was merged away, the next person may become 57. Putting
        // the old one back would then leave two people with one number.
        if (r.Action == kDeleted && table == &People::table()) {
            const QVariant number =
                restore.before.values[table->fieldIndex(QStringLiteral("CustomerNumber"))];
            if (db.count(*table, QStringLiteral("CustomerNumber = ?"), {number}) > 0)
                return fail(QStringLiteral("Customer number %1 was given to another person since "
                                           "the merge: it can no longer be undone.")
                                .arg(number.toLongLong()));
        }
        restores.append(restore);
    }

    DbError e;
    const Restore* kept = nullptr;
    for (Restore& r : restores) {
        if (r.record->Action == kKept) {
            // Set aside until the loop ends. Its update renames the memberships under its number,
            // and before the loop is done those still include the ones moved from the other
            // person.
            kept = &r;
        } else if (r.record->Action == kMoved) {
            if (!db.updateRow(*r.table, r.before, true, &e))
                return fail(e.text);
        } else {
            // Back under its row id, at a version no station has read.
            Row row = r.before;
            // A row deleted at version 3 comes back at 4, so a station still holding version 3 is
            // seen to be out of date.
            row.pos.version += 1;
            if (!db.restoreRow(*r.table, row, &e))
                return fail(QStringLiteral("A record could not be put back: %1").arg(e.text));
        }
    }
    // The fetch is dereferenced unchecked because the loop above already refused a kept row that
    // was gone.
    if (kept) {
        // Through the relation rules, so that the kept person's memberships take its name back.
        const Row current = *db.fetchRow(*kept->table, kept->record->RowId);
        Row edited = kept->before;
        // Equal values mean the merge took nothing from the other person, so there is no write and
        // the version stays as it is.
        if (edited.values != current.values) {
            const Relations::UpdateResult u =
                Relations::updateRow(db, *kept->table, edited, current);
            if (!u.ok())
                return fail(u.error.text.isEmpty() ? changedText() : u.error.text,
                            u.status == Relations::UpdateStatus::ChangedElsewhere);
        }
    }
    Query dropRecords(db, QStringLiteral(R"(DELETE FROM "MergeRecords" WHERE "MergeId" = ?)"));
    dropRecords.bind(1, undoId);
    if (!dropRecords.exec())
        return fail(dropRecords.error());
    if (!db.remove(*merge, &e))
        return fail(e.text);
    if (!transaction.commit())
        return fail(transaction.error());
    // The moved counts stay zero after an undo; only ok and the id are filled in.
    result.ok = true;
    result.undoId = undoId;
    return result;
}

} // namespace kenby::PeopleMerge
