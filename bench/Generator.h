#pragma once

#include "data/Records.h"

#include <QString>
#include <QStringList>

#include <random>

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

// Realistic people one at a time (names, companies, addresses, memos of a few hundred
// characters), derived fields filled, no customer number. Deterministic for a seed.
class PersonMaker {
public:
    explicit PersonMaker(QStringList categories = {}, QString bigCategory = {},
                         quint32 seed = 20261220);
    // The n-th person (from 0): every second one carries the big category when there is one.
    People make(int n);
    QString phoneNumber();
    QString callDescription(int words);
    Date dateIn(int year);

private:
    std::mt19937 m_rng;
    QStringList m_categories;
    QString m_bigCategory;
    Date m_firstOfYear;
};

// The category names of a card file: the big one first.
QStringList categoryNames(const CardFileSize& size, const QString& bigCategory);

// Fills an empty data file with a realistic card file (names, companies, addresses, memos of a
// few hundred characters, phones, categories, mailing lists, members and calls), in batched
// transactions. Deterministic for a given size. `bigCategory` (when given) is carried by half of
// the people.
void generateCardFile(Database& db, const CardFileSize& size = {},
                      const QString& bigCategory = QStringLiteral("Customers"));

// A card file of that many people (and the default rest), filled once per run and size and reused
// by the benchmarks that only read it.
Database& sharedCardFile(int people = 100000);

} // namespace kenby::bench
