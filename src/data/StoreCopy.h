#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace kenby {

class Database;

// Copies a whole card file from one store to another (the data file to a server and back, a
// server's card file into its backup file): every record of every table with its id, version
// and fields as they stand, so that the copy is the same card file.
namespace StoreCopy {

// The number of records of each table, in Schema::tables() order; empty on an error.
QList<qint64> counts(Database& db, QString* error = nullptr);
// Records in all tables together (-1 on an error).
qint64 total(Database& db, QString* error = nullptr);

// Copies from into to, which must hold no records, in one transaction on to: either the whole
// card file arrives, with each table's count checked against the source's, or nothing does (and a
// target opened with Database::Access::Fill keeps not even its empty tables).
// The source is read in one snapshot and never written. progress, when given, hears the number
// of records copied so far now and then.
bool copy(Database& from, Database& to, QString* error,
          const std::function<void(qint64 copied, qint64 total)>& progress = {});

} // namespace StoreCopy

} // namespace kenby
