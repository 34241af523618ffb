#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kenby {

class Database;
struct People;

// Finding people entered twice. Candidates are found by blocking: each person is filed under a
// few folded keys (its name's words in any order, a surname with an initial, each e-mail address,
// the last seven digits of each phone), and only people sharing a key are compared, so that the
// work grows with the card file and not with its square.
namespace Duplicates {

enum Reason : unsigned {
    SameName = 1,    // the same words, in any order, regardless of case and accents
    InitialName = 2, // the same but for an initial standing for a first name
    SameEmail = 4,   // one of the two addresses in common, regardless of case
    SamePhone = 8,   // office, mobile or home number ending in the same seven digits or more
};

// What a person is compared by.
struct Person {
    qint64 id = 0;
    qint32 customerNumber = 0;
    QString lastName;
    QString firstName;
    QStringList emails; // up to two, empty ones left out or not
    QStringList phones; // office, mobile, home as typed
};

struct Candidate {
    Person first; // the lower customer number (then row id)
    Person second;
    int score = 0; // 1 to 100
    unsigned reasons = 0;
    QString reasonText() const; // "name, e-mail"
};

// Lower-case words of a name without accents or punctuation ("Jöhn O'Brien" gives
// "john", "o", "brien"), in their order.
QStringList nameWords(const QString& text);
// The digits of a phone number.
QString phoneDigits(const QString& text);

// How alike two people are: 0 when not at all; the reasons found go to *reasons.
int score(const Person& a, const Person& b, unsigned* reasons = nullptr);

// Candidate pairs among the people, best first (score, then customer numbers).
QList<Candidate> find(const QList<Person>& people);
// The same over the People table of a data file.
QList<Candidate> find(Database& db);

struct MergeResult {
    bool ok = false;
    QString error;       // why nothing was changed
    int phones = 0;      // extra phones moved
    int calls = 0;       // calls moved
    int memberships = 0; // memberships moved
    int doubled = 0;     // memberships dropped: the kept person was in that list already
};

// Merges `other` into `kept`, both as read: the kept person takes the other's extra phones, call
// log and memberships (a list it is in already keeps its own membership), and the other is
// deleted. All in one transaction: on any failure, including a record changed elsewhere since it
// was read, nothing is changed.
MergeResult merge(Database& db, const People& kept, const People& other);

} // namespace Duplicates

} // namespace kenby
