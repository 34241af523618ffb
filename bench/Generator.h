#pragma once

#include <QString>

namespace kenby {
class Database;
}

namespace kenby::bench {

struct CardFileSize {
    int people = 100000;
    int categories = 40;
    int lists = 30;
    int membersPerList = 500;
    int phonesEvery = 3; // one extra phone for every third person
    int callsEvery = 2;  // two calls for every second person
};

// Fills an empty data file with a realistic card file (names, companies, addresses, memos of a
// few hundred characters, phones, categories, mailing lists, members and calls), in batched
// transactions. Deterministic for a given size. `bigCategory` (when given) is carried by half of
// the people.
void generateCardFile(Database& db, const CardFileSize& size = {},
                      const QString& bigCategory = QStringLiteral("Customers"));

// A data file at path filled once per run and reused by the benchmarks that only read it.
Database& sharedCardFile();

} // namespace kenby::bench
