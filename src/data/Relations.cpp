/*
 * Keeps child records in step with their parent when a record is changed or deleted. The table in
 * all() says which fields link two tables and what happens to the children; resolve() turns an
 * entry into field indexes, and applyChange() and applyDelete() carry out the rules, going down to
 * children of children where needed. updateRow() and deleteRowQuietly() put the record and its
 * children into one transaction, and a helper that returns false makes them return without a
 * commit, its reason left in the DbError. deleteRow() and reportUpdateFailure() turn the results
 * into messages and choices for the user.
 */
#include "data/Relations.h"

#include "data/SearchTable.h"
#include "platform/Prompter.h"
#include "platform/StandardMessages.h"

namespace kenby::Relations {

namespace {

using Schema::quoted;

// Text is empty when it has no characters, so a blank or "0" is not; any other type is empty when
// it converts to 0, as a date of 0 or a QVariant without a value does.
bool isEmptyValue(const QVariant& v)
{
    return v.typeId() == QMetaType::QString ? v.toString().isEmpty() : v.toLongLong() == 0;
}

// A Relation with its names looked up. The three lists run in parallel: entry i of each belongs to
// the same pair of linked fields, and values passed around for a link keep that order too. The
// pointers refer to the schema's definitions and are not owned.
struct Link {
    const TableDef* child = nullptr;
    const KeyDef* key = nullptr;
    QStringList childFields;
    QList<int> parentIndexes;
    QList<int> childIndexes;
};

// The child table is used without a check, so each relation must name one the schema has; the key
// may be absent, and matchCondition() allows for that.
Link resolve(const TableDef& parent, const Relation& rel)
{
    Link link;
    link.child = Schema::table(rel.child);
    link.key = Schema::key(rel.childKey);
    for (const auto& [from, to] : rel.links) {
        link.parentIndexes << parent.fieldIndex(from);
        link.childIndexes << link.child->fieldIndex(to);
        link.childFields << to;
    }
    return link;
}

// Children are found as the key finds them: text compared without regard to letter case.
QString matchCondition(const Link& link)
{
    // The terms come in link order, the order in which parentValues() delivers the values to bind.
    // Callers bind one value for each linked field and none for presentCondition().
    QStringList parts;
    for (int i : link.childIndexes)
        parts << Schema::equalTerm(*link.child, link.child->fields[i].name);
    // Spelled out so that the engine may use the key's index when the key leaves out empty
    // records; the children of a non-empty link always satisfy it.
    if (link.key && link.key->optional)
        parts << link.key->presentCondition();
    return parts.join(QStringLiteral(" AND "));
}

QVariantList parentValues(const Link& link, const Row& row)
{
    QVariantList out;
    for (int i : link.parentIndexes)
        out << row.values[i];
    return out;
}

// One filled value is enough to make a link real: a person with a last name but no first name and
// the number 0 still has memberships to follow.
bool allEmpty(const QVariantList& values)
{
    for (const QVariant& v : values)
        if (!isEmptyValue(v))
            return false;
    return true;
}

// Whether writing these fields of a child could move the child's own children.
bool feedsOwnRelations(const TableDef& child, const QStringList& fields, bool forDelete)
{
    for (const Relation& rel : all()) {
        if (rel.parent != child.name)
            continue;
        // A delete takes the whole row, so any relation with a delete rule counts, whatever the
        // fields.
        if (forDelete && rel.onDelete != Rule::None)
            return true;
        // A change matters only when it writes a field that a further relation starts from.
        // Renaming a category writes People.Category, which links People to none of its children,
        // so the answer there is false.
        if (!forDelete && rel.onChange != Rule::None)
            for (const auto& link : rel.links)
                if (fields.contains(link.first))
                    return true;
    }
    return false;
}

bool feedsSearchRows(const TableDef& child, const QStringList& fields)
{
    for (const QString& f : fields)
        if (SearchTable::holds(child.name, f))
            return true;
    return false;
}

// Rewrites the link fields of all matching children in one statement. Finding no child is a
// success; only a failed statement fills the error.
bool setWhere(Database& db, const Link& link, const QVariantList& newValues,
              const QVariantList& oldValues, DbError* error)
{
    QStringList sets;
    for (int i = 0; i < link.childFields.size(); ++i) {
        const QString& f = link.childFields[i];
        // Numbered placeholders let one bound value serve both the field and its sort key.
        sets << quoted(f) + QStringLiteral(" = ?%1").arg(i + 1);
        // The field's sort key is kept beside it.
        if (Schema::hasSortKey(*link.child, f))
            sets << quoted(Schema::sortKeyColumn(f)) +
                        QStringLiteral(" = kenby_key(?%1)").arg(i + 1);
    }
    // This statement goes past db.updateRow(), so it must raise the version itself for other
    // stations to notice the change.
    sets << QStringLiteral("_version = _version + 1");
    Query q(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                    .arg(quoted(link.child->name), sets.join(u", "), matchCondition(link)));
    // The new values take the first positions and the old ones follow. With the three fields of
    // People to Members, the new values are 1 to 3 and the condition's values start at 4.
    q.bindAll(newValues).bindAll(oldValues, int(newValues.size()) + 1);
    if (q.exec())
        return true;
    error->text = q.error();
    error->code = q.code();
    error->table = link.child->label();
    return false;
}

// Declared ahead because cascadeChange() and applyChange() call each other. The descent ends since
// Members, Log and Phones are parents of nothing in all().
bool applyChange(Database& db, const TableDef& table, const Row& before, const Row& after,
                 DbError* error);

bool cascadeChange(Database& db, const Link& link, const QVariantList& oldValues,
                   const QVariantList& newValues, DbError* error)
{
    // One statement for all the children, unless their own children or their search rows must
    // follow: the write of each record sees to those.
    if (!feedsOwnRelations(*link.child, link.childFields, false) &&
        !feedsSearchRows(*link.child, link.childFields))
        return setWhere(db, link, newValues, oldValues, error);
    // The children are all read before the first is written, as the writes change the very fields
    // they are found by.
    const QList<Row> children = db.selectRows(*link.child, matchCondition(link), oldValues);
    for (const Row& child : children) {
        Row changed = child;
        for (int i = 0; i < link.childIndexes.size(); ++i)
            changed.values[link.childIndexes[i]] = newValues[i];
        // The unchanged child serves as the "before" for its own children, which are still linked
        // by the old values.
        if (!db.updateRow(*link.child, changed, false, error) ||
            !applyChange(db, *link.child, child, changed, error))
            return false;
    }
    return true;
}

// Compares the link values before and after for each relation of the table. A new last name alone
// reaches only Members; a customer number changed from 12 to 15 reaches Members, Log and Phones.
bool applyChange(Database& db, const TableDef& table, const Row& before, const Row& after,
                 DbError* error)
{
    for (const Relation& rel : all()) {
        if (rel.parent != table.name || rel.onChange != Rule::Cascade)
            continue;
        const Link link = resolve(table, rel);
        const QVariantList oldValues = parentValues(link, before);
        const QVariantList newValues = parentValues(link, after);
        // An empty link refers to no one.
        if (oldValues == newValues || allEmpty(oldValues))
            continue;
        if (!cascadeChange(db, link, oldValues, newValues, error))
            return false;
    }
    return true;
}

// Sees to the children only; the caller deletes the row itself afterwards. Deleting a person
// removes the Log rows, clears the number in Phones and leaves Members as they are.
bool applyDelete(Database& db, const TableDef& table, const Row& row, DbError* error)
{
    for (const Relation& rel : all()) {
        if (rel.parent != table.name || rel.onDelete == Rule::None)
            continue;
        const Link link = resolve(table, rel);
        const QVariantList values = parentValues(link, row);
        // Without this, deleting a person with the number 0 would take every Log row whose number
        // is 0.
        if (allEmpty(values))
            continue;
        if (rel.onDelete == Rule::Cascade) {
            // Search rows need no test here, unlike in cascadeChange(), since a trigger keeps the
            // search table on deletions.
            if (!feedsOwnRelations(*link.child, link.childFields, true)) {
                Query q(db, QStringLiteral("DELETE FROM %1 WHERE %2")
                                .arg(quoted(link.child->name), matchCondition(link)));
                q.bindAll(values);
                if (!q.exec()) {
                    error->text = q.error();
                    error->code = q.code();
                    error->table = link.child->label();
                    return false;
                }
                continue;
            }
            // Each child's own children go first, while the child's values are still at hand to
            // find them.
            for (const Row& child : db.selectRows(*link.child, matchCondition(link), values))
                if (!applyDelete(db, *link.child, child, error) ||
                    !db.deleteRow(*link.child, child, error))
                    return false;
        } else {
            // Clearing is a change to empty values, so it runs through cascadeChange() and keeps
            // sort keys, versions and search rows right as any other change does.
            QVariantList empty;
            for (int i : link.childIndexes)
                empty << Schema::emptyValue(link.child->fields[i]);
            if (!cascadeChange(db, link, values, empty, error))
                return false;
        }
    }
    return true;
}

// For a transaction that could not be started; a commit that fails is reported as Failed instead.
UpdateResult transactionFailure(const TableDef& table, const QString& text)
{
    UpdateResult r;
    r.status = UpdateStatus::TransactionFailed;
    r.error.text = text;
    r.error.table = table.label();
    return r;
}

} // namespace

// Each entry gives parent, child, the child's key, the linked fields as parent and child names,
// then the rule for a change and the rule for a delete. Members has two parents, but they own
// different fields: List the list name, People the names and the number.
const QList<Relation>& all()
{
    using L = QList<QPair<QString, QString>>;
    auto s = [](const char* t) { return QString::fromLatin1(t); };
    static const QList<Relation> relations{
        {s("People"), s("Members"), s("MEM:KeyMembershipNames"),
         L{{s("LastName"), s("LastName")},
           {s("FirstName"), s("FirstName")},
           {s("CustomerNumber"), s("CustomerNum")}},
         Rule::Cascade, Rule::None},
        {s("People"), s("Log"), s("LOG:KeyCustomerNum"), L{{s("CustomerNumber"), s("CustomerNum")}},
         Rule::Cascade, Rule::Cascade},
        {s("People"), s("Phones"), s("PHO:KeyCustomerNumber"),
         L{{s("CustomerNumber"), s("CustomerNumber")}}, Rule::Cascade, Rule::Clear},
        {s("Category"), s("People"), s("PEO:KeyCategory"), L{{s("Category"), s("Category")}},
         Rule::Cascade, Rule::None},
        {s("List"), s("Members"), s("MEM:KeyListName"), L{{s("ListName"), s("ListName")}},
         Rule::Cascade, Rule::Cascade},
    };
    return relations;
}

// Writes the record first and then its children. If no value differs, nothing is written, no
// transaction is opened and the version stays as it was, yet the result counts as a success.
UpdateResult updateRow(Database& db, const TableDef& table, Row& edited, const Row& read)
{
    edited.pos = read.pos;
    if (edited.values == read.values)
        return {};
    Transaction t(db);
    if (!t.isActive())
        return transactionFailure(table, t.error());
    UpdateResult r;
    if (!db.updateRow(table, edited, true, &r.error)) {
        // Deleted elsewhere is changed elsewhere too: the same message, and what was typed stays.
        r.status = r.error.changedElsewhere || r.error.notFound ? UpdateStatus::ChangedElsewhere
                                                                : UpdateStatus::Failed;
        // Nothing was committed, so the record goes back to the position it was read at, and
        // another try is checked against that version again.
        edited.pos = read.pos;
        return r;
    }
    if (!applyChange(db, table, read, edited, &r.error)) {
        r.status = UpdateStatus::Failed;
        r.childFailed = true;
        edited.pos = read.pos;
        return r;
    }
    if (!t.commit()) {
        r.status = UpdateStatus::Failed;
        r.error.text = t.error();
        r.error.table = table.label();
        edited.pos = read.pos;
    }
    return r;
}

// Deletes without asking or telling the user anything, and leaves the outcome to the caller in the
// result.
UpdateResult deleteRowQuietly(Database& db, const TableDef& table, const Row& row)
{
    Transaction t(db);
    if (!t.isActive())
        return transactionFailure(table, t.error());
    UpdateResult r;
    // The rules act on the children of the record as it was read; a record changed or deleted
    // elsewhere since (its row id is never given to another) is left as it stands.
    const std::optional<Row> current = db.fetchRow(table, row.pos.id);
    if (!current || current->pos.version != row.pos.version) {
        r.status = UpdateStatus::ChangedElsewhere;
        r.error.table = table.label();
        r.error.changedElsewhere = current.has_value();
        r.error.notFound = !current;
        r.error.text = current ? QStringLiteral("Record Changed by Another Station")
                               : QStringLiteral("Record Not Found");
        return r;
    }
    // The children go before the record, and a failure among them is marked so that callers can
    // tell it from one of the record itself.
    if (!applyDelete(db, table, row, &r.error)) {
        r.status = UpdateStatus::Failed;
        r.childFailed = true;
        return r;
    }
    // The commit is tried only after a successful delete. An empty error text therefore points to
    // the commit, whose reason is held by the transaction.
    if (!db.deleteRow(table, row, &r.error) || !t.commit()) {
        if (r.error.text.isEmpty())
            r.error.text = t.error();
        r.error.table = table.label();
        r.status = UpdateStatus::Failed;
    }
    return r;
}

// Repeats the delete for as long as it fails and the user answers yes. Each round opens a
// transaction of its own with the same row as read.
DeleteStatus deleteRow(Database& db, const TableDef& table, const Row& row, bool confirm,
                       Prompter& prompter)
{
    if (confirm && prompter.ask(StandardMessages::confirmDelete()) != ButtonYes)
        return DeleteStatus::Cancelled;
    for (;;) {
        const UpdateResult r = deleteRowQuietly(db, table, row);
        if (r.ok())
            return DeleteStatus::Deleted;
        // Another try could not help here: the row still carries the old version and would be
        // refused again.
        if (r.status == UpdateStatus::ChangedElsewhere) {
            prompter.ask(StandardMessages::changedByAnotherStation());
            return DeleteStatus::Failed;
        }
        if (r.status == UpdateStatus::TransactionFailed)
            prompter.ask(StandardMessages::transactionCancelled(r.error.text, r.error.table));
        else
            prompter.ask(StandardMessages::recordNotDeleted(r.error.text, r.error.table));
        if (prompter.ask(StandardMessages::recordDeleteError()) != ButtonYes)
            return DeleteStatus::Failed;
    }
}

// Returns the button the caller should act on: ButtonOk when the write was done, ButtonCancel
// where no retry is offered, and otherwise the user's own answer.
int reportUpdateFailure(const UpdateResult& result, Prompter& prompter)
{
    switch (result.status) {
    case UpdateStatus::Done:
        return ButtonOk;
    case UpdateStatus::ChangedElsewhere:
        prompter.ask(StandardMessages::changedByAnotherStation());
        return ButtonCancel;
    case UpdateStatus::TransactionFailed:
        prompter.ask(StandardMessages::transactionCancelled(result.error.text, result.error.table));
        return ButtonCancel;
    case UpdateStatus::Failed:
        break;
    }
    prompter.ask(StandardMessages::recordNotUpdated(result.error.text, result.error.table));
    // When a child record failed, the message is shown but the retry question is not asked.
    if (result.childFailed)
        return ButtonCancel;
    return prompter.ask(StandardMessages::recordUpdateError());
}

} // namespace kenby::Relations
