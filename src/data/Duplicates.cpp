#include "data/Duplicates.h"

#include "data/Database.h"
#include "data/Records.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>
#include <vector>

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
// The share of work one step does.
constexpr int kRowsPerStep = 10000;
constexpr qsizetype kPairsPerStep = 200000;

// What a person is compared by, folded once.
struct Folded {
    QStringList words; // name words, in order
    QString nameKey;   // the words sorted, joined
    quint64 nameHash = 0;
    bool hasInitial = false;  // a word of one letter
    QStringList emails;       // case-folded, none empty
    QList<quint64> emailHash; // of each address
    QStringList phones;       // digits, seven or more
};

// The part of a person that most comparisons need, small and flat: most pairs are told apart or
// alike by these numbers alone, without reaching for the texts. Names and addresses compare by
// their 64-bit hashes; two different texts sharing one is too unlikely to matter, and would only
// show the user one more pair.
struct Brief {
    quint64 name = 0;      // hash of the name key; 0 without a name
    quint64 email[2] = {}; // hashes of up to two addresses; 0 unused
    quint32 phone[3] = {}; // the last seven digits of up to three numbers, plus one; 0 unused
    quint8 longPhones = 0; // bit i: number i has more than seven digits
    quint8 words = 0;
    bool hasInitial = false;
};

// A 64-bit hash of a text (FNV-1a with a final mix): block keys are compared as these numbers,
// so that filing a person costs no string copies. A collision only puts two people in one block,
// where the score tells them apart.
quint64 mix(quint64 h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

quint64 hashText(QStringView text, quint64 kind)
{
    quint64 h = 0xcbf29ce484222325ULL ^ (kind * 0x9e3779b97f4a7c15ULL);
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 0x100000001b3ULL;
    }
    return mix(h);
}

enum KeyKind : quint64 { NameKey = 1, InitialKey = 2, EmailKey = 3, PhoneKey = 4 };

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

void appendWords(QStringView text, QStringList& words)
{
    // Plain ASCII, the usual case, needs neither decomposition nor Unicode case folding.
    if (isAscii(text)) {
        QString word;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
                word.append(c);
            } else if (u >= 'A' && u <= 'Z') {
                word.append(QChar(u + ('a' - 'A')));
            } else if (!word.isEmpty()) {
                words.append(word);
                word.clear();
            }
        }
        if (!word.isEmpty())
            words.append(word);
        return;
    }
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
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
}

Folded fold(const QString& lastName, const QString& firstName, const QStringList& emails,
            const QStringList& phones)
{
    Folded f;
    appendWords(lastName, f.words);
    appendWords(firstName, f.words);
    QStringList sorted = f.words;
    sorted.sort();
    f.nameKey = sorted.join(QLatin1Char(' '));
    f.nameHash = f.nameKey.isEmpty() ? 0 : hashText(f.nameKey, NameKey);
    f.hasInitial =
        std::any_of(f.words.begin(), f.words.end(), [](const QString& w) { return w.size() == 1; });
    for (const QString& e : emails) {
        const QString folded = e.trimmed().toCaseFolded();
        if (!folded.isEmpty() && !f.emails.contains(folded)) {
            f.emails.append(folded);
            f.emailHash.append(hashText(folded, EmailKey));
        }
    }
    for (const QString& ph : phones) {
        const QString digits = phoneDigits(ph);
        if (digits.size() >= kPhoneDigits && !f.phones.contains(digits))
            f.phones.append(digits);
    }
    return f;
}

Folded fold(const Person& p)
{
    return fold(p.lastName, p.firstName, p.emails, p.phones);
}

Brief brief(const Folded& f)
{
    Brief b;
    b.name = f.nameHash;
    for (qsizetype i = 0; i < f.emailHash.size() && i < 2; ++i)
        b.email[i] = f.emailHash[i];
    for (qsizetype i = 0; i < f.phones.size() && i < 3; ++i) {
        b.phone[i] = QStringView(f.phones[i]).right(kPhoneDigits).toUInt() + 1;
        if (f.phones[i].size() > kPhoneDigits)
            b.longPhones |= quint8(1u << i);
    }
    b.words = quint8(std::min<qsizetype>(f.words.size(), 255));
    b.hasInitial = f.hasInitial;
    return b;
}

// The same words but for initials standing for whole words ("j smith" and "john smith"), with at
// least one whole word in common: an initial alone says too little.
bool sameButInitials(const Folded& fa, const Folded& fb)
{
    if (fa.words.size() != fb.words.size() || fa.words.size() < 2)
        return false;
    if (!fa.hasInitial && !fb.hasInitial)
        return false;
    QStringList a = fa.words;
    QStringList b = fb.words;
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

int scoreBrief(const Brief& a, const Brief& b, const Folded& fa, const Folded& fb,
               unsigned* reasons)
{
    unsigned r = 0;
    int points = 0;
    if (a.name != 0 && a.name == b.name) {
        r |= SameName;
        points += kSameNamePoints;
    } else if ((a.hasInitial || b.hasInitial) && a.words == b.words && a.words >= 2 &&
               sameButInitials(fa, fb)) {
        r |= InitialName;
        points += kInitialPoints;
    }
    bool email = false;
    for (const quint64 x : a.email)
        for (const quint64 y : b.email)
            email = email || (x != 0 && x == y);
    if (email) {
        r |= SameEmail;
        points += kEmailPoints;
    }
    bool phone = false;
    for (int i = 0; i < 3 && !phone; ++i)
        for (int j = 0; j < 3 && !phone; ++j)
            if (a.phone[i] != 0 && a.phone[i] == b.phone[j])
                // The last seven agree: longer numbers must agree as far as the shorter goes.
                phone = !((a.longPhones >> i) & 1) || !((b.longPhones >> j) & 1) ||
                        samePhone(fa.phones[i], fb.phones[j]);
    if (phone) {
        r |= SamePhone;
        points += kPhonePoints;
    }
    if (reasons)
        *reasons = r;
    return std::min(points, 100);
}

struct Filed {
    quint64 key;
    quint32 person;
    bool operator<(const Filed& o) const
    {
        return key < o.key || (key == o.key && person < o.person);
    }
};

// The keys a person is filed under: only people sharing one are ever compared.
void fileUnder(const Folded& f, quint32 person, std::vector<Filed>& out)
{
    const size_t first = out.size();
    if (f.nameHash)
        out.push_back({f.nameHash, person});
    // A surname (any whole word, the order being unknown) with the initial of another word.
    const qsizetype words = std::min<qsizetype>(f.words.size(), 4);
    for (qsizetype i = 0; i < words; ++i) {
        if (f.words[i].size() < 2)
            continue;
        const quint64 word = hashText(f.words[i], InitialKey);
        for (qsizetype j = 0; j < words; ++j)
            if (j != i)
                out.push_back({mix(word ^ f.words[j].front().unicode()), person});
    }
    for (const quint64 e : f.emailHash)
        out.push_back({e, person});
    for (const QString& p : f.phones)
        out.push_back({hashText(QStringView(p).right(kPhoneDigits), PhoneKey), person});
    // One person under one key once, however many ways it got there.
    std::sort(out.begin() + qsizetype(first), out.end());
    out.erase(std::unique(out.begin() + qsizetype(first), out.end(),
                          [](const Filed& a, const Filed& b) { return a.key == b.key; }),
              out.end());
}

// Sorts numbers by their low `bits` bits, twelve at a time.
void radixSort(std::vector<quint64>& values, int bits)
{
    constexpr int kDigit = 12;
    std::vector<quint64> scratch(values.size());
    for (int shift = 0; shift < bits; shift += kDigit) {
        std::vector<size_t> count((size_t(1) << kDigit) + 1, 0);
        const quint64 mask = (quint64(1) << kDigit) - 1;
        for (const quint64 v : values)
            ++count[((v >> shift) & mask) + 1];
        for (size_t i = 1; i < count.size(); ++i)
            count[i] += count[i - 1];
        for (const quint64 v : values)
            scratch[count[(v >> shift) & mask]++] = v;
        values.swap(scratch);
    }
}

int bitsFor(quint64 n)
{
    int bits = 1;
    while (bits < 64 && (quint64(1) << bits) <= n)
        ++bits;
    return bits;
}

} // namespace

struct Finder::State {
    enum class Phase { Read, Block, Score, Order, Done };
    Phase phase = Phase::Read;
    QString error;

    // Read from a data file, or given.
    Database* db = nullptr;
    std::optional<Query> rows;
    qint64 expected = 0;
    QList<Person> given;
    qsizetype nextGiven = 0;
    QSet<std::pair<qint64, qint64>> dismissed;

    // Per person, in the order read.
    std::vector<qint64> ids;
    std::vector<qint32> numbers;
    std::vector<Folded> folded;
    std::vector<Brief> briefs;

    std::vector<quint64> pairs; // (x << pairShift) | y, x < y, people by their place above
    int pairShift = 32;
    size_t nextPair = 0;
    struct Found {
        quint32 first, second; // ranks in customer number order
        quint8 points, reasons;
    };
    std::vector<Found> found;
    std::vector<quint32> rank;   // a person's place in customer number order
    std::vector<quint32> byRank; // the person at a place
    QList<Candidate> result;

    void add(qint64 id, qint32 number, Folded f)
    {
        ids.push_back(id);
        numbers.push_back(number);
        briefs.push_back(brief(f));
        folded.push_back(std::move(f));
    }
    void read();
    void block();
    void score();
    void order();
    int percent() const;
};

void Finder::State::read()
{
    if (!db) {
        const qsizetype end = std::min(given.size(), nextGiven + kRowsPerStep);
        for (; nextGiven < end; ++nextGiven) {
            const Person& p = given[nextGiven];
            add(p.id, p.customerNumber, fold(p));
        }
        if (nextGiven >= given.size()) {
            given.clear();
            phase = Phase::Block;
        }
        return;
    }
    if (!rows) {
        // One statement reads the people over all the steps: it reads one card file.
        expected = db->count(People::table());
        Query dismissedPairs(
            *db, QStringLiteral(R"(SELECT "FirstId", "SecondId" FROM "NotDuplicates")"));
        while (dismissedPairs.next())
            dismissed.insert({dismissedPairs.integer(0), dismissedPairs.integer(1)});
        if (!dismissedPairs.ok()) {
            error = dismissedPairs.error();
            phase = Phase::Done;
            return;
        }
        rows.emplace(*db,
                     QStringLiteral(R"(SELECT _id, "CustomerNumber", "LastName", "FirstName", )"
                                    R"("EmailAddress", "Email2", "OfficePhone", "MobilePhone", )"
                                    R"("HomePhone" FROM "People")"));
        ids.reserve(size_t(expected));
        numbers.reserve(size_t(expected));
        folded.reserve(size_t(expected));
        briefs.reserve(size_t(expected));
    }
    Query& q = *rows;
    const auto text = [&q](int column) { return QString::fromUtf8(q.utf8(column)); };
    for (int n = 0; n < kRowsPerStep; ++n) {
        if (!q.next()) {
            if (!q.ok()) {
                error = q.error();
                phase = Phase::Done;
            } else {
                phase = Phase::Block;
            }
            rows.reset();
            return;
        }
        add(q.integer(0), qint32(q.integer(1)),
            fold(text(2), text(3), {text(4), text(5)}, {text(6), text(7), text(8)}));
    }
}

void Finder::State::block()
{
    const size_t n = folded.size();
    std::vector<Filed> filed;
    filed.reserve(n * 6);
    for (size_t i = 0; i < n; ++i)
        fileUnder(folded[i], quint32(i), filed);
    std::sort(filed.begin(), filed.end());

    // The people in name order, for the crowded blocks.
    std::vector<quint32> nameRank;
    const auto rankByName = [&] {
        std::vector<quint32> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = quint32(i);
        std::sort(order.begin(), order.end(), [&](quint32 x, quint32 y) {
            const int c = briefs[x].name == briefs[y].name
                              ? 0
                              : QString::compare(folded[x].nameKey, folded[y].nameKey);
            return c < 0 || (c == 0 && x < y);
        });
        nameRank.resize(n);
        for (size_t i = 0; i < n; ++i)
            nameRank[order[i]] = quint32(i);
    };
    const int personBits = bitsFor(n);
    const auto emit = [&](quint32 x, quint32 y) {
        if (x > y)
            std::swap(x, y);
        pairs.push_back((quint64(x) << personBits) | y);
    };
    std::vector<quint32> members;
    for (size_t start = 0; start < filed.size();) {
        size_t end = start + 1;
        while (end < filed.size() && filed[end].key == filed[start].key)
            ++end;
        const size_t size = end - start;
        if (size >= 2 && size <= size_t(kWholeBlock)) {
            for (size_t i = start; i < end; ++i)
                for (size_t j = i + 1; j < end; ++j)
                    emit(filed[i].person, filed[j].person);
        } else if (size > size_t(kWholeBlock)) {
            if (nameRank.empty())
                rankByName();
            members.clear();
            for (size_t i = start; i < end; ++i)
                members.push_back(filed[i].person);
            std::sort(members.begin(), members.end(),
                      [&](quint32 x, quint32 y) { return nameRank[x] < nameRank[y]; });
            for (size_t i = 0; i < members.size(); ++i)
                for (size_t j = i + 1; j < members.size() && j <= i + size_t(kWindow); ++j)
                    emit(members[i], members[j]);
        }
        start = end;
    }
    filed.clear();
    filed.shrink_to_fit();
    // Each pair once, though it may share several keys.
    radixSort(pairs, 2 * personBits);
    pairShift = personBits;
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());

    std::vector<quint32> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = quint32(i);
    std::sort(order.begin(), order.end(), [&](quint32 x, quint32 y) {
        return std::make_pair(numbers[x], ids[x]) < std::make_pair(numbers[y], ids[y]);
    });
    rank.resize(n);
    for (size_t i = 0; i < n; ++i)
        rank[order[i]] = quint32(i);
    byRank = std::move(order);
    phase = Phase::Score;
}

void Finder::State::score()
{
    const size_t end = std::min(pairs.size(), nextPair + size_t(kPairsPerStep));
    for (; nextPair < end; ++nextPair) {
        const auto x = quint32(pairs[nextPair] >> pairShift);
        const auto y = quint32(pairs[nextPair] & ((quint64(1) << pairShift) - 1));
        unsigned reasons = 0;
        const int points = scoreBrief(briefs[x], briefs[y], folded[x], folded[y], &reasons);
        if (points <= 0)
            continue;
        if (!dismissed.isEmpty() &&
            dismissed.contains({std::min(ids[x], ids[y]), std::max(ids[x], ids[y])}))
            continue;
        quint32 first = rank[x], second = rank[y];
        if (second < first)
            std::swap(first, second);
        found.push_back({first, second, quint8(points), quint8(reasons)});
    }
    if (nextPair >= pairs.size()) {
        pairs.clear();
        pairs.shrink_to_fit();
        phase = Phase::Order;
    }
}

void Finder::State::order()
{
    result.reserve(qsizetype(found.size()));
    const auto add = [&](quint32 first, quint32 second, int points, unsigned reasons) {
        const quint32 x = byRank[first], y = byRank[second];
        result.append({ids[x], ids[y], numbers[x], numbers[y], points, reasons});
    };
    constexpr int kRankBits = 24;
    if (byRank.size() < (size_t(1) << kRankBits)) {
        // Packed as one number each (score down, then both places up), for a radix sort.
        constexpr quint64 kRankMask = (quint64(1) << kRankBits) - 1;
        std::vector<quint64> keys;
        keys.reserve(found.size());
        for (const Found& f : found)
            keys.push_back((quint64(100 - f.points) << (2 * kRankBits + 4)) |
                           (quint64(f.first) << (kRankBits + 4)) | (quint64(f.second) << 4) |
                           f.reasons);
        found = {};
        radixSort(keys, 2 * kRankBits + 4 + 7);
        for (const quint64 k : keys)
            add(quint32((k >> (kRankBits + 4)) & kRankMask), quint32((k >> 4) & kRankMask),
                100 - int(k >> (2 * kRankBits + 4)), unsigned(k & 15));
    } else {
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            if (a.points != b.points)
                return a.points > b.points;
            return a.first != b.first ? a.first < b.first : a.second < b.second;
        });
        for (const Found& f : found)
            add(f.first, f.second, f.points, f.reasons);
    }
    found = {};
    folded = {};
    briefs = {};
    phase = Phase::Done;
}

int Finder::State::percent() const
{
    switch (phase) {
    case Phase::Read: {
        const qsizetype total = db ? expected : given.size();
        return total > 0 ? int(qint64(folded.size()) * 50 / total) : 0;
    }
    case Phase::Block:
        return 50;
    case Phase::Score:
        return 60 + (pairs.empty() ? 0 : int(qint64(nextPair) * 35 / qint64(pairs.size())));
    case Phase::Order:
        return 95;
    case Phase::Done:
        break;
    }
    return 100;
}

Finder::Finder(Database& db)
    : d(std::make_unique<State>())
{
    d->db = &db;
}

Finder::Finder(QList<Person> people)
    : d(std::make_unique<State>())
{
    d->given = std::move(people);
}

Finder::~Finder() = default;

bool Finder::step()
{
    switch (d->phase) {
    case State::Phase::Read:
        d->read();
        break;
    case State::Phase::Block:
        d->block();
        break;
    case State::Phase::Score:
        d->score();
        break;
    case State::Phase::Order:
        d->order();
        break;
    case State::Phase::Done:
        return false;
    }
    return d->phase != State::Phase::Done;
}

int Finder::percent() const
{
    return d->percent();
}

bool Finder::failed() const
{
    return !d->error.isEmpty();
}

QString Finder::error() const
{
    return d->error;
}

QList<Candidate> Finder::takeResult()
{
    return std::exchange(d->result, {});
}

QString reasonText(unsigned reasons)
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

QString Candidate::reasonText() const
{
    return Duplicates::reasonText(reasons);
}

QStringList nameWords(const QString& text)
{
    QStringList words;
    appendWords(text, words);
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
    const Folded fa = fold(a);
    const Folded fb = fold(b);
    return scoreBrief(brief(fa), brief(fb), fa, fb, reasons);
}

QList<Candidate> find(const QList<Person>& people)
{
    Finder finder(people);
    while (finder.step()) {
    }
    return finder.takeResult();
}

QList<Candidate> find(Database& db, QString* error)
{
    Finder finder(db);
    while (finder.step()) {
    }
    if (error)
        *error = finder.error();
    return finder.takeResult();
}

bool dismiss(Database& db, qint64 firstId, qint64 secondId, QString* error)
{
    NotDuplicate pair;
    pair.FirstId = std::min(firstId, secondId);
    pair.SecondId = std::max(firstId, secondId);
    DbError e;
    if (db.insert(pair, &e) || e.duplicate)
        return true; // dismissed already, by another station perhaps
    if (error)
        *error = e.text;
    return false;
}

} // namespace kenby::Duplicates
