#include "PgTesting.h"
#include "TestSupport.h"

#include "data/Collation.h"
#include "data/Database.h"
#include "data/Numbering.h"
#include "data/PeopleBatch.h"
#include "data/Records.h"
#include "data/Relations.h"
#include "data/Schema.h"
#include "data/SearchTable.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

#include <sqlite3.h>

#include <thread>

using namespace kenby;

namespace {

std::unique_ptr<Database> openPg(const test::PgTestDatabase& pg, QString* error = nullptr)
{
    auto opened = Database::open(test::pgStore(pg));
    if (error)
        *error = opened.error;
    return std::move(opened.db);
}

// A plain INSERT of people with the customer numbers of `numbers` (a FROM clause's n) and the
// last name `last` (an expression of n): every sort key written, as a write must.
QString insertPeople(const QString& last, const QString& numbers)
{
    QString columns = QStringLiteral("CustomerNumber, LastName");
    QString values = QStringLiteral("n, ") + last;
    for (const FieldInfo& f : People::table().fields) {
        if (!Schema::hasSortKey(People::table(), f.name))
            continue;
        columns += QStringLiteral(", ") + Schema::sortKeyColumn(f.name);
        values += QStringLiteral(", kenby_key(%1)")
                      .arg(f.name == QLatin1String("LastName") ? last : QStringLiteral("''"));
    }
    return QStringLiteral("INSERT INTO People (%1) SELECT %2 FROM %3")
        .arg(columns, values, numbers);
}

// Names whose order and equality turn on case, accents, trailing spaces and characters beyond
// the basic plane.
const QStringList& names()
{
    static const QStringList all{
        QStringLiteral("Emile"),
        QString::fromUtf8("Émile"),
        QString::fromUtf8("émile"),
        QString::fromUtf8("İlhan"),
        QString::fromUtf8("ilhan"),
        QString::fromUtf8("e\u0301mile"),
        QStringLiteral("EMILE"),
        QStringLiteral("Emma"),
        QString::fromUtf8("Zoë"),
        QStringLiteral("zoe"),
        QStringLiteral("Smith  "),
        QStringLiteral("smith"),
        QString::fromUtf8("Straße"),
        QStringLiteral("STRASSE"),
        QString::fromUtf8("\u212Aelvin"),
        QStringLiteral("kelvin"),
        QString::fromUtf8("Ærø"),
        QString::fromUtf8("Øster"),
        QString::fromUtf8("Ἀθῆναι"),
        QString::fromUtf8("Москва"),
        QString::fromUtf8("\U0001F600"),
        QString::fromUtf8("\uE000x"),
        QStringLiteral("tab\there"),
        QStringLiteral("O'Brien"),
        QStringLiteral("back\\slash"),
        QStringLiteral("  lead"),
        QString(),
        QStringLiteral("~tilde\x7f"),
    };
    return all;
}

QStringList orderOf(Database& db, const KeyDef* key)
{
    QStringList out;
    for (const Row& r : db.selectRows(People::table(), {}, {}, key)) {
        QStringList fields;
        for (const KeyComponent& c : key->components)
            fields << r.values[People::table().fieldIndex(c.field)].toString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class TestPgStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sortKeysAreTheClientsBytes();
    void serverDefaultsChangeNoKey();
    void keysOrderAsOnTheEmbeddedFile();
    void refusals_data();
    void refusals();
    void unreachableServerWritesNothing();
    void stationsNeverShareACustomerNumber();
    void lockedRowIsBusyAfterTheWait();
    void failedStatementLeavesTheBatchGoing();
    void batchTheServerCannotTakeFailsAtOnce();
    void longStatementReadsInPages();
    void keptCountFollowsEveryWrite();
    void keptCountMadeForAnOlderCardFile();
    void olderCardFileGetsTheCheaperKeyFunction();
    void batchWritesTheKeysTheServerWould();
    void batchesNumberOnAsOneByOne();
    void batchesSentAheadKeepEveryPerson_data();
    void batchesSentAheadKeepEveryPerson();
    void connectionLostWithBatchesOutKeepsNothing();
    void batchOutPastItsTransactionIsNotTakenForStored();
    void olderLayoutIsUpgradedInPlace_data();
    void olderLayoutIsUpgradedInPlace();
    void dottedCapitalIIsKeyedAgain_data();
    void dottedCapitalIIsKeyedAgain();
    void upgradeWaitsForOtherStationsToClose();
    void bulkLoadBuildsKeysAtItsCommit_data();
    void bulkLoadBuildsKeysAtItsCommit();
};

// The key columns are written by the server's kenby_key() and by the client's Collation::sortKey()
// alike: they must give the very same bytes, for every character of the basic plane and the names
// above.
void TestPgStore::sortKeysAreTheClientsBytes()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    auto db = openPg(pg);
    QVERIFY(db);
    QStringList texts = names();
    for (char32_t c = 1; c < 0x10000; ++c)
        if (c < 0xD800 || c >= 0xE000)
            texts << QString::fromUcs4(&c, 1) + QStringLiteral("a  ");
    QVERIFY(Query(*db, QStringLiteral("CREATE TEMP TABLE probe (i integer, t text)")).exec());
    constexpr int kRows = 500;
    for (qsizetype at = 0; at < texts.size(); at += kRows) {
        QStringList marks;
        QVariantList values;
        for (qsizetype i = at; i < qMin(at + kRows, texts.size()); ++i) {
            marks << QStringLiteral("(?, ?)");
            values << qint64(i) << texts[i];
        }
        Query insert(*db, QStringLiteral("INSERT INTO probe VALUES ") + marks.join(u','));
        insert.bindAll(values);
        QVERIFY2(insert.exec(), qPrintable(insert.error()));
    }
    Query q(*db, QStringLiteral("SELECT i, kenby_key(t), kenby_fold(t) FROM probe ORDER BY i"));
    int checked = 0, wrongKeys = 0, wrongFolds = 0;
    while (q.next()) {
        const QString& text = texts[q.integer(0)];
        if (q.utf8(1).toByteArray() != Collation::sortKey(text) && ++wrongKeys < 5)
            qWarning("key of U+%04X differs", text.isEmpty() ? 0 : unsigned(text.at(0).unicode()));
        if (q.text(2) != Collation::fold(text) && ++wrongFolds < 5)
            qWarning("fold of U+%04X differs", text.isEmpty() ? 0 : unsigned(text.at(0).unicode()));
        ++checked;
    }
    QVERIFY2(q.ok(), qPrintable(q.error()));
    QCOMPARE(checked, texts.size());
    QCOMPARE(wrongKeys, 0);
    QCOMPARE(wrongFolds, 0);
}

// A database whose defaults write byte strings in the old escape format, and read backslashes in
// literals as escapes: the keys and the lists in their order stay as on the embedded file.
void TestPgStore::serverDefaultsChangeNoKey()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    QCOMPARE(pg.exec(QStringLiteral("ALTER DATABASE %1 SET bytea_output = 'escape'; ALTER "
                                    "DATABASE %1 SET standard_conforming_strings = off")
                         .arg(pg.name())),
             QString());
    auto db = openPg(pg);
    QVERIFY(db);
    QTemporaryDir dir;
    auto file = Database::open(dir.filePath(QStringLiteral("Kenby.tps"))).db;
    QVERIFY(file);
    for (int i = 0; i < names().size(); ++i) {
        People p{.LastName = names()[i], .CustomerNumber = i + 1};
        QVERIFY(db->insert(p));
        QVERIFY(file->insert(p));
    }
    Query q(*db, QStringLiteral("SELECT \"LastName\", \"_key_LastName\" FROM People"));
    int wrong = 0;
    while (q.next())
        wrong += q.utf8(1).toByteArray() != Collation::sortKey(q.text(0));
    QVERIFY2(q.ok(), qPrintable(q.error()));
    QCOMPARE(wrong, 0);
    const KeyDef* byName = Schema::key(QStringLiteral("PEO:KeyLastName"));
    QCOMPARE(orderOf(*db, byName), orderOf(*file, byName));
}

// The same people list in the same order in every key on either store.
void TestPgStore::keysOrderAsOnTheEmbeddedFile()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    auto server = openPg(pg);
    QVERIFY(server);
    QTemporaryDir dir;
    auto opened = Database::open(dir.filePath(QStringLiteral("Kenby.tps")));
    QVERIFY(opened.db);
    Database& file = *opened.db;
    const QStringList& all = names();
    for (int i = 0; i < all.size() * 2; ++i) {
        People p;
        p.CustomerNumber = i + 1;
        p.LastName = all[i % all.size()];
        p.FirstName = all[(i * 7) % all.size()];
        p.CompanyName = all[(i * 3) % all.size()];
        p.Title = all[(i * 5) % all.size()];
        p.Category = all[(i * 11) % all.size()];
        p.CompanyCity = all[(i * 13) % all.size()];
        p.CompanyZipCode = all[(i * 17) % all.size()];
        QVERIFY(file.insert(p));
        QVERIFY(server->insert(p));
    }
    for (const KeyDef& key : Schema::keys()) {
        if (key.table != QLatin1String("People"))
            continue;
        const QStringList expected = orderOf(file, &key);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(orderOf(*server, &key), expected);
    }
    // Found by a typed value as the keys compare.
    const KeyDef* byName = Schema::key(QStringLiteral("PEO:KeyLastName"));
    for (const QString& typed : {QString::fromUtf8("ÉMILE "), QStringLiteral("SMITH")})
        QCOMPARE(server->count(People::table(), byName->condition(1), {typed}),
                 file.count(People::table(), byName->condition(1), {typed}));
}

void TestPgStore::refusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("reason");
    QTest::newRow("another program's tables")
        << "CREATE TABLE invoices (id integer); INSERT INTO invoices VALUES (7)"
        << "it is not a Kenby data file";
    QTest::newRow("newer version") << "CREATE TABLE _kenby_meta (application_id bigint, version "
                                      "integer); INSERT INTO _kenby_meta VALUES (1263419993, 99)"
                                   << "it was written by a newer version of Kenby";
    QTest::newRow("another owner") << "CREATE TABLE _kenby_meta (application_id bigint, version "
                                      "integer); INSERT INTO _kenby_meta VALUES (12, 2)"
                                   << "it is not a Kenby data file";
}

// A database that is not a card file is never written to.
void TestPgStore::refusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    QCOMPARE(pg.exec(setup), QString());
    const QString before = pg.scalar(QStringLiteral(
        "SELECT string_agg(table_name, ',' ORDER BY table_name) FROM information_schema.tables "
        "WHERE table_schema = 'public'"));
    QString error;
    QVERIFY(!openPg(pg, &error));
    QCOMPARE(error, reason);
    QCOMPARE(pg.scalar(QStringLiteral("SELECT string_agg(table_name, ',' ORDER BY table_name) FROM "
                                      "information_schema.tables WHERE table_schema = 'public'")),
             before);
}

void TestPgStore::unreachableServerWritesNothing()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    QTemporaryDir dir;
    StoreLocation store = test::pgStore(pg);
    store.host = dir.path(); // no server listens there
    auto opened = Database::open(store);
    QVERIFY(!opened.db);
    QVERIFY2(opened.error.contains(dir.path()), qPrintable(opened.error));
    QVERIFY(QDir(dir.path()).isEmpty());

    store = test::pgStore(pg);
    store.user = QStringLiteral("nobody_here");
    opened = Database::open(store);
    QVERIFY(!opened.db);
    QVERIFY2(opened.error.contains(QStringLiteral("nobody_here")), qPrintable(opened.error));
    QCOMPARE(pg.scalar(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE "
                                      "table_schema = 'public'")),
             QStringLiteral("0"));
}

// Two stations numbering people at the same time: every number is given once.
void TestPgStore::stationsNeverShareACustomerNumber()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    auto a = openPg(pg);
    auto b = openPg(pg);
    QVERIFY(a && b);
    constexpr int kEach = 40, kBatch = 10, kAll = kEach + kEach / 10 * kBatch;
    QList<qint32> numbersA, numbersB;
    const auto station = [](Database* db, QList<qint32>* numbers) {
        ScriptedPrompter prompter;
        for (int i = 0; i < 100; ++i)
            prompter.answer(ButtonYes);
        for (int i = 0; i < kEach; ++i) {
            People p;
            p.LastName = QStringLiteral("Station");
            if (Numbering::reserveCustomerNumber(*db, p, prompter))
                numbers->append(p.CustomerNumber);
            if (i % 10 == 0) {
                // An import's batch beside the form's single inserts.
                QList<People> batch(kBatch);
                const BatchOutcome outcome = PeopleBatch::insert(*db, batch, 0);
                if (outcome.fatal.isEmpty())
                    for (qsizetype k = 0; k < batch.size(); ++k)
                        if (!outcome.failed.contains(int(k)))
                            numbers->append(batch[k].CustomerNumber);
            }
        }
    };
    std::thread other(station, b.get(), &numbersB);
    station(a.get(), &numbersA);
    other.join();
    QCOMPARE(numbersA.size(), kAll);
    QCOMPARE(numbersB.size(), kAll);
    QSet<qint32> distinct(numbersA.begin(), numbersA.end());
    distinct.unite(QSet<qint32>(numbersB.begin(), numbersB.end()));
    QCOMPARE(distinct.size(), 2 * kAll);
    QCOMPARE(a->count(People::table()), qint64(2 * kAll));
}

// A record another station holds in an open transaction: the write waits the two seconds and then
// reports the card file busy, changing nothing.
void TestPgStore::lockedRowIsBusyAfterTheWait()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    auto a = openPg(pg);
    auto b = openPg(pg);
    QVERIFY(a && b);
    People p;
    p.LastName = QStringLiteral("Held");
    QVERIFY(a->insert(p));
    People mine = *b->fetch<People>(p.pos.id);

    Transaction holding(*a);
    p.FirstName = QStringLiteral("A");
    QVERIFY(a->update(p));
    mine.FirstName = QStringLiteral("B");
    DbError error;
    QVERIFY(!b->update(mine, true, &error));
    QVERIFY(error.busy);
    QVERIFY(holding.commit());
    QCOMPARE(b->fetch<People>(p.pos.id)->FirstName.str(), QStringLiteral("A"));
}

// A statement that fails inside a transaction undoes itself alone, as on the embedded file.
void TestPgStore::failedStatementLeavesTheBatchGoing()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    auto db = openPg(pg);
    QVERIFY(db);
    Transaction t(*db);
    People first, twin, last;
    first.CustomerNumber = twin.CustomerNumber = 5;
    last.CustomerNumber = 6;
    QVERIFY(db->insert(first));
    DbError error;
    QVERIFY(!db->insert(twin, &error));
    QVERIFY(error.duplicate);
    QCOMPARE(error.keyDescription, QStringLiteral("Unique Key"));
    QVERIFY(db->inTransaction());
    QVERIFY(db->insert(last));
    QVERIFY(t.commit());
    QCOMPARE(db->count(People::table()), qint64(2));
}

// Rows of more values than one statement may carry are refused by the client library after the
// statements before them went out: the answer comes (it waited for ever), nothing of them stays,
// and the connection goes on.
void TestPgStore::batchTheServerCannotTakeFailsAtOnce()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    auto db = openPg(pg);
    QVERIFY(db);
    QList<People> many(70000 / int(People::fields().size()));
    QList<Row> rows;
    for (qsizetype i = 0; i < many.size(); ++i) {
        many[i].CustomerNumber = qint32(i + 1);
        rows << toRow(many[i]);
    }
    DbError error;
    QVERIFY(!db->insertAll(People::table(), rows, &error));
    QVERIFY(!error.text.isEmpty());
    QCOMPARE(db->count(People::table()), qint64(0));
    People one;
    one.CustomerNumber = 1;
    QVERIFY(db->insert(one));
    QCOMPARE(db->count(People::table()), qint64(1));
    // Records go a column to a value: as many as they come.
    for (People& p : many)
        p.CustomerNumber += 1;
    QVERIFY(db->insertAll(many));
    QCOMPARE(db->count(People::table()), qint64(many.size() + 1));
}

// A statement over the whole card file comes a page at a time, in order, with other statements
// running between its rows, and again from the start after a reset.
void TestPgStore::longStatementReadsInPages()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    auto db = openPg(pg);
    QVERIFY(db);
    constexpr int kPeople = 4500; // more than two pages
    QVERIFY(Query(*db, insertPeople(QStringLiteral("'P' || n"),
                                    QStringLiteral("generate_series(1, %1) AS n").arg(kPeople)))
                .exec());
    Query all(*db, QStringLiteral("SELECT CustomerNumber FROM People WHERE CustomerNumber > ? "
                                  "ORDER BY CustomerNumber"));
    all.readInPages();
    all.bind(1, 0);
    for (int pass = 0; pass < 2; ++pass) {
        int expected = 0;
        while (all.next()) {
            QCOMPARE(all.integer(0), qint64(++expected));
            if (expected % 1000 == 0)
                QCOMPARE(db->count(People::table()), qint64(kPeople));
        }
        QVERIFY2(all.ok(), qPrintable(all.error()));
        QCOMPARE(expected, kPeople);
        all.reset();
    }
}

// The count the server keeps of a table is its count through every way rows come and go, for the
// station that writes and for another one at the same time.
void TestPgStore::keptCountFollowsEveryWrite()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    auto a = openPg(pg);
    auto b = openPg(pg);
    QVERIFY(a && b);
    QVERIFY(!a->keptCountColumns(People::table()).isEmpty());
    const auto people = [](int n, int firstNumber) {
        QList<People> out(n);
        for (int i = 0; i < n; ++i)
            out[i].CustomerNumber = firstNumber + i;
        return out;
    };
    const auto counted = [&pg] {
        return pg.scalar(QStringLiteral("SELECT count(*) FROM people")).toLongLong();
    };
    const auto entries = [&pg] {
        return pg
            .scalar(QStringLiteral("SELECT count(*) FROM _kenby_counts WHERE name = "
                                   "'people'"))
            .toLongLong();
    };
    for (People& p : people(3, 1))
        QVERIFY(a->insert(p));
    QList<People> batch = people(10, 10);
    QVERIFY(PeopleBatch::insert(*a, batch, 0).fatal.isEmpty());
    QCOMPARE(a->count(People::table()), qint64(13));
    {
        // Each station counts what it sees: its own rows not yet committed, the other's once
        // committed; a failed statement and a rolled back transaction count nothing.
        Transaction t(*a);
        for (People& p : people(2, 30))
            QVERIFY(a->insert(p));
        People twin = people(1, 30).first();
        QVERIFY(!a->insert(twin));
        People other = people(1, 40).first();
        QVERIFY(b->insert(other));
        QCOMPARE(a->count(People::table()), qint64(16));
        QCOMPARE(b->count(People::table()), qint64(14));
        t.rollback();
    }
    QCOMPARE(a->count(People::table()), qint64(14));
    auto gone = a->fetchByKey<People>(*Schema::key(QStringLiteral("PEO:KeyCustomerNumber")), {2});
    QVERIFY(gone && a->remove(*gone));
    QVERIFY(Query(*b, QStringLiteral("DELETE FROM People WHERE CustomerNumber >= 12")).exec());
    const qint64 left = counted();
    QVERIFY(left < 13);
    QCOMPARE(b->count(People::table()), left);

    // Many statements leave many entries: the next count folds those of every table, one apiece.
    for (People& p : people(40, 100))
        QVERIFY(b->insert(p));
    for (int i = 0; i < 40; ++i) {
        Log call;
        call.CustomerNum = 100;
        QVERIFY(b->insert(call));
    }
    QCOMPARE(a->count(People::table()), left + 40);
    QCOMPARE(entries(), qint64(1));
    QCOMPARE(pg.scalar(QStringLiteral("SELECT count(*) || ' ' || sum(delta) FROM _kenby_counts "
                                      "WHERE name = 'log'")),
             QStringLiteral("1 40"));
    for (People& p : people(40, 200))
        QVERIFY(b->insert(p));
    QCOMPARE(b->count(People::table()), left + 80);
    QCOMPARE(pg.exec(QStringLiteral("TRUNCATE people")), QString());
    QCOMPARE(a->count(People::table()), qint64(0));
    for (People& p : people(2, 300))
        QVERIFY(a->insert(p));
    QCOMPARE(b->count(People::table()), qint64(2));
}

// A card file made before the server kept counts is counted as before; brought up to date from an
// older layout it keeps them too, starting from the rows it holds.
void TestPgStore::keptCountMadeForAnOlderCardFile()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    {
        auto db = openPg(pg);
        QVERIFY(db);
    }
    QCOMPARE(
        pg.exec(QStringLiteral("SET client_min_messages = warning; DROP FUNCTION "
                               "kenby_count_rows() CASCADE; DROP TABLE _kenby_counts; ") +
                insertPeople(QStringLiteral("''"), QStringLiteral("generate_series(1, 5) AS n"))),
        QString());
    {
        auto db = openPg(pg);
        QVERIFY(db);
        QVERIFY(db->keptCountColumns(People::table()).isEmpty());
        QCOMPARE(db->count(People::table()), qint64(5));
    }
    QCOMPARE(
        pg.exec(QStringLiteral("UPDATE _kenby_meta SET version = %1").arg(Schema::kVersion - 1)),
        QString());
    auto db = openPg(pg);
    QVERIFY(db);
    QVERIFY(!db->keptCountColumns(People::table()).isEmpty());
    QCOMPARE(db->count(People::table()), qint64(5));
    People p;
    p.CustomerNumber = 6;
    QVERIFY(db->insert(p));
    QCOMPARE(db->count(People::table()), qint64(6));
    QCOMPARE(pg.scalar(QStringLiteral("SELECT sum(delta) FROM _kenby_counts WHERE name = 'log'")),
             QStringLiteral("0"));
}

// The key function of an older layout was STRICT, which keeps the server from folding it into a
// statement: an upgrade writes it anew, and the keys it gives stay the client's bytes.
void TestPgStore::olderCardFileGetsTheCheaperKeyFunction()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    QVERIFY(openPg(pg));
    QCOMPARE(pg.exec(QStringLiteral("ALTER FUNCTION kenby_key(text) STRICT; UPDATE _kenby_meta SET "
                                    "version = version - 1")),
             QString());
    auto db = openPg(pg);
    QVERIFY(db);
    QCOMPARE(pg.scalar(QStringLiteral("SELECT proisstrict FROM pg_proc WHERE proname = "
                                      "'kenby_key'")),
             QStringLiteral("f"));
    QCOMPARE(pg.scalar(QStringLiteral("SELECT version FROM _kenby_meta")),
             QString::number(Schema::kVersion));
    People p;
    p.LastName = QString::fromUtf8("Émile  ");
    QVERIFY(db->insert(p));
    QCOMPARE(pg.scalar(QStringLiteral("SELECT encode(_key_lastname, 'hex') FROM people")),
             QString::fromLatin1(Collation::sortKey(p.LastName.str()).toHex()));
}

// A batch's keys are made by the client from the text as stored (without U+0000, valid UTF-8):
// the very bytes the server's kenby_key() gives for the stored fields.
void TestPgStore::batchWritesTheKeysTheServerWould()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    auto db = openPg(pg);
    QVERIFY(db);
    QStringList texts = names();
    texts << QStringLiteral("Lee") + QChar(0) + QStringLiteral("son")
          << QStringLiteral("half ") + QChar(0xD800);
    QList<People> batch;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const auto text = [&](qsizetype shift) { return texts[(i + shift) % texts.size()]; };
        People p{.LastName = text(0),
                 .FirstName = text(1),
                 .CustomerNumber = int(i) + 1,
                 .Title = text(2),
                 .CoDepartment = text(3),
                 .CompanyName = text(4),
                 .Category = text(5),
                 .CompanyCity = text(6),
                 .CompanyState = text(7),
                 .CompanyZipCode = text(8)};
        batch << p;
    }
    QVERIFY(PeopleBatch::insert(*db, batch, 0).ok());
    QCOMPARE(db->count(People::table()), qint64(texts.size()));
    QCOMPARE(test::sortKeysDisagree(*db), QString());
}

// The batches of one transaction number on from each other without asking the server, but not
// past people rolled back, nor over a number written in between, here or by another station.
void TestPgStore::batchesNumberOnAsOneByOne()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    auto db = openPg(pg);
    auto other = openPg(pg);
    QVERIFY(db && other);
    const auto numbers = [&](int n) {
        QList<People> batch(n);
        const BatchOutcome outcome = PeopleBatch::insert(*db, batch, 0);
        QStringList out;
        for (const People& p : batch)
            out << QString::number(p.CustomerNumber);
        return outcome.ok() ? out.join(u' ')
                            : outcome.fatal + QString::number(outcome.failed.size());
    };
    Transaction outer(*db);
    QVERIFY(outer.isActive());
    QCOMPARE(numbers(3), QStringLiteral("1 2 3"));
    {
        Transaction inner(*db);
        QCOMPARE(numbers(2), QStringLiteral("4 5"));
        inner.rollback();
    }
    QCOMPARE(numbers(2), QStringLiteral("4 5"));
    People own{.CustomerNumber = 6};
    QVERIFY(db->insert(own));
    QCOMPARE(numbers(2), QStringLiteral("7 8"));
    // Another station's write that took no numbering lock: the batch finds its number taken.
    People elsewhere{.CustomerNumber = 9};
    QVERIFY(other->insert(elsewhere));
    QCOMPARE(numbers(2), QStringLiteral("10 11"));
    QVERIFY(outer.commit());
    QCOMPARE(numbers(2), QStringLiteral("12 13"));
    QCOMPARE(db->count(People::table()), qint64(13));
}

// Batches sent ahead inside one transaction, the second failing on the server: its own person
// because of a rule of the server's, or its numbers because another station took one of them
// meanwhile without the numbering lock. The others of the batch and those sent after it are
// stored, each with its search row and a number of its own, and the failure is told alone.
void TestPgStore::batchesSentAheadKeepEveryPerson_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("a person the server refuses") << true;
    QTest::newRow("a number another station took") << false;
}
void TestPgStore::batchesSentAheadKeepEveryPerson()
{
    QFETCH(bool, refused);
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    auto db = openPg(pg);
    auto other = openPg(pg);
    QVERIFY(db && other);
    QCOMPARE(pg.exec(QStringLiteral("ALTER TABLE people ADD CONSTRAINT no_refused CHECK "
                                    "(lastname <> 'Refused')")),
             QString());
    const auto batch = [](const QString& tag, int n) {
        QList<People> out;
        for (int i = 0; i < n; ++i)
            out << People{.LastName = QString(tag + QString::number(i))};
        return out;
    };
    BatchOutcome told;
    const auto take = [&](const BatchOutcome& o) {
        for (int i : o.failed)
            told.failed << told.stored + int(told.failed.size()) + i;
        told.stored += o.stored;
        told.errors << o.errors;
        told.fatal += o.fatal;
    };
    Transaction t(*db);
    QVERIFY(t.isActive());
    QList<People> first = batch(QStringLiteral("A"), 5);
    take(PeopleBatch::send(*db, first, 0));
    QCOMPARE(db->sentAhead(), 1);
    if (!refused) {
        People taken{.LastName = QStringLiteral("Elsewhere"), .CustomerNumber = 8};
        QVERIFY(other->insert(taken));
    }
    QList<People> second = batch(QStringLiteral("B"), 5);
    if (refused)
        second[2].LastName = QStringLiteral("Refused");
    take(PeopleBatch::send(*db, second, 0));
    QList<People> third = batch(QStringLiteral("C"), 5);
    take(PeopleBatch::send(*db, third, 0));
    take(PeopleBatch::settle(*db));
    QCOMPARE(db->sentAhead(), 0);
    QVERIFY(t.commit());
    QCOMPARE(told.fatal, QString());
    QCOMPARE(told.stored, refused ? 14 : 15);
    QCOMPARE(told.failed, refused ? QList<int>{7} : QList<int>{});
    const qint64 people = refused ? 14 : 16;
    QCOMPARE(db->count(People::table()), people);
    QCOMPARE(pg.scalar(QStringLiteral("SELECT count(*) FROM peoplesearch s JOIN people p USING "
                                      "(_id)")),
             QString::number(people));
    QCOMPARE(pg.scalar(QStringLiteral("SELECT count(DISTINCT customernumber) FROM people")),
             QString::number(people));
    QCOMPARE(test::sortKeysDisagree(*db), QString());
}

// The session ends while batches are out: the import is told why, and nothing of its
// transaction stays.
void TestPgStore::connectionLostWithBatchesOutKeepsNothing()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    auto db = openPg(pg);
    QVERIFY(db);
    Query pid(*db, QStringLiteral("SELECT pg_backend_pid()"));
    QVERIFY(pid.next());
    const QString backend = pid.text(0);
    Transaction t(*db);
    QVERIFY(t.isActive());
    QList<People> first(10), second(10);
    QVERIFY(PeopleBatch::send(*db, first, 0).ok());
    QVERIFY(PeopleBatch::send(*db, second, 0).ok());
    QCOMPARE(db->sentAhead(), 1);
    QCOMPARE(pg.scalar(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend)),
             QStringLiteral("t"));
    for (int i = 0; i < 100 && pg.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                        "WHERE pid = %1")
                                             .arg(backend)) != QLatin1String("0");
         ++i)
        QTest::qWait(20);
    // Told by the answers, or by the commit when they had come before the end.
    const BatchOutcome rest = PeopleBatch::settle(*db);
    QString why =
        rest.fatal.isEmpty() && !rest.errors.isEmpty() ? rest.errors.first().text : rest.fatal;
    QVERIFY(!t.commit());
    if (why.isEmpty())
        why = t.error();
    QVERIFY2(why.contains(QStringLiteral("connection")), qPrintable(why));
    QCOMPARE(pg.scalar(QStringLiteral("SELECT count(*) FROM people")), QStringLiteral("0"));
    QCOMPARE(pg.scalar(QStringLiteral("SELECT count(*) FROM peoplesearch")), QStringLiteral("0"));
}

// A transaction ended by somebody else while a batch is out: its answer, read by the commit,
// never reached the batch's writer, which is told so rather than told the people are stored.
void TestPgStore::batchOutPastItsTransactionIsNotTakenForStored()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    auto db = openPg(pg);
    QVERIFY(db);
    {
        Transaction t(*db);
        QList<People> batch(10);
        QVERIFY(PeopleBatch::send(*db, batch, 0).ok());
        QCOMPARE(db->sentAhead(), 1);
        QVERIFY(t.commit());
    }
    const BatchOutcome late = PeopleBatch::settle(*db);
    QCOMPARE(late.stored, 0);
    QVERIFY(!late.fatal.isEmpty());
    QCOMPARE(db->count(People::table()), qint64(10));
}

// A card file of the layouts whose server computed the sort keys is brought up to date in place
// by its owner: the records, their ids and keys stay, and every write keeps the keys right.
void TestPgStore::olderLayoutIsUpgradedInPlace_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("5") << 5;
    QTest::newRow("6") << 6;
}
void TestPgStore::olderLayoutIsUpgradedInPlace()
{
    QFETCH(int, version);
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    QFile dump(test::fixture(QStringLiteral("Kenby-pg-v6.sql")));
    QVERIFY(dump.open(QIODevice::ReadOnly));
    QCOMPARE(pg.exec(QString::fromUtf8(dump.readAll()) +
                     QStringLiteral("; UPDATE public._kenby_meta SET version = %1").arg(version)),
             QString());
    const auto computed = [&pg] {
        return pg.scalar(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE "
                                        "table_schema = 'public' AND is_generated = 'ALWAYS'"));
    };
    int keyColumns = 0;
    for (const TableDef* table : Schema::tables())
        for (const FieldInfo& f : table->fields)
            keyColumns += Schema::hasSortKey(*table, f.name) ? 1 : 0;
    QCOMPARE(computed(), QString::number(keyColumns));
    const QString lastNames = QStringLiteral("SELECT string_agg(LastName || '/' || _id, ',' ORDER "
                                             "BY _key_lastname, _id) FROM people");
    const QString before = pg.scalar(lastNames);
    QVERIFY2(before.startsWith(QString::fromUtf8("Ångström/6,Émile/2,ÉMILE/3,O'Brien/5,Smith/1")),
             qPrintable(before));

    auto db = openPg(pg);
    QVERIFY(db);
    QCOMPARE(pg.scalar(QStringLiteral("SELECT version FROM _kenby_meta")),
             QString::number(Schema::kVersion));
    QCOMPARE(computed(), QStringLiteral("0"));
    QCOMPARE(pg.scalar(lastNames), before);
    QCOMPARE(db->count(People::table()), qint64(7));
    QCOMPARE(db->count(Members::table()), qint64(2));
    QCOMPARE(test::sortKeysDisagree(*db), QString());

    // The writes of this version write the keys themselves.
    People one{.LastName = QString::fromUtf8("Œuvre"), .CustomerNumber = 8};
    QVERIFY(db->insert(one));
    QList<People> batch{People{.LastName = QString::fromUtf8("émile"), .CustomerNumber = 9},
                        People{.LastName = QString::fromUtf8("Zoë"), .CustomerNumber = 10}};
    QVERIFY(PeopleBatch::insert(*db, batch, 0).ok());
    auto changed = db->fetch<People>(2);
    QVERIFY(changed);
    changed->LastName = QString::fromUtf8("Ærø");
    QVERIFY(db->update(*changed));
    auto food = db->select<Category>(QStringLiteral("Category = ?"), {QStringLiteral("Food")});
    QCOMPARE(food.size(), 1);
    Category renamed = food.first();
    renamed.Category = QString::fromUtf8("Épicerie");
    QVERIFY(Relations::update(*db, renamed, food.first()).ok());
    QCOMPARE(db->count(People::table(), Schema::equalTerm(People::table(), "Category"),
                       {QString::fromUtf8("ÉPICERIE")}),
             2);
    QCOMPARE(test::sortKeysDisagree(*db), QString());
    // A write that leaves a key out is refused rather than stored without it.
    QVERIFY(!Query(*db, QStringLiteral("INSERT INTO People (LastName) VALUES ('x')")).exec());
}

// Names with the dotted capital I were keyed with a capital I (before every "A") and searched with
// the capital kept: an older card file's such rows are keyed again, the others stay as they are.
void TestPgStore::dottedCapitalIIsKeyedAgain_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("6") << 6;
    QTest::newRow("7") << 7;
}
void TestPgStore::dottedCapitalIIsKeyedAgain()
{
    QFETCH(int, version);
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    QFile dump(test::fixture(QStringLiteral("Kenby-pg-v6.sql")));
    QVERIFY(dump.open(QIODevice::ReadOnly));
    QStringList folded;
    for (const QString& f : SearchTable::fields())
        folded << QStringLiteral("kenby_fold(%1)").arg(f.toLower());
    // The row keyed and folded by the older functions of the dump.
    QString sql = QString::fromUtf8(dump.readAll()) +
                  QString::fromUtf8("; INSERT INTO category (category) VALUES ('İzmir'); "
                                    "INSERT INTO people (customernumber, lastname, category) "
                                    "VALUES (11, 'İlhan', 'İzmir'); ") +
                  QStringLiteral("INSERT INTO peoplesearch SELECT _id, %1 FROM people WHERE "
                                 "customernumber = 11")
                      .arg(folded.join(u", "));
    if (version == 7)
        sql += QStringLiteral(
            "; DO $$ DECLARE r record; BEGIN FOR r IN SELECT table_name, column_name FROM "
            "information_schema.columns WHERE table_schema = 'public' AND is_generated = "
            "'ALWAYS' LOOP EXECUTE format('ALTER TABLE %I ALTER COLUMN %I DROP EXPRESSION', "
            "r.table_name, r.column_name); END LOOP; END $$; UPDATE _kenby_meta SET version = 7");
    QCOMPARE(pg.exec(sql), QString());
    const QString lastNames = QStringLiteral("SELECT string_agg(LastName, ',' ORDER BY "
                                             "_key_lastname, _id) FROM people");
    QVERIFY(pg.scalar(lastNames).startsWith(QString::fromUtf8("İlhan,")));

    auto db = openPg(pg);
    QVERIFY(db);
    QCOMPARE(pg.scalar(QStringLiteral("SELECT version FROM _kenby_meta")),
             QString::number(Schema::kVersion));
    QVERIFY2(pg.scalar(lastNames).contains(QString::fromUtf8("ÉMILE,İlhan,O'Brien")),
             qPrintable(pg.scalar(lastNames)));
    QCOMPARE(test::sortKeysDisagree(*db), QString());
    Query search(*db, SearchTable::matchingIds(QStringLiteral("LastName")));
    search.bind(1, Collation::fold(QStringLiteral("ilh")));
    QVERIFY(search.next());
    QVERIFY(!search.next());
    QCOMPARE(db->count(People::table(), Schema::equalTerm(People::table(), "Category"),
                       {QString::fromUtf8("İZMIR")}),
             1);
}

// A card file of an older layout is brought up to date only while Kenby has it open nowhere else:
// a station of the older version would go on writing as that version writes, without the keys
// the new layout adds. Nothing changes until the other station has closed.
void TestPgStore::upgradeWaitsForOtherStationsToClose()
{
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    QFile dump(test::fixture(QStringLiteral("Kenby-pg-v6.sql")));
    QVERIFY(dump.open(QIODevice::ReadOnly));
    QCOMPARE(pg.exec(QString::fromUtf8(dump.readAll())), QString());
    const QString layout = QStringLiteral(
        "SELECT (SELECT version FROM _kenby_meta) || ' ' || (SELECT count(*) FROM "
        "information_schema.columns WHERE table_schema = 'public' AND is_generated = 'ALWAYS')");
    const QString before = pg.scalar(layout);
    QVERIFY(before.startsWith(QStringLiteral("6 ")));
    auto other = Database::open(test::pgStore(pg), Database::Access::ReadOnly);
    QVERIFY2(other.db, qPrintable(other.error));
    const QString why = Database::open(test::pgStore(pg)).error;
    QVERIFY2(why.contains(QStringLiteral("Kenby has it open on 1 other station: close Kenby "
                                         "there")) &&
                 why.contains(QStringLiteral("Nothing was changed")),
             qPrintable(why));
    QCOMPARE(pg.scalar(layout), before);
    QCOMPARE(other.db->count(People::table()), qint64(7));
    other.db.reset();
    auto db = openPg(pg);
    QVERIFY(db);
    QCOMPARE(pg.scalar(layout), QStringLiteral("%1 0").arg(Schema::kVersion));
}

void TestPgStore::bulkLoadBuildsKeysAtItsCommit_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("deferred");
    QTest::newRow("empty card file, committed") << "commit" << true;
    QTest::newRow("empty card file, rolled back") << "rollback" << true;
    QTest::newRow("card file of many people") << "many" << false;
    QTest::newRow("another station reading people") << "reading" << false;
    QTest::newRow("login that may not change the keys") << "guest" << false;
}

// A bulk load into a small card file on a server takes the keys that are not unique off and
// builds them as its group commits, exactly as they were made: the unique key holds throughout, a
// rollback brings the keys back, and another station's reads of the people wait for the commit
// (and are told the card file is busy when the wait is over). The keys stay on in a card file of
// many people, when another station is at the people right then, and for a login that may not
// change them; the load goes in all the same.
void TestPgStore::bulkLoadBuildsKeysAtItsCommit()
{
    QFETCH(QString, situation);
    QFETCH(bool, deferred);
    test::PgTestDatabase pg;
    KENBY_REQUIRE_PG(pg);
    auto db = openPg(pg);
    QVERIFY(db);
    const QString keysOf = QStringLiteral(
        "SELECT string_agg(indexdef, E'\\n' ORDER BY indexname) FROM pg_indexes WHERE tablename "
        "= 'people' AND schemaname = current_schema()");
    const QString before = pg.scalar(keysOf);
    qint64 present = 0;
    if (situation == QLatin1String("many")) {
        present = Database::kDeferKeysBelow;
        QCOMPARE(pg.exec(insertPeople(QStringLiteral("'P' || n"),
                                      QStringLiteral("generate_series(1, %1) AS n").arg(present))),
                 QString());
    }
    const QString guest = pg.name() + QStringLiteral("_guest");
    std::unique_ptr<Database> loader;
    if (situation == QLatin1String("guest")) {
        QCOMPARE(pg.exec(QStringLiteral("CREATE ROLE %1 LOGIN; GRANT USAGE ON SCHEMA public TO %1; "
                                        "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN "
                                        "SCHEMA public TO %1; GRANT USAGE ON ALL SEQUENCES IN "
                                        "SCHEMA public TO %1")
                             .arg(guest)),
                 QString());
        StoreLocation asGuest = test::pgStore(pg);
        asGuest.user = guest;
        auto opened = Database::open(asGuest);
        QVERIFY2(opened.db, qPrintable(opened.error));
        loader = std::move(opened.db);
    }
    Database& load = loader ? *loader : *db;
    auto other = openPg(pg);
    QVERIFY(other);
    std::optional<Transaction> reading;
    if (situation == QLatin1String("reading")) {
        reading.emplace(*other);
        QVERIFY(Query(*other, QStringLiteral("SELECT LastName FROM People LIMIT 1")).exec());
    }
    QList<People> people{People{.LastName = QStringLiteral("Cole")},
                         People{.LastName = QStringLiteral("Ames")},
                         People{.LastName = QStringLiteral("Baker")}};
    {
        BulkRun run(load);
        QVERIFY(run.begin());
        // As an import sends them: ahead, the server storing them while the next are made.
        QVERIFY(PeopleBatch::send(load, people, 0).ok());
        QVERIFY(PeopleBatch::settle(load).ok());
        QCOMPARE(load.keysDeferred(), deferred);
        Query inside(load, QStringLiteral("SELECT count(*) FROM pg_indexes WHERE tablename = "
                                          "'people' AND schemaname = current_schema()"));
        QVERIFY(inside.next());
        QCOMPARE(inside.integer(0) < before.count(u'\n') + 1, deferred);
        People twin{.LastName = QStringLiteral("Twin"), .CustomerNumber = people[0].CustomerNumber};
        DbError error;
        QVERIFY(!load.insert(twin, &error));
        QVERIFY(error.duplicate);
        if (reading) {
            QVERIFY(reading->commit());
        } else if (deferred) {
            Query waits(*other, QStringLiteral("SELECT count(*) FROM People"));
            QVERIFY(!waits.next());
            QCOMPARE(waits.code(), SQLITE_BUSY);
        }
        if (situation == QLatin1String("rollback"))
            run.rollback();
        else
            QVERIFY(run.finish());
    }
    QVERIFY(!load.keysDeferred());
    QCOMPARE(pg.scalar(keysOf), before);
    QCOMPARE(pg.scalar(QStringLiteral("SELECT bool_and(indisvalid AND indisready) FROM pg_index "
                                      "WHERE indrelid = 'people'::regclass")),
             QStringLiteral("t"));
    const bool stored = situation != QLatin1String("rollback");
    QCOMPARE(other->count(People::table()), present + (stored ? 3 : 0));
    if (stored) {
        // The keys built serve the other station's reads in their order.
        const QList<People> byName =
            other->select<People>(QStringLiteral("LastName NOT LIKE 'P%'"), {},
                                  Schema::key(QStringLiteral("PEO:KeyLastName")));
        QStringList names;
        for (const People& p : byName)
            names << p.LastName.str();
        QCOMPARE(names, QStringList({"Ames", "Baker", "Cole"}));
    }
    loader.reset();
    if (situation == QLatin1String("guest"))
        pg.exec(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(guest));
}

QTEST_GUILESS_MAIN(TestPgStore)
#include "tst_pgstore.moc"
