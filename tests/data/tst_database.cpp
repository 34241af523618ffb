/*
 * Checks the record store through its public calls: what a stored record keeps, how keys order and
 * refuse records, how text is compared and searched, and how transactions and files behave. Tests
 * of records work on a database from a fresh test::TestContext, while tests of opening, closing
 * and crashing call Database::open on a path in a temporary folder. Records go in through insert
 * or insertAll, which fill in the record's id, and are read back through fetch, select, count or a
 * raw Query. No test relies on what another stored, so each can be run alone.
 */
#include "TestSupport.h"

#include "data/Collation.h"
#include "data/Database.h"
#include "data/Numbering.h"
#include "data/Records.h"
#include "platform/StandardMessages.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <optional>

using namespace kenby;

namespace {

// Builds a person in memory only; nothing is stored until the caller inserts it. The texts pass
// through the record's own fields, so they are already cut to size and stripped of trailing spaces
// here. The customer number is left unset.
People person(const QString& last, const QString& first = {}, const QString& company = {},
              const QString& title = {})
{
    People p;
    p.LastName = last;
    p.FirstName = first;
    p.CompanyName = company;
    p.Title = title;
    return p;
}

// Reads all people in the order of the named key and gives each as "last/title". The title is what
// tells records with the same last name apart: "Lee/Boss" and "Lee/Zoo keeper" would otherwise
// both read "Lee".
QStringList lastNamesInOrder(Database& db, const char* key)
{
    QStringList out;
    for (const People& p : db.select<People>({}, {}, Schema::key(QString::fromLatin1(key))))
        out << p.LastName.str() + QLatin1Char('/') + p.Title.str();
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name without the ending, which then runs once per row, so the two
// names must change together.
class TestDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip();
    void keyOrders();
    void optionalKeysLeaveOutEmptyRecords();
    void uniqueKeys_data();
    void uniqueKeys();
    void collation();
    void awkwardLetters_data();
    void awkwardLetters();
    void numbering();
    void keptQueriesShareNoStatement();
    void foreignFilesAreNeverOverwritten_data();
    void foreignFilesAreNeverOverwritten();
    void reopenKeepsData();
    void opensWhileAnotherStationWrites();
    void reopenAfterCrash();
    void savepointsRollBackAlone();
    void insertAllIsAllOrNone_data();
    void insertAllIsAllOrNone();
    void idsFollowTheOrderOfInserts();
};

void TestDatabase::roundTrip()
{
    test::TestContext t;
    People p = person("  Smith", "Ann");
    p.Memo = QString(6000, QLatin1Char('m'));
    // A leap day, so a date conversion that loses or shifts a day shows up in the comparison of
    // the whole record below.
    p.Birthday = Dates::fromMdy(2, 29, 1980);
    p.CustomerNumber = 7;
    QVERIFY(t.db().insert(p));
    // The insert writes the new row id into the caller's record, which is why it takes a record
    // that can be changed.
    QVERIFY(p.pos.id > 0);
    auto back = t.db().fetch<People>(p.pos.id);
    QVERIFY(back);
    QCOMPARE(back->LastName.str(), QStringLiteral("  Smith")); // leading spaces kept
    QCOMPARE(back->Memo.str().size(), 5000);                   // memo capped at its size
    // Holds although 6000 letters were given for the memo: the field cut them to 5000 on
    // assignment, so the record in memory already equals the stored one.
    QVERIFY(*back == p);

    // A text longer than its field is cut; trailing spaces never stored.
    People q = person(QString(40, QLatin1Char('x')) + QStringLiteral("   "));
    // The text has 40 letters and 3 spaces, 43 characters in all; the field keeps the first 35. No
    // insert is involved, as the cut happens on assignment.
    QCOMPARE(q.LastName.str().size(), 35);
    q.FirstName = "Bo   ";
    QCOMPARE(q.FirstName.str(), QStringLiteral("Bo"));
}

void TestDatabase::keyOrders()
{
    test::TestContext t;
    // Same last, first and company name: both kept, in the order of their title.
    for (const People& p :
         {person("Lee", "Ann", "Acme", "Zoo keeper"), person("lee", "Ann", "Acme", "Accountant"),
          person("Adams", "Bo", "Zeta"), person("Lee", "Ann", "", "Boss")})
        QVERIFY(t.db().insert(const_cast<People&>(p)));
    // The three Lees tie on last name whatever their case, so the company decides next: Boss has
    // none and comes first. The two at Acme tie again and fall to the title, Accountant before Zoo
    // keeper.
    QCOMPARE(lastNamesInOrder(t.db(), "PEO:KeyLastName"),
             (QStringList{"Adams/", "Lee/Boss", "lee/Accountant", "Lee/Zoo keeper"}));
    // Title, company, last name.
    QCOMPARE(lastNamesInOrder(t.db(), "PEO:KeyTitle"),
             (QStringList{"Adams/", "lee/Accountant", "Lee/Boss", "Lee/Zoo keeper"}));

    // Log by person, newest call first.
    for (int d : {10, 30, 20}) {
        Log l;
        // No person has number 5. The plain insert accepts the call all the same, so the test
        // needs no person of its own.
        l.CustomerNum = 5;
        l.CallDate = d;
        QVERIFY(t.db().insert(l));
    }
    // The dates went in as 10, 30, 20, so neither the order of insertion nor an ascending order
    // could pass for the expected one.
    QList<int> dates;
    for (const Log& l :
         t.db().select<Log>({}, {}, Schema::key(QStringLiteral("LOG:KeyCustomerNum"))))
        dates << l.CallDate;
    QCOMPARE(dates, (QList<int>{30, 20, 10}));
}

void TestDatabase::optionalKeysLeaveOutEmptyRecords()
{
    test::TestContext t;
    People empty;                 // no city, state, company or last name
    People named = person("Lee"); // has a last name
    QVERIFY(t.db().insert(empty));
    QVERIFY(t.db().insert(named));
    // The person found has no state, only a last name. One filled field of the key is enough to be
    // listed; only a record with all of the key's fields empty is left out.
    QCOMPARE(t.db().select<People>({}, {}, Schema::key(QStringLiteral("PEO:KeyState"))).size(), 1);
    // This key lists the empty record too, so the same two people give 2 here and 1 under the keys
    // that leave empty records out.
    QCOMPARE(t.db().select<People>({}, {}, Schema::key(QStringLiteral("PEO:KeyLastName"))).size(),
             2);
    QCOMPARE(t.db().select<People>({}, {}, Schema::key(QStringLiteral("PEO:KeyCategory"))).size(),
             1);
    // The engine's own index leaves them out too.
    Query plan(t.db(),
               test::onPostgres()
                   ? QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = "
                                    "'peo_keystate' AND indexdef LIKE '%WHERE%'")
                   : QStringLiteral("SELECT count(*) FROM People INDEXED BY PEO_KeyState WHERE ") +
                         Schema::key(QStringLiteral("PEO:KeyState"))->presentCondition());
    // On SQLite, INDEXED BY makes the statement fail when the index cannot serve the condition, so
    // getting a row at all already proves that the index fits. On PostgreSQL the query looks for a
    // WHERE in the index's definition instead.
    QVERIFY(plan.next());
    // Both forms give 1 for different reasons: one index found on PostgreSQL, one person listed by
    // the index on SQLite.
    QCOMPARE(plan.integer(0), 1);
}

// Each row names a table, two values that the key must take as the same, and the key's description
// expected in the error. The table's name picks the branch in uniqueKeys().
void TestDatabase::uniqueKeys_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("description");
    QTest::newRow("category, other case") << "Category"
                                          << "Friends"
                                          << "FRIENDS"
                                          << "Categories";
    // Accented capitals must fold as well; folding of plain A to Z alone would let both categories
    // in.
    QTest::newRow("category, accented") << "Category"
                                        << "Élan"
                                        << "élan"
                                        << "Categories";
    QTest::newRow("category, trailing spaces") << "Category"
                                               << "Work"
                                               << "Work   "
                                               << "Categories";
    QTest::newRow("list, other case") << "List"
                                      << "Xmas"
                                      << "xmas"
                                      << "LIS:KeyListName";
    // Here the two values are list names; uniqueKeys() gives both members the same customer
    // number, since this key covers the pair.
    QTest::newRow("member twice") << "Members"
                                  << "Xmas"
                                  << "XMAS"
                                  << "Names can be added once per list";
}

// Stores the first record, expects the second to be refused, and then checks both the error and
// the message built from its key description. The error's fields are read only after a failed
// insert.
void TestDatabase::uniqueKeys()
{
    QFETCH(QString, table);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, description);
    test::TestContext t;
    DbError error;
    bool ok = false;
    if (table == QLatin1String("Category")) {
        Category a, b;
        a.Category = first;
        b.Category = second;
        QVERIFY(t.db().insert(a));
        ok = t.db().insert(b, &error);
    } else if (table == QLatin1String("List")) {
        List a, b;
        a.ListName = first;
        b.ListName = second;
        QVERIFY(t.db().insert(a));
        ok = t.db().insert(b, &error);
    } else {
        Members a, b;
        a.ListName = first;
        // Both members carry number 3, so the list names "Xmas" and "XMAS" alone decide whether
        // the pair repeats.
        a.CustomerNum = 3;
        b.ListName = second;
        b.CustomerNum = 3;
        QVERIFY(t.db().insert(a));
        ok = t.db().insert(b, &error);
    }
    QVERIFY(!ok);
    QVERIFY(error.duplicate);
    QCOMPARE(error.keyDescription, description);
    QCOMPARE(error.text, QStringLiteral("Creates Duplicate Key"));
    QCOMPARE(StandardMessages::duplicateKey(error.keyDescription).text,
             QStringLiteral("Adding this record creates a duplicate entry for the key: ") +
                 description);

    // A change onto an existing value is refused the same way.
    if (table == QLatin1String("Category")) {
        // The new category starts under a free name so that its insert succeeds; only the change
        // to the second value can then run into the record stored first.
        Category c;
        c.Category = "Other";
        QVERIFY(t.db().insert(c));
        c.Category = second;
        DbError changeError;
        QVERIFY(!t.db().update(c, true, &changeError));
        QCOMPARE(changeError.text, QStringLiteral("Creates Duplicate Key"));
    }
}

void TestDatabase::collation()
{
    // The first part calls Collation directly; the second stores names and expects the database's
    // own ordering and equality to agree with it.
    QVERIFY(Collation::equal(QStringLiteral("ÉCOLE"), QStringLiteral("école")));
    QVERIFY(Collation::equal(QStringLiteral("Smith  "), QStringLiteral("SMITH")));
    QVERIFY(Collation::compare(QStringLiteral("adams"), QStringLiteral("Baker")) < 0);
    // Accented letters sort beside their base letter, and stay different names.
    QVERIFY(Collation::compare(QStringLiteral("Émigrés"), QStringLiteral("Work")) < 0);
    // An accent counts only when the base letters tie: Emile comes before Émile, yet Émile comes
    // before Emma, because "i" against "m" in the third place is decided first.
    QVERIFY(Collation::compare(QStringLiteral("Emile"), QStringLiteral("Émile")) < 0);
    QVERIFY(Collation::compare(QStringLiteral("Émile"), QStringLiteral("Emma")) < 0);
    // Folding levels letter case but keeps the accents, so "École" and "Ecole" still fold to
    // different texts.
    QCOMPARE(Collation::fold(QStringLiteral("ÉcOlE")), QStringLiteral("école"));

    test::TestContext t;
    // The names go in out of order, with pairs that differ by an accent, so the key has to sort
    // them and break both ties.
    for (const char* name : {"Zoë", "zoe", "Émile", "emile", "Adams"}) {
        People p = person(QString::fromUtf8(name));
        QVERIFY(t.db().insert(p));
    }
    QStringList order;
    for (const People& p :
         t.db().select<People>({}, {}, Schema::key(QStringLiteral("PEO:KeyLastName"))))
        order << p.LastName.str();
    QCOMPARE(order, (QStringList{"Adams", "emile", "Émile", "zoe", "Zoë"}));
    Query q(t.db(), QStringLiteral("SELECT count(*) FROM People WHERE ") +
                        Schema::equalTerm(People::table(), QStringLiteral("LastName")));
    // Only Émile matches: the key's equality ignores the capitals but not the accent, so the
    // stored "emile" is not counted.
    q.bind(1, QStringLiteral("ÉMILE"));
    QVERIFY(q.next());
    QCOMPARE(q.integer(0), 1);
    // The narrow search copy is folded and follows every change.
    Query s(t.db(),
            QStringLiteral("SELECT count(*) FROM PeopleSearch WHERE instr(LastName, ?) > 0"));
    // instr() compares exact characters and the search copy is stored folded, so the text looked
    // for must be folded too: "ÉM" becomes "ém", which is found in "émile" but not in "emile".
    s.bind(1, Collation::fold(QStringLiteral("ÉM")));
    QVERIFY(s.next());
    QCOMPARE(s.integer(0), 1);
}

// Letters whose folding or decomposition is out of the ordinary: each sorts beside its plain
// letter, the sort keys order as compare() does, and the search text is what the key folds to.
void TestDatabase::awkwardLetters_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // The expected sign of compare(a, b): -1 when a comes first, 0 when the two are one name to
    // the keys, 1 when b comes first.
    QTest::addColumn<int>("order");
    const auto row = [](const char* name, const char* a, const char* b, int order) {
        QTest::newRow(name) << QString::fromUtf8(a) << QString::fromUtf8(b) << order;
    };
    row("dotted I after A", "İlhan", "Adams", 1);
    row("dotted I among the I", "İlhan", "Ilgaz", 1);
    row("dotted I before J", "İlhan", "Jale", -1);
    // All base letters tie here, so the dot itself decides and puts the plain spelling first.
    row("dotted I after plain i", "İlhan", "ilhan", 1);
    row("dotted I inside", "Yİğit", "Yigit", 1);
    row("dotless i stays a letter of its own", "Kırmızı", "Kiraz", 1);
    row("capital sharp s", "STRAẞE", "straße", 0);
    row("titlecase digraph", "ǅemal", "ǆemal", 0);
    row("capital digraph", "Ǆemal", "ǅemal", 0);
    row("final sigma", "ΟΔΥΣΣΕΥΣ", "οδυσσευς", 0);
    row("Kelvin sign", "\u212Aim", "kim", 0);
    row("Angstrom sign", "\u212Bsa", "Åsa", 0);
    row("accented stays beside", "Émile", "Emma", -1);
}

void TestDatabase::awkwardLetters()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    // The comparisons promise only a sign, not a size, so results are reduced to -1, 0 or 1 before
    // they are set against the expected order.
    const auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    QCOMPARE(sign(Collation::compare(a, b)), order);
    // Swapping the arguments must turn the sign around; a comparison without this property could
    // not be used for sorting.
    QCOMPARE(sign(Collation::compare(b, a)), -order);
    const QByteArray ka = Collation::sortKey(a), kb = Collation::sortKey(b);
    // Keys are compared as plain bytes, without the collation, and must still give the order that
    // compare() gives.
    QCOMPARE(sign(ka.compare(kb)), order);
    // The folded text can be read back out of a sort key, and must be the same text that fold()
    // makes from the name.
    QCOMPARE(Collation::foldedOfSortKey(ka), Collation::fold(a));
    QCOMPARE(Collation::foldedOfSortKey(kb), Collation::fold(b));
    // What a user types finds the name: the folded text of either holds the other's first
    // letters when they sort as one.
    if (order == 0)
        QCOMPARE(Collation::fold(a), Collation::fold(b));
    QVERIFY(Collation::fold(QString::fromUtf8("İlhan"))
                .startsWith(Collation::fold(QStringLiteral("ILH"))));
}

// A kept query's statement is reused by the next query of its text, never by two at once, and
// comes back without the last use's bindings.
void TestDatabase::keptQueriesShareNoStatement()
{
    test::TestContext t;
    // The three values are part of the statement itself, so it needs no table. Bound to 2 it gives
    // 2 and 3; bound to 3 it gives only 3.
    const QString sql =
        QStringLiteral("WITH s(v) AS (VALUES (1), (2), (3)) SELECT v FROM s WHERE v >= ?1");
    // A check that fails inside a lambda leaves only the lambda; the test is marked as failed but
    // the lines after the call still run.
    auto kept = [&](Query& q) {
        q.keepPrepared();
        QVERIFY2(q.isValid(), qPrintable(q.error()));
    };
    // The second round repeats the same text after the first round's queries are gone, so it
    // exercises statements that have already been used and given back.
    for (int round = 0; round < 2; ++round) {
        Query outer(t.db(), sql);
        kept(outer);
        outer.bind(1, 2);
        QVERIFY(outer.next());
        {
            // Opened while outer stands on its first row. If both used one statement, binding 3
            // and reading to the end here would move outer off its row.
            Query inner(t.db(), sql);
            kept(inner);
            inner.bind(1, 3);
            QVERIFY(inner.next());
            QCOMPARE(inner.integer(0), 3);
            QVERIFY(!inner.next());
        }
        // Still 2, and the next row is 3: the inner query has disturbed neither the outer one's
        // place nor its binding.
        QCOMPARE(outer.integer(0), 2);
        QVERIFY(outer.next());
        QCOMPARE(outer.integer(0), 3);
    }
    if (t.db().isPostgres())
        return; // a server refuses a statement run without its values
    // The same text once more, with nothing bound. A value left over from the rounds above, 2 or
    // 3, would give a row here.
    Query unbound(t.db(), sql);
    QVERIFY(!unbound.next()); // NULL: nothing is >= it
    // next() also returns false on failure, so this tells an empty result from an error.
    QVERIFY(unbound.ok());
}

void TestDatabase::numbering()
{
    test::TestContext t;
    // With no people and no memberships the numbering starts at 1.
    QCOMPARE(Numbering::nextCustomerNumber(t.db()), 1);
    People a, b;
    // Reserving a number also inserts the person, so the second call sees 1 as taken and gives 2.
    QVERIFY(Numbering::reserveCustomerNumber(t.db(), a, t.prompter()));
    QVERIFY(Numbering::reserveCustomerNumber(t.db(), b, t.prompter()));
    QCOMPARE(a.CustomerNumber, 1);
    QCOMPARE(b.CustomerNumber, 2);
    QVERIFY(t.db().fetch<People>(b.pos.id)); // stored at once

    // The highest person leaves a membership behind: the number is not handed out again.
    Members m;
    m.ListName = "Xmas";
    m.CustomerNum = b.CustomerNumber;
    QVERIFY(t.db().insert(m));
    QVERIFY(t.db().remove(b));
    // Person 2 is gone but the membership still holds 2, so the next number is 3. Once the
    // membership goes too, the highest number in use is 1 and the next is 2 again.
    QCOMPARE(Numbering::nextCustomerNumber(t.db()), 3);
    QVERIFY(t.db().remove(m));
    QCOMPARE(Numbering::nextCustomerNumber(t.db()), 2);

    // Three failed attempts ask "Auto Increment Error"; Yes tries three more, No gives up.
    QCOMPARE(test::failWrites(t.db(), QStringLiteral("People"), QStringLiteral("INSERT"),
                              QStringLiteral("disk full")),
             QString());
    // The answers are queued before the call that asks for them and are used in order. Yes leads
    // to a second question and No ends it, hence two titles below.
    t.prompter().answer(ButtonYes);
    t.prompter().answer(ButtonNo);
    People c;
    QVERIFY(!Numbering::reserveCustomerNumber(t.db(), c, t.prompter()));
    QCOMPARE(t.prompter().titles(), (QStringList{"Auto Increment Error", "Auto Increment Error"}));
    QCOMPARE(t.prompter().lastText(),
             QStringLiteral("Attempts to automatically number this record have failed.|File: "
                            "People|Error: disk full.|Try Again?"));
    // A failed reservation leaves no number or id behind in the record, so the caller cannot
    // mistake it for a stored one.
    QCOMPARE(c.CustomerNumber, 0);
    QCOMPARE(c.pos.id, 0);
}

void TestDatabase::foreignFilesAreNeverOverwritten_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QByteArray noise(4096, '\0');
    // A fixed formula in place of a random source: the bytes start 0, 138, 25 and are the same on
    // each run, so a failure can be repeated.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919) % 251);
    QTest::newRow("random bytes") << noise << "it is not a Kenby data file";
    QTest::newRow("text file") << QByteArray("[Preferences]\nCategory=Work\n")
                               << "it is not a Kenby data file";
    // In this row and the two after it the content is not what the file will hold but a word
    // telling the test which SQLite database to build.
    QTest::newRow("another SQLite database")
        << QByteArray("sqlite") << "it is not a Kenby data file";
    QTest::newRow("newer version")
        << QByteArray("newer") << "it was written by a newer version of Kenby";
    QTest::newRow("another program's empty database")
        << QByteArray("owned") << "it is not a Kenby data file";
}

// Puts a file that must be refused at the path, keeps a copy of its bytes, tries to open it, and
// expects the given reason and the same bytes afterwards.
void TestDatabase::foreignFilesAreNeverOverwritten()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kenby.tps"));
    if (content == "sqlite" || content == "newer" || content == "owned") {
        {
            // A named connection of Qt's own, so that the file is made without Database. It lives
            // in an inner block because removeDatabase() must run after the connection and query
            // objects are gone.
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // This file has another program's mark but no tables, so finding it empty is not
            // enough to take it over.
            if (content == "owned")
                QVERIFY(q.exec(QStringLiteral("PRAGMA application_id=1234")));
            else
                QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (x)")));
            // With this program's own mark set, the file passes as a Kenby file, and only the
            // version, one above the current one, is left to refuse it.
            if (content == "newer") {
                QVERIFY(
                    q.exec(QStringLiteral("PRAGMA application_id=%1").arg(Schema::kApplicationId)));
                QVERIFY(q.exec(QStringLiteral("PRAGMA user_version=%1").arg(Schema::kVersion + 1)));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QFile before(path);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();

    auto opened = Database::open(path);
    QVERIFY(!opened.db);
    QCOMPARE(opened.error, reason);
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    // Compares the whole content, so a refusal that had already written a header or a table would
    // fail here.
    QCOMPARE(after.readAll(), original);
}

void TestDatabase::reopenKeepsData()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kenby.tps"));
    {
        // The block ends the connection before the checks that follow; the file is looked at, and
        // opened again, only once it has been closed.
        auto opened = Database::open(path);
        QVERIFY(opened.db);
        People p = person("Lee");
        QVERIFY(opened.db->insert(p));
    }
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal"))); // one file at rest
    auto opened = Database::open(path);
    QVERIFY2(opened.db, qPrintable(opened.error));
    QCOMPARE(opened.db->count(People::table()), 1);
    Query tables(*opened.db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' "
                                            "AND name IN ('People','Phones','Category','List',"
                                            "'Members','Log')"));
    // Asks the file's own catalogue for the six tables by name, in addition to the count of
    // people.
    QVERIFY(tables.next());
    QCOMPARE(tables.integer(0), 6);
}

void TestDatabase::opensWhileAnotherStationWrites()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kenby.tps"));
    auto first = Database::open(path);
    QVERIFY(first.db);
    People p = person("Lee");
    QVERIFY(first.db->insert(p));
    // The other station is in the middle of a long write (an import's group of batches).
    Transaction writing(*first.db);
    QVERIFY(writing.isActive());
    People q = person("Moe");
    QVERIFY(first.db->insert(q));

    // Opening must succeed although the first connection holds an unfinished write, so an open
    // that needed the write lock would fail here.
    auto second = Database::open(path);
    QVERIFY2(second.db, qPrintable(second.error));
    QCOMPARE(second.db->count(People::table()), 1); // what was committed before
    QVERIFY(writing.commit());
    // The second connection sees the new person without being opened again: one person before the
    // commit, two after it.
    QCOMPARE(second.db->count(People::table()), 2);
}

void TestDatabase::reopenAfterCrash()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kenby.tps"));
    // The copy gets a folder of its own so that it can keep the file's name, with its log beside
    // it under the matching name.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("crash")));
    const QString copy = dir.filePath(QStringLiteral("crash/Kenby.tps"));
    {
        auto opened = Database::open(path);
        QVERIFY(opened.db);
        People p = person("Lee");
        QVERIFY(opened.db->insert(p));
        // What the disk holds if the program died now: the file and its log, never folded back.
        QVERIFY(QFile::copy(path, copy));
        // Both copies are made while the database is open. Closing it removes the log, as
        // reopenKeepsData() checks, and then there would be nothing left to recover from.
        QVERIFY(QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
    }
    auto reopened = Database::open(copy);
    QVERIFY2(reopened.db, qPrintable(reopened.error));
    QCOMPARE(reopened.db->count(People::table()), 1);
}

void TestDatabase::savepointsRollBackAlone()
{
    test::TestContext t;
    Transaction batch(t.db());
    QVERIFY(batch.isActive());
    People a = person("Kept");
    QVERIFY(t.db().insert(a));
    {
        Transaction inner(t.db());
        QVERIFY(inner.isActive());
        // A transaction begun inside another counts as a second level, and its rollback undoes
        // only what was written since it began.
        QCOMPARE(t.db().transactionDepth(), 2);
        People b = person("Dropped");
        QVERIFY(t.db().insert(b));
        inner.rollback();
    }
    QVERIFY(batch.commit());
    // Only "Kept" remains: it was written before the inner level began, and the outer commit
    // stores it.
    QCOMPARE(t.db().count(People::table()), 1);
}

void TestDatabase::insertAllIsAllOrNone_data()
{
    QTest::addColumn<bool>("inBatch");
    QTest::newRow("alone") << false;
    QTest::newRow("in a batch") << true;
}

// Many new people at once: one clash stores none of them and leaves the batch going; otherwise
// all are stored with ids in their order, search rows and every field.
void TestDatabase::insertAllIsAllOrNone()
{
    QFETCH(bool, inBatch);
    test::TestContext t;
    People first = person("First");
    first.CustomerNumber = 5;
    QVERIFY(t.db().insert(first));
    // Optional, so that the same test body can run with or without a surrounding transaction; it
    // begins only when emplace() is called.
    std::optional<Transaction> batch;
    if (inBatch)
        batch.emplace(t.db());

    QList<People> clash{person("A"), person("B"), person("C")};
    clash[0].CustomerNumber = 6;
    // Number 5 belongs to the person stored above. The clash sits in the middle, so there is a
    // valid person both before and after it.
    clash[1].CustomerNumber = 5;
    clash[2].CustomerNumber = 7;
    DbError error;
    QVERIFY(!t.db().insertAll(clash, &error));
    QVERIFY(error.duplicate);
    QCOMPARE(error.keyDescription, QStringLiteral("Unique Key"));
    for (const People& p : clash)
        QCOMPARE(p.pos.id, 0);
    // The failed call must end what it began and nothing more: the caller's transaction is still
    // open in one row, and none is left open in the other.
    QCOMPARE(t.db().inTransaction(), inBatch);

    QList<People> fine{person("Émile", "Ann", "Acme"), person("Bell"), person("Cole")};
    fine[0].Memo = QString(3000, QLatin1Char('m'));
    fine[0].Birthday = Dates::fromMdy(2, 29, 1980);
    // Gives 6, 7 and 8. The refused list used 6 and 7 as well, so this insert would clash if any
    // of its people had been stored.
    for (int i = 0; i < 3; ++i)
        fine[i].CustomerNumber = 6 + i;
    QVERIFY(t.db().insertAll(fine));
    if (batch)
        QVERIFY(batch->commit());
    QCOMPARE(t.db().count(People::table()), 4);
    // Only the order of the ids is checked, not that they follow without gaps.
    QVERIFY(fine[0].pos.id > first.pos.id);
    QVERIFY(fine[1].pos.id > fine[0].pos.id && fine[2].pos.id > fine[1].pos.id);
    for (const People& p : fine) {
        QCOMPARE(p.pos.version, 1);
        QVERIFY(*t.db().fetch<People>(p.pos.id) == p);
    }
    Query s(t.db(), QStringLiteral("SELECT _id FROM PeopleSearch WHERE instr(LastName, ?) > 0"));
    s.bind(1, Collation::fold(QStringLiteral("ÉMI")));
    QVERIFY(s.next());
    // The search row carries the id of its person, so finding "émi" must lead to Émile and to
    // nobody else.
    QCOMPARE(s.integer(0), fine[0].pos.id);
    QVERIFY(!s.next());
}

// Batches and single inserts mixed, in and out of transactions: each new row's id is above every
// one given before it, as one by one.
void TestDatabase::idsFollowTheOrderOfInserts()
{
    test::TestContext t;
    QList<qint64> ids;
    // Stores n people in one call and notes their ids in list order. They have no customer number,
    // and people without one do not clash on the unique key.
    const auto batch = [&](int n) {
        QList<People> people;
        for (int i = 0; i < n; ++i)
            people << person("Batch");
        QVERIFY(t.db().insertAll(people));
        for (const People& p : people)
            ids << p.pos.id;
    };
    const auto one = [&] {
        People p = person("One");
        QVERIFY(t.db().insert(p));
        ids << p.pos.id;
    };
    batch(3);
    one();
    {
        Transaction group(t.db());
        batch(2);
        one();
        batch(4);
        QVERIFY(group.commit());
    }
    batch(2);
    // 3 and 1, then 2, 1 and 4 inside the transaction, then 2 make 13. The count also catches a
    // failed insert, since its lambda returns before noting any id.
    QCOMPARE(ids.size(), 13);
    for (int i = 1; i < ids.size(); ++i)
        QVERIFY2(ids[i] > ids[i - 1], qPrintable(QString::number(i)));
    QCOMPARE(t.db().count(People::table()), 13);
}

// Supplies main() with an application object that needs no display. The include after it is
// required because the class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
