#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kenby {
struct TableDef;
}

namespace kenby::SearchTable {

// PeopleSearch: a narrow copy of the names a substring search looks through (last name, company
// name, title), folded by Collation::fold(), one row per person under the person's row id, so that
// a search over every person reads a few bytes per person instead of whole records. The paths that
// add and change people write it themselves (Database::insertRow, Database::updateRow and the set
// writes of a mass change), since a trigger on every written person costs a bulk load more than a
// fifth of its time; a deletion keeps it in step by a trigger. The card file is written through
// these paths alone, which keep its sort keys and its search rows beside the records.

// The People fields it holds.
const QStringList& fields();
bool holds(const QString& tableName, const QString& field);

// Its table and trigger (idempotent), and the statement that fills it again from People.
QStringList schema();
QString rebuild();

// Whether new rows of this table have a search row to write.
bool follows(const TableDef& table);
// The field indexes of a People row the search row is made of, in the insert's order.
const QList<int>& sourceIndexes();
// "INSERT INTO PeopleSearch ...": bind the person's row id, then the texts of sourceIndexes().
QString insertOne();
// The same insert with the texts bound folded already (Collation::appendFolded()).
QString insertFolded();
// "UPDATE PeopleSearch ...": the same binding, for a changed person.
QString updateOne();
// "UPDATE PeopleSearch SET field = ? WHERE _id IN (?, ...)" for count people: bind
// Collation::fold() of the new text, then the row ids. Unless undoable, the embedded file's
// statement keeps no journal to undo itself alone when it fails ("UPDATE OR FAIL"): the caller
// undoes its transaction instead, as a chunked write does to spare a copy of every page it touches.
QString setField(const QString& field, int count, bool undoable = true);

// "SELECT _id FROM PeopleSearch WHERE instr(field, ?) > 0": bind Collation::fold() of the text.
QString matchingIds(const QString& field);
// "SELECT _id, field FROM PeopleSearch": every person's folded text of that field.
QString foldedTexts(const QString& field);

} // namespace kenby::SearchTable
