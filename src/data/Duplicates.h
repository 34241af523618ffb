#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace kenby {

class Database;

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

// A pair found: who (row ids and customer numbers) and why; what is shown of the two people is
// read when it is shown.
struct Candidate {
    qint64 firstId = 0; // the lower customer number (then row id)
    qint64 secondId = 0;
    qint32 firstNumber = 0;
    qint32 secondNumber = 0;
    int score = 0; // 1 to 100
    unsigned reasons = 0;
    QString reasonText() const; // "name, e-mail"
};

QString reasonText(unsigned reasons);

// Lower-case words of a name without accents or punctuation ("Jöhn O'Brien" gives
// "john", "o", "brien"), in their order.
QStringList nameWords(const QString& text);
// The digits of a phone number.
QString phoneDigits(const QString& text);

// How alike two people are: 0 when not at all; the reasons found go to *reasons.
int score(const Person& a, const Person& b, unsigned* reasons = nullptr);

// The search in steps of bounded work, so that a window can show its progress and stop it:
//
//     Duplicates::Finder finder(db);
//     while (finder.step())
//         progress.setPercent(finder.percent());
//     if (finder.failed()) ... finder.error() ...
//     QList<Candidate> pairs = finder.takeResult();
class Finder {
public:
    // Over the People table of a data file, leaving out the pairs dismissed as not duplicates.
    // The table is read in one snapshot, however many steps it takes.
    explicit Finder(Database& db);
    explicit Finder(QList<Person> people);
    ~Finder();
    Finder(const Finder&) = delete;
    Finder& operator=(const Finder&) = delete;

    // Does the next share of the work; false once the search is over (done or failed).
    bool step();
    int percent() const;
    bool failed() const;
    QString error() const;
    // The candidate pairs, best first (score, then customer numbers).
    QList<Candidate> takeResult();

private:
    struct State;
    std::unique_ptr<State> d;
};

// Candidate pairs among the people, best first.
QList<Candidate> find(const QList<Person>& people);
// The same over the People table of a data file, without the dismissed pairs.
QList<Candidate> find(Database& db, QString* error = nullptr);

// Remembers in the data file that two people are not the same person: the pair is not found
// again. False, with the reason, when it could not be written.
bool dismiss(Database& db, qint64 firstId, qint64 secondId, QString* error = nullptr);

} // namespace Duplicates

} // namespace kenby
