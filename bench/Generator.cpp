/*
 * Builds reproducible card files for the benchmarks. Constant word tables feed PersonMaker, which
 * draws its values from one random engine; each draw moves that engine on, so adding or dropping
 * one changes the values that follow. generateCardFile writes categories and lists, then people in
 * batches with their phones and calls, and list members last, since those refer to people by
 * number. sharedCardFile fills one file for each size asked for, or copies one kept from an
 * earlier run, and hands out the open database.
 */
#include "Generator.h"

#include "Bench.h"
#include "data/Database.h"
#include "data/Derived.h"
#include "data/PeopleBatch.h"
#include "data/Records.h"

#include <QDir>
#include <QFile>

#include <malloc.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <random>

namespace kenby::bench {

namespace {

// UTF-8 text, so read it with QString::fromUtf8. The number of entries is the divisor in pick():
// adding a name changes which one a given draw selects.
const char* const kLast[] = {
    "Smith",     "Johnson",    "Williams", "Brown",     "Jones",   "Miller",  "Davis",     "García",
    "Rodríguez", "Wilson",     "Martinez", "Anderson",  "Taylor",  "Thomas",  "Hernández", "Moore",
    "Martin",    "Jackson",    "Thompson", "White",     "López",   "Lee",     "González",  "Harris",
    "Clark",     "Lewis",      "Robinson", "Walker",    "Pérez",   "Hall",    "Young",     "Allen",
    "Sánchez",   "Wright",     "King",     "Scott",     "Green",   "Baker",   "Adams",     "Nelson",
    "Hill",      "Ramírez",    "Campbell", "Mitchell",  "Roberts", "Carter",  "Phillips",  "Evans",
    "Turner",    "Torres",     "Parker",   "Collins",   "Edwards", "Stewart", "Flores",    "Morris",
    "Nguyen",    "Murphy",     "Rivera",   "Cook",      "Rogers",  "Morgan",  "Peterson",  "Cooper",
    "Reed",      "Bailey",     "Bell",     "Gómez",     "Kelly",   "Howard",  "Ward",      "Cox",
    "Díaz",      "Richardson", "Wood",     "Watson",    "Brooks",  "Bennett", "Gray",      "James",
    "Amis",      "Müller",     "Schmidt",  "Schneider", "Fischer", "Weber",   "Meyer",     "Wagner",
    "Becker",    "Schulz",     "Hoffmann", "Dubois",    "Lefèvre", "Moreau",  "Laurent",   "Simon",
    "Michel",    "Leroy",      "Roux",     "O'Brien"};
const char* const kFirst[] = {
    "James",   "Mary",      "John",     "Patricia", "Robert",  "Jennifer", "Michael", "Linda",
    "William", "Elizabeth", "David",    "Barbara",  "Richard", "Susan",    "Joseph",  "Jessica",
    "Thomas",  "Sarah",     "Charles",  "Karen",    "Chris",   "Nancy",    "Daniel",  "Lisa",
    "Matthew", "Betty",     "Anthony",  "Margaret", "Mark",    "Sandra",   "Ann",     "Émile",
    "Zoë",     "José",      "François", "Chloé",    "Søren",   "Ingrid",   "Pablo",   "Lucía"};
const char* const kCompanyA[] = {"Acme",     "Global",  "United",   "Pacific",  "Northern",
                                 "Summit",   "Pioneer", "Atlas",    "Crescent", "Evergreen",
                                 "Keystone", "Liberty", "Meridian", "Nikon",    "Orion",
                                 "Prairie",  "Quantum", "Redwood",  "Sterling", "Tristar"};
const char* const kCompanyB[] = {"Industries", "Holdings", "Logistics", "Software", "Foods",
                                 "Partners",   "Supply",   "Systems",   "Labs",     "Bank",
                                 "Press",      "Motors",   "Insurance", "Media",    "Health"};
const char* const kTitles[] = {"President",
                               "Vice President",
                               "Sales Manager",
                               "Engineer",
                               "Accountant",
                               "Buyer",
                               "Director of Operations",
                               "Office Manager",
                               "Consultant",
                               "Chief Financial Officer",
                               "Analyst",
                               "Designer",
                               "Attorney",
                               "Purchasing Agent",
                               "Project Manager"};
const char* const kCities[] = {"Dayton", "Springfield", "Columbus", "Portland", "Austin",
                               "Denver", "Madison",     "Albany",   "Boise",    "Raleigh",
                               "Tulsa",  "Omaha",       "Reno",     "Fresno",   "Tampa"};
// Runs parallel to kCities: make() uses one index for both, so entry 3 pairs Portland with OR. The
// index is bounded by the length of kCities, so the two must stay equally long.
const char* const kStates[] = {"OH", "IL", "OH", "OR", "TX", "CO", "WI", "NY",
                               "ID", "NC", "OK", "NE", "NV", "CA", "FL"};
const char* const kStreets[] = {"Main St",   "Oak Ave", "Maple Dr", "Elm St",         "Cedar Ln",
                                "Park Blvd", "Lake Rd", "Hill St",  "Washington Ave", "2nd St"};
const char* const kWords[] = {"met",     "at",    "the",      "trade",   "show",   "prefers",
                              "email",   "calls", "after",    "lunch",   "follow", "up",
                              "on",      "quote", "for",      "new",     "order",  "contract",
                              "renewal", "due",   "in",       "spring",  "asked",  "about",
                              "pricing", "and",   "delivery", "schedule"};

// N comes from the array's type, so the remainder is a valid index for a table of any length.
// Takes one draw.
template <class T, std::size_t N> const char* pick(std::mt19937& rng, T (&array)[N])
{
    return array[rng() % N];
}

QString words(std::mt19937& rng, int count)
{
    QString out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += QLatin1Char(' ');
        out += QString::fromUtf8(pick(rng, kWords));
    }
    return out;
}

// Text rather than a number, so leading zeros stay: a ZIP code can be 00417.
QString digits(std::mt19937& rng, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += QChar(u'0' + char16_t(rng() % 10));
    return out;
}

} // namespace

// The reference day is a constant, not today's date, so what is derived from it does not change
// with the day of the run.
PersonMaker::PersonMaker(QStringList categories, QString bigCategory, quint32 seed)
    : m_rng(seed)
    , m_categories(std::move(categories))
    , m_bigCategory(std::move(bigCategory))
    , m_firstOfYear(Dates::fromMdy(1, 1, 2026))
{
}

// Only the category depends on n; the rest follows from the state of the engine. Two calls with
// the same n give different people, so a repeatable set needs the same calls in the same order.
People PersonMaker::make(int n)
{
    std::mt19937& rng = m_rng;
    People p;
    p.LastName = QString::fromUtf8(pick(rng, kLast));
    p.FirstName = QString::fromUtf8(pick(rng, kFirst));
    // The letter is drawn only when the first draw hits, about one time in three, so people use up
    // differing numbers of draws.
    if (rng() % 3 == 0)
        p.MiddleIntial = QString(QChar(u'A' + char16_t(rng() % 26)));
    p.CompanyName = QString::fromUtf8(pick(rng, kCompanyA)) + QLatin1Char(' ') +
                    QString::fromUtf8(pick(rng, kCompanyB));
    p.Title = QString::fromUtf8(pick(rng, kTitles));
    p.CoDepartment = rng() % 2 ? QStringLiteral("Sales") : QStringLiteral("Purchasing");
    // Even n get the big category without a draw. Odd n pick from the full list, which
    // categoryNames() starts with the big one: with 40 names it gets about 1/2 + 1/80 of the
    // people, or 51%. An empty list leaves the field unset, whatever the big category is.
    if (!m_categories.isEmpty())
        p.Category = n % 2 == 0 ? m_bigCategory : m_categories[int(rng() % m_categories.size())];
    const int city = int(rng() % std::size(kCities));
    p.CompanyAddress = QString::number(100 + rng() % 9000) + QLatin1Char(' ') +
                       QString::fromUtf8(pick(rng, kStreets));
    p.CompanyCity = QString::fromUtf8(kCities[city]);
    p.CompanyState = QString::fromUtf8(kStates[city]);
    p.CompanyZipCode = digits(rng, 5);
    p.Country = QStringLiteral("USA");
    p.OfficePhone =
        QStringLiteral("(%1) %2-%3").arg(digits(rng, 3), digits(rng, 3), digits(rng, 4));
    p.MobilePhone = QStringLiteral("%1-%2").arg(digits(rng, 3), digits(rng, 4));
    p.HomeAddress = QString::number(1 + rng() % 999) + QLatin1Char(' ') +
                    QString::fromUtf8(pick(rng, kStreets));
    p.HomeCity = QString::fromUtf8(kCities[rng() % std::size(kCities)]);
    p.HomeZipCode = digits(rng, 5);
    p.EmailAddress = p.FirstName.str().toLower() + QLatin1Char('.') + p.LastName.str().toLower() +
                     QStringLiteral("@example.com");
    // Days stop at 28, so the date exists in every month of any year. Years run from 1940 to 1999.
    p.Birthday = Dates::fromMdy(1 + int(rng() % 12), 1 + int(rng() % 28), 1940 + int(rng() % 60));
    if (rng() % 3 == 0)
        p.Anniversary =
            Dates::fromMdy(1 + int(rng() % 12), 1 + int(rng() % 28), 1970 + int(rng() % 50));
    if (rng() % 10 == 0)
        p.NextCall = Dates::fromMdy(6, 1 + int(rng() % 30), 2026);
    p.Memo = words(rng, 40 + int(rng() % 30));
    p.Notes = words(rng, 10);
    p.UpdateDate = Dates::fromMdy(1 + int(rng() % 12), 1 + int(rng() % 28), 2025);
    p.UpdateTime = Times::fromHms(int(rng() % 24), int(rng() % 60));
    Derived::daysOfYear(p, m_firstOfYear);
    Derived::names(p);
    return p;
}

// Draws from the same engine as make(), so asking for a phone number changes the people made
// afterwards.
QString PersonMaker::phoneNumber()
{
    return QStringLiteral("555-%1").arg(digits(m_rng, 4));
}

QString PersonMaker::callDescription(int wordCount)
{
    return words(m_rng, wordCount);
}

Date PersonMaker::dateIn(int year)
{
    return Dates::fromMdy(1 + int(m_rng() % 12), 1 + int(m_rng() % 28), year);
}

// The big category counts towards size.categories: 40 gives it plus Category 1 to Category 39. It
// is there even when the size asks for none.
QStringList categoryNames(const CardFileSize& size, const QString& bigCategory)
{
    QStringList categories{bigCategory};
    for (int i = 1; i < size.categories; ++i)
        categories << QStringLiteral("Category %1").arg(i);
    return categories;
}

void generateCardFile(Database& db, const CardFileSize& size, const QString& bigCategory)
{
    const QStringList categories = categoryNames(size, bigCategory);
    {
        Transaction t(db);
        for (const QString& c : categories) {
            Category rec;
            rec.Category = c;
            db.insert(rec);
        }
        for (int i = 0; i < size.lists; ++i) {
            List l;
            l.ListName = QStringLiteral("List %1").arg(i + 1);
            l.Description = QStringLiteral("Mailing list number %1").arg(i + 1);
            // The list's number is the day, so the default 30 lists end on January 30 and more
            // than 31 would leave the month.
            l.DateAdded = Dates::fromMdy(1, 1 + i, 2024);
            db.insert(l);
        }
        t.commit();
    }
    PersonMaker maker(categories, bigCategory);
    // Has to be the same day as PersonMaker's m_firstOfYear, which make() used for these people.
    const Date firstOfYear = Dates::fromMdy(1, 1, 2026);
    const int batch = 2000;
    // Lives until the function returns, so it also spans the members written at the end. The last
    // Transaction is declared after it and so is destroyed first.
    BulkRun run(db);
    QList<People> people;
    for (int start = 0; start < size.people; start += batch) {
        people.clear();
        for (int n = start; n < qMin(size.people, start + batch); ++n)
            people.append(maker.make(n));
        // Has to come before the loop below, which reads the CustomerNumber that make() does not
        // fill in.
        PeopleBatch::insert(db, people, firstOfYear);
        Transaction t(db);
        for (int i = 0; i < people.size(); ++i) {
            // Position in the whole file, not in the batch, so the every-third pattern runs on
            // across batches: the second one starts at 2000 and its first phone goes to 2001.
            const int n = start + i;
            const People& p = people[i];
            // Zero turns the phones off and must be tested first, or the remainder would divide by
            // zero. The calls below work the same way.
            if (size.phonesEvery && n % size.phonesEvery == 0) {
                Phones ph;
                ph.CustomerNumber = p.CustomerNumber;
                ph.PhoneDescription = QStringLiteral("Cabin");
                ph.PhoneNumber = maker.phoneNumber();
                db.insert(ph);
            }
            if (size.callsEvery && n % size.callsEvery == 0) {
                for (int c = 0; c < 2; ++c) {
                    Log l;
                    l.CustomerNum = p.CustomerNumber;
                    l.CallDate = maker.dateIn(2025);
                    l.Description = maker.callDescription(6);
                    l.Notes = maker.callDescription(20);
                    db.insert(l);
                }
            }
        }
        t.commit();
    }
    Transaction t(db);
    for (int l = 0; l < size.lists; ++l) {
        for (int m = 0; m < size.membersPerList && m < size.people; ++m) {
            Members mem;
            mem.ListName = QStringLiteral("List %1").arg(l + 1);
            // Spreads each list over the file. With 100000 people, list 0 starts with customers 1
            // and 4730 (104729 % 100000 + 1), list 1 with 7920. It counts on people being numbered
            // from 1 without gaps. The arithmetic is in int, which holds for up to about 20,000
            // members per list. With no people the loop condition fails before the division.
            mem.CustomerNum = 1 + (l * 7919 + m * 104729) % size.people;
            mem.DateAdded = Dates::fromMdy(3, 1, 2025);
            db.insert(mem); // a rare repeat is refused by the once-per-list key
        }
    }
    t.commit();
}

namespace {

// KENBY_BENCH_TRACE=1 prints each statement on the shared card files that ran longer than 2 ms,
// with its time: where a slow figure spends it.
int traceSlow(unsigned, void*, void* statement, void* nanoseconds)
{
    // For a profile event SQLite passes the statement and a pointer to its run time in
    // nanoseconds: 2,500,000 becomes 2.5 ms.
    const double ms = double(*static_cast<sqlite3_int64*>(nanoseconds)) / 1e6;
    if (ms > 2) {
        // The text with bound values filled in; SQLite allocates it and the caller must free it.
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        std::fprintf(stderr, "TRACE %8.2f ms %.300s\n", ms, sql);
        sqlite3_free(sql);
    }
    return 0;
}

} // namespace

Database& sharedCardFile(int people)
{
    static std::map<int, std::unique_ptr<Database>> files;
    // The lookup adds an empty entry for a new size, so a null pointer means the file is not open
    // yet.
    auto& db = files[people];
    if (!db) {
        const QString path = scratch(QStringLiteral("shared-%1.tps").arg(people));
        // A file left by an earlier run has to go: QFile::copy refuses to overwrite, and the
        // generator expects an empty file.
        QFile::remove(path);
        // KENBY_BENCH_CACHE names a folder that keeps generated files between runs while
        // profiling (a million people take minutes to generate); a file of another schema is
        // generated again, a change to the generator needs the folder emptied.
        const QString cacheDir = qEnvironmentVariable("KENBY_BENCH_CACHE");
        const QString cached =
            cacheDir.isEmpty()
                ? QString()
                : QDir(cacheDir).filePath(
                      QStringLiteral("shared-%1-v%2.tps").arg(people).arg(Schema::kVersion));
        // Works on a copy, so what a benchmark writes does not reach the kept file. The copy fails
        // when none is kept yet, which leads to generating.
        const bool reuse = !cached.isEmpty() && QFile::copy(cached, path);
        auto opened = Database::open(path);
        Q_ASSERT(opened.db);
        if (!reuse) {
            CardFileSize size;
            size.people = people;
            generateCardFile(*opened.db, size);
            // What the generator allocated is not the benchmarks' memory.
            malloc_trim(0);
            // Only the main file is copied, so without a successful checkpoint nothing is kept.
            if (!cached.isEmpty() && opened.db->checkpoint()) {
                QDir().mkpath(cacheDir);
                QFile::copy(path, cached);
            }
        }
        db = std::move(opened.db);
        // Attached after generating, so the generator's own statements are not printed.
        if (!qEnvironmentVariableIsEmpty("KENBY_BENCH_TRACE"))
            sqlite3_trace_v2(db->handle(), SQLITE_TRACE_PROFILE, traceSlow, nullptr);
    }
    return *db;
}

} // namespace kenby::bench
