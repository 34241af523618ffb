#pragma once

#include <QList>
#include <QStringList>

namespace kenby {
struct TableDef;
}

namespace kenby::PgSchema {

// The functions a PostgreSQL card file needs beside its tables, in the server's own language:
// kenby_key() gives the very bytes Collation::sortKey() gives (its folding tables written out as
// translate() maps), so that a statement that writes a key field writes its key column with it, and
// keys order exactly as the embedded file's; kenby_fold() is Collation::fold(); instr() is the
// embedded engine's substring position.
QStringList functions();

// The search table of folded names and the trigger that keeps it on deletions, as the embedded
// file has them; made again when a card file of an older layout is opened.
QStringList searchTable();
// A person's INSERT (its values bound first) that also writes the person's search row: bind the
// folded search fields (Collation::fold()) after the record's values.
QString insertWithSearchRow(const QString& insert);
// A person's UPDATE (ending "RETURNING _version", its values, id and version bound first) that
// also writes the person's search row: bind the folded search fields after them. Answers the new
// version, or no row when the person was not written.
QString updateWithSearchRow(const QString& update);

// Many new rows in one statement each, so that the server parses and plans once for all of them:
// `count` new ids of a table (bind the count), the rows with those ids (_id, the fields, then the
// sort keys of keyedFields() as Collation::sortKey() makes them from the stored text, a row after
// another), and their search rows (_id and the folded search fields).
QString reserveIds(const TableDef& table);
QString insertRows(const TableDef& table, int count);
// The indexes of a table's fields whose sort keys it keeps, in field order.
const QList<int>& keyedFields(const TableDef& table);
QString insertSearchRows(int count);

// Each table's count of rows, kept by the server as rows come and go: a server counts a table by
// walking an index, some milliseconds for every hundred thousand rows, where the embedded file
// reads its count from the index's pages. Every statement that inserts or deletes rows adds one
// entry with the difference (an entry of its own, so that stations writing at once never wait
// for each other), and the sum of a table's entries is its count. Made for tables that do not
// keep one yet, each first counted once, within the caller's transaction.
QStringList rowCounts(const QStringList& tables);
// The sum of a table's entries and how many entries all tables have, as two columns of a
// statement.
QString keptCountColumns(const QString& table);
// Folds each table's entries into one, waiting for no other station: an entry another station is
// folding meanwhile is left to it.
QString foldKeptCount();

} // namespace kenby::PgSchema
