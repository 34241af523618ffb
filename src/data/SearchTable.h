#pragma once

#include <QString>
#include <QStringList>

namespace kenby::SearchTable {

// PeopleSearch: a narrow copy of the names a substring search looks through (last name, company
// name, title), folded by Collation::fold(), one row per person under the person's row id, so that
// a search over every person reads a few bytes per person instead of whole records. The file keeps
// it by triggers on People: every write of People, by whatever path, keeps it in step.

// The People fields it holds.
const QStringList& fields();
bool holds(const QString& tableName, const QString& field);

// Its table and triggers (idempotent), and the statement that fills it again from People.
QStringList schema();
QString rebuild();

// "SELECT _id FROM PeopleSearch WHERE instr(field, ?) > 0": bind Collation::fold() of the text.
QString matchingIds(const QString& field);
// "SELECT _id, field FROM PeopleSearch": every person's folded text of that field.
QString foldedTexts(const QString& field);

} // namespace kenby::SearchTable
