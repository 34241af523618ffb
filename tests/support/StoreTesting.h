#pragma once

#include <QString>
#include <QStringList>

namespace kenby {
class Database;
}

namespace kenby::test {

// Fills an empty card file with a little of everything: people (one deleted, so ids have a gap;
// one changed, so versions differ; accented names and a long memo), their phones, categories, a
// mailing list with members and call-log rows.
void fillSample(Database& db);

// Every record of every table as text (table, id, version and every field), in id order: two
// card files that give the same dump hold the same records.
QStringList dump(Database& db);

} // namespace kenby::test
