#include "data/Duplicates.h"

#include "data/Database.h"
#include "data/Records.h"
#include "data/Schema.h"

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
constexpr qsizetype kWholeBlock = 32;
constexpr qsizetype kWindow = 8;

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
    const auto initial = [](const QString& w) { return w.size() == 1; };
    if (std::none_of(a.begin(), a.end(), initial) && std::none_of(b.begin(), b.end(), initial))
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

    struct Found {
        qsizetype x, y;
        int points;
        unsigned reasons;
    };
    QSet<quint64> seen;
    seen.reserve(people.size() * 4);
    QList<Found> found;
    auto consider = [&](qsizetype x, qsizetype y) {
        if (x == y)
            return;
        if (x > y)
            std::swap(x, y);
        const quint64 pair = (quint64(x) << 32) | quint64(y);
        if (seen.contains(pair))
            return;
        seen.insert(pair);
        unsigned reasons = 0;
        const int points = scoreFolded(folded[x], folded[y], &reasons);
        if (points > 0)
            found.append({x, y, points, reasons});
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

    // Sorted while small; the people are copied into the candidates last.
    const auto before = [&](qsizetype x, qsizetype y) {
        return std::make_pair(people[x].customerNumber, people[x].id) <
               std::make_pair(people[y].customerNumber, people[y].id);
    };
    for (Found& f : found)
        if (before(f.y, f.x))
            std::swap(f.x, f.y);
    std::sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
        if (a.points != b.points)
            return a.points > b.points;
        if (a.x != b.x)
            return before(a.x, b.x);
        return before(a.y, b.y);
    });
    QList<Candidate> out;
    out.reserve(found.size());
    for (const Found& f : std::as_const(found))
        out.append({people[f.x], people[f.y], f.points, f.reasons});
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

MergeResult merge(Database& db, const People& kept, const People& other)
{
    MergeResult result;
    auto fail = [&](const QString& text) {
        result = MergeResult{};
        result.error = text;
        return result;
    };
    if (kept.pos.id == other.pos.id || kept.CustomerNumber == other.CustomerNumber)
        return fail(QStringLiteral("A person cannot be merged with itself."));
    Transaction transaction(db);
    if (!transaction.isActive())
        return fail(transaction.error());
    // The kept person must still be as read: its children are about to point at it.
    const auto current = db.fetch<People>(kept.pos.id);
    if (!current || current->pos.version != kept.pos.version)
        return fail(QStringLiteral("The kept person was changed or deleted elsewhere."));

    DbError e;
    const QVariantList byOther{other.CustomerNumber};
    for (Phones ph : db.select<Phones>(QStringLiteral("CustomerNumber = ?"), byOther)) {
        ph.CustomerNumber = kept.CustomerNumber;
        if (!db.update(ph, true, &e))
            return fail(e.text);
        ++result.phones;
    }
    for (Log call : db.select<Log>(QStringLiteral("CustomerNum = ?"), byOther)) {
        call.CustomerNum = kept.CustomerNumber;
        if (!db.update(call, true, &e))
            return fail(e.text);
        ++result.calls;
    }
    const QString inList = QStringLiteral("CustomerNum = ? AND ") +
                           Schema::equalTerm(Members::table(), QStringLiteral("ListName"));
    for (Members m : db.select<Members>(QStringLiteral("CustomerNum = ?"), byOther)) {
        if (db.count(Members::table(), inList, {kept.CustomerNumber, m.ListName.str()}) > 0) {
            if (!db.remove(m, &e))
                return fail(e.text);
            ++result.doubled;
            continue;
        }
        // A membership carries its person's names and company as they are now.
        m.CustomerNum = kept.CustomerNumber;
        m.LastName = kept.LastName;
        m.FirstName = kept.FirstName;
        m.CompanyName = kept.CompanyName;
        if (!db.update(m, true, &e))
            return fail(e.text);
        ++result.memberships;
    }
    if (!db.remove(other, &e))
        return fail(e.changedElsewhere || e.notFound
                        ? QStringLiteral("The other person was changed or deleted elsewhere.")
                        : e.text);
    if (!transaction.commit())
        return fail(transaction.error());
    result.ok = true;
    return result;
}

} // namespace kenby::Duplicates
