#include "data/Duplicates.h"

#include "data/Database.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace kenby::Duplicates {

namespace {

constexpr int kSameNamePoints = 60;
constexpr int kInitialPoints = 40;
constexpr int kEmailPoints = 50;
constexpr int kPhonePoints = 30;
constexpr int kPhoneDigits = 7;
// A block larger than this (a common surname, a company's switchboard) is compared only between
// near neighbours in name order, so that one crowded key cannot make the run quadratic.
constexpr qsizetype kWholeBlock = 64;
constexpr qsizetype kWindow = 16;

// What a person is compared by, folded once.
struct Folded {
    QStringList words;  // name words, in order
    QString nameKey;    // the words sorted, joined
    QStringList emails; // case-folded, none empty
    QStringList phones; // digits, seven or more
};

QString foldedEmail(const QString& text)
{
    return text.trimmed().toCaseFolded();
}

Folded fold(const Person& p)
{
    Folded f;
    f.words = nameWords(p.lastName + QLatin1Char(' ') + p.firstName);
    QStringList sorted = f.words;
    sorted.sort();
    f.nameKey = sorted.join(QLatin1Char(' '));
    for (const QString& e : p.emails) {
        const QString folded = foldedEmail(e);
        if (!folded.isEmpty() && !f.emails.contains(folded))
            f.emails.append(folded);
    }
    for (const QString& ph : p.phones) {
        const QString digits = phoneDigits(ph);
        if (digits.size() >= kPhoneDigits && !f.phones.contains(digits))
            f.phones.append(digits);
    }
    return f;
}

// The same words but for initials standing for whole words ("j smith" and "john smith"), with at
// least one whole word in common: an initial alone says too little.
bool sameButInitials(QStringList a, QStringList b)
{
    if (a.size() != b.size() || a.size() < 2)
        return false;
    int whole = 0;
    for (qsizetype i = a.size() - 1; i >= 0; --i) {
        const qsizetype j = b.indexOf(a[i]);
        if (j >= 0 && a[i].size() > 1) {
            ++whole;
            a.removeAt(i);
            b.removeAt(j);
        }
    }
    if (whole == 0)
        return false;
    // What is left pairs up as an initial and a word it begins (or the same initial).
    for (const QString& x : std::as_const(a)) {
        qsizetype match = -1;
        for (qsizetype j = 0; j < b.size() && match < 0; ++j) {
            const QString& y = b[j];
            if ((x.size() == 1 || y.size() == 1) && x.front() == y.front())
                match = j;
        }
        if (match < 0)
            return false;
        b.removeAt(match);
    }
    return true;
}

bool samePhone(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    return n >= kPhoneDigits && QStringView(a).right(n) == QStringView(b).right(n);
}

int scoreFolded(const Folded& a, const Folded& b, unsigned* reasons)
{
    unsigned r = 0;
    int points = 0;
    if (!a.nameKey.isEmpty() && a.nameKey == b.nameKey) {
        r |= SameName;
        points += kSameNamePoints;
    } else if (sameButInitials(a.words, b.words)) {
        r |= InitialName;
        points += kInitialPoints;
    }
    if (std::any_of(a.emails.begin(), a.emails.end(),
                    [&](const QString& e) { return b.emails.contains(e); })) {
        r |= SameEmail;
        points += kEmailPoints;
    }
    bool phone = false;
    for (const QString& x : a.phones)
        for (const QString& y : b.phones)
            phone = phone || samePhone(x, y);
    if (phone) {
        r |= SamePhone;
        points += kPhonePoints;
    }
    if (reasons)
        *reasons = r;
    return std::min(points, 100);
}

// The keys a person is filed under: only people sharing one are ever compared.
QStringList blockKeys(const Folded& f)
{
    QStringList keys;
    if (!f.nameKey.isEmpty())
        keys.append(QStringLiteral("n:") + f.nameKey);
    // A surname (any whole word, the order being unknown) with the initial of another word.
    const qsizetype words = std::min<qsizetype>(f.words.size(), 4);
    for (qsizetype i = 0; i < words; ++i) {
        if (f.words[i].size() < 2)
            continue;
        for (qsizetype j = 0; j < words; ++j)
            if (j != i)
                keys.append(QStringLiteral("i:") + f.words[i] + QLatin1Char('|') +
                            f.words[j].front());
    }
    for (const QString& e : f.emails)
        keys.append(QStringLiteral("e:") + e);
    for (const QString& p : f.phones)
        keys.append(QStringLiteral("p:") + p.right(kPhoneDigits));
    keys.removeDuplicates();
    return keys;
}

} // namespace

QString Candidate::reasonText() const
{
    QStringList parts;
    if (reasons & SameName)
        parts << QStringLiteral("name");
    if (reasons & InitialName)
        parts << QStringLiteral("name with initials");
    if (reasons & SameEmail)
        parts << QStringLiteral("e-mail");
    if (reasons & SamePhone)
        parts << QStringLiteral("phone");
    return parts.join(QStringLiteral(", "));
}

QStringList nameWords(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QStringList words;
    QString word;
    for (const QChar c : decomposed) {
        if (c.isMark())
            continue;
        if (c.isLetterOrNumber()) {
            word.append(c);
        } else if (!word.isEmpty()) {
            words.append(word.toCaseFolded());
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.append(word.toCaseFolded());
    return words;
}

QString phoneDigits(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits;
}

int score(const Person& a, const Person& b, unsigned* reasons)
{
    return scoreFolded(fold(a), fold(b), reasons);
}

QList<Candidate> find(const QList<Person>& people)
{
    QList<Folded> folded;
    folded.reserve(people.size());
    QHash<QString, QList<qsizetype>> blocks;
    for (qsizetype i = 0; i < people.size(); ++i) {
        folded.append(fold(people[i]));
        for (const QString& key : blockKeys(folded.last()))
            blocks[key].append(i);
    }

    QSet<quint64> seen;
    QList<Candidate> out;
    auto consider = [&](qsizetype x, qsizetype y) {
        if (x == y)
            return;
        if (x > y)
            std::swap(x, y);
        if (seen.contains((quint64(x) << 32) | quint64(y)))
            return;
        seen.insert((quint64(x) << 32) | quint64(y));
        unsigned reasons = 0;
        const int points = scoreFolded(folded[x], folded[y], &reasons);
        if (points <= 0)
            return;
        const Person* a = &people[x];
        const Person* b = &people[y];
        if (std::make_pair(b->customerNumber, b->id) < std::make_pair(a->customerNumber, a->id))
            std::swap(a, b);
        out.append({*a, *b, points, reasons});
    };
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        QList<qsizetype>& members = it.value();
        if (members.size() < 2)
            continue;
        if (members.size() <= kWholeBlock) {
            for (qsizetype i = 0; i < members.size(); ++i)
                for (qsizetype j = i + 1; j < members.size(); ++j)
                    consider(members[i], members[j]);
            continue;
        }
        std::sort(members.begin(), members.end(), [&](qsizetype x, qsizetype y) {
            return std::make_pair(folded[x].nameKey, x) < std::make_pair(folded[y].nameKey, y);
        });
        for (qsizetype i = 0; i < members.size(); ++i)
            for (qsizetype j = i + 1; j < members.size() && j <= i + kWindow; ++j)
                consider(members[i], members[j]);
    }

    std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score)
            return a.score > b.score;
        return std::make_tuple(a.first.customerNumber, a.second.customerNumber, a.first.id,
                               a.second.id) < std::make_tuple(b.first.customerNumber,
                                                              b.second.customerNumber, b.first.id,
                                                              b.second.id);
    });
    return out;
}

QList<Candidate> find(Database& db)
{
    QList<Person> people;
    Query q(db, QStringLiteral("SELECT _id, CustomerNumber, LastName, FirstName, EmailAddress, "
                               "Email2, OfficePhone, MobilePhone, HomePhone FROM People"));
    while (q.next()) {
        Person p;
        p.id = q.integer(0);
        p.customerNumber = qint32(q.integer(1));
        p.lastName = q.text(2);
        p.firstName = q.text(3);
        p.emails = {q.text(4), q.text(5)};
        p.phones = {q.text(6), q.text(7), q.text(8)};
        people.append(std::move(p));
    }
    return find(people);
}

} // namespace kenby::Duplicates
