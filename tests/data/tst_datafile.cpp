#include "TestSupport.h"
#include "Unprivileged.h"

#include "data/Collation.h"
#include "data/Database.h"
#include "data/Numbering.h"
#include "data/PeopleBatch.h"
#include "data/Records.h"
#include "data/Relations.h"
#include "data/SearchTable.h"
#include "platform/StandardMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>
#include <optional>
#include <unistd.h>

using namespace kenby;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

std::unique_ptr<Database> openDb(const QString& path)
{
    auto opened = Database::open(path);
    if (!opened.db)
        qWarning() << "open failed:" << opened.error;
    return std::move(opened.db);
}

People person(const QString& last, const QString& first = {})
{
    People p;
    p.LastName = last;
    p.FirstName = first;
    return p;
}

// A stored row of any table with one text field set, so that each table can be driven alike.
Row rowOf(const TableDef& table, const QString& text)
{
    Row row;
    for (const FieldInfo& f : table.fields)
        row.values << Schema::emptyValue(f);
    for (int i = 0; i < table.fields.size(); ++i)
        if (table.fields[i].type == FieldType::Text) {
            row.values[i] = text;
            break;
        }
    return row;
}

qint64 scalar(Database& db, const QString& sql)
{
    Query q(db, sql);
    return q.next() ? q.integer(0) : -1;
}

// The people whose search row's field holds the text (folded), by row id.
// Columns of the card file's tables that the file computes itself (generated columns).
qint64 keysComputedByTheFile(Database& db)
{
    qint64 n = 0;
    for (const TableDef* table : Schema::tables())
        n += scalar(db, QStringLiteral("SELECT count(*) FROM pragma_table_xinfo('%1') WHERE "
                                       "hidden <> 0")
                            .arg(table->name));
    return n;
}

QList<qint64> found(Database& db, const QString& field, const QString& text)
{
    Query q(db, SearchTable::matchingIds(field) + QStringLiteral(" ORDER BY _id"));
    q.bind(1, Collation::fold(text));
    QList<qint64> ids;
    while (q.next())
        ids << q.integer(0);
    return ids;
}

} // namespace

class TestDataFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sortKeysOrderAsKeysCompare();
    void keyTermsInSql();
    void twoStations_data();
    void twoStations();
    void staleDeleteChangesNothing();
    void upgradeOfTodaysFormat();
    void upgradeOfTheThirdFormat();
    void upgradeOfTheFourthFormat();
    void upgradeOfTheSeventhFormat();
    void failedUpgradeLeavesTheFileAsItWas();
    void strayLogIsRefusedUntouched_data();
    void strayLogIsRefusedUntouched();
    void readOnlyFileOpensForReading();
    void unwritableFolderIsNamed();
    void numberingAtTheTopOfItsRange();
    void batchInsert();
    void searchRowStandsOrFallsWithItsPerson_data();
    void searchRowStandsOrFallsWithItsPerson();
    void changedSearchRowStandsOrFallsWithItsPerson_data();
    void changedSearchRowStandsOrFallsWithItsPerson();
    void searchRowsFollowEveryWrite();
    void bulkRunGroupsAndRestores();
    void bulkGroupCommitsWhenCacheIsFull();
    void bulkLoadBuildsKeysAtItsCommit_data();
    void bulkLoadBuildsKeysAtItsCommit();
    void fullDiskLosesNothing();
};

// Every pair of texts: the bytes of their sort keys order them as the key collation does, and are
// equal exactly when it says equal.
void TestDataFile::sortKeysOrderAsKeysCompare()
{
    const QStringList texts{
        QString(),
        QStringLiteral(" "),
        QStringLiteral("a"),
        QStringLiteral("A"),
        QStringLiteral("a  "),
        QStringLiteral("ab"),
        QStringLiteral("a b"),
        QStringLiteral("abc"),
        QStringLiteral("Abc"),
        QStringLiteral("  abc"),
        QString::fromUtf8("émile"),
        QString::fromUtf8("Émile"),
        QStringLiteral("emile"),
        QStringLiteral("Emilf"),
        QString::fromUtf8("e\u0301mile"), // e and a combining accent
        QString::fromUtf8("Zoë"),
        QStringLiteral("Zoe"),
        QStringLiteral("Zoey"),
        QString::fromUtf8("Müller"),
        QStringLiteral("Muller"),
        QStringLiteral("Mullerz"),
        QString::fromUtf8("straße"),
        QStringLiteral("strasse"),
        QString::fromUtf8("Ωmega"),
        QString::fromUtf8("ωmega"),
        QString::fromUtf8("中文"),
        QString::fromUtf8("a中"),
        QString::fromUtf8("a\u0301中"),
        QString::fromUtf8("\u2000x"),
        QString::fromUtf8("\u2002x"),
        QString::fromUtf8("\U0001F600 smile"),
        QString::fromUtf8("\uFF21"),      // fullwidth A
        QString::fromUtf8("\u212Aelvin"), // Kelvin sign folds to k
        QStringLiteral("kelvin"),
        QStringLiteral("tab\there"),
        QStringLiteral("tab here"),
        QStringLiteral("O'Brien"),
        QStringLiteral("OBrien"),
        QStringLiteral("~"),
        QString::fromUtf8("\u00A0"),
    };
    auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            const int expected = sign(Collation::compare(a, b));
            const QByteArray ka = Collation::sortKey(a), kb = Collation::sortKey(b);
            const int got = sign(ka.compare(kb));
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("\"%1\" vs \"%2\": collation %3, sort keys %4")
                                     .arg(a, b)
                                     .arg(expected)
                                     .arg(got)));
            QVERIFY(!ka.contains('\0'));
        }
    }
}

// SQL computes the same keys, stores them with the record and finds by them; the terms that
// browse queries use come from the one place.
void TestDataFile::keyTermsInSql()
{
    test::TestContext t;
    const QStringList names{QStringLiteral("Smith"), QString::fromUtf8("Émile"),
                            QString::fromUtf8("e\u0301mile"), QString::fromUtf8("\U0001F600"),
                            QStringLiteral("  lead")};
    for (const QString& n : names) {
        People p = person(n);
        QVERIFY(t.db().insert(p));
        Query q(t.db(),
                QStringLiteral("SELECT _key_LastName, kenby_key(?) FROM People WHERE _id = ?"));
        q.bind(1, n).bind(2, p.pos.id);
        QVERIFY(q.next());
        QCOMPARE(q.text(0), q.text(1));
    }
    const TableDef& people = People::table();
    QCOMPARE(Schema::compareTerm(people, QStringLiteral("LastName"), QStringLiteral("t")),
             QStringLiteral("t.\"_key_LastName\""));
    QCOMPARE(Schema::compareTerm(people, QStringLiteral("Memo")),
             QStringLiteral("kenby_key(\"Memo\")"));
    QCOMPARE(Schema::compareTerm(people, QStringLiteral("NextCall")),
             QStringLiteral("\"NextCall\""));
    const KeyDef* byName = Schema::key(QStringLiteral("PEO:KeyLastName"));
    QCOMPARE(byName->orderBy(),
             QStringLiteral("\"_key_LastName\", \"_key_CompanyName\", \"_key_Title\", "
                            "\"_key_FirstName\", _id"));
    // The key's order is served by its index, without a sort (on PostgreSQL, which would rather
    // sort a handful of rows, once sorting is ruled out).
    const bool pg = t.db().isPostgres();
    if (pg)
        QVERIFY(Query(t.db(), QStringLiteral("SET enable_sort = off")).exec());
    Query plan(t.db(),
               (pg ? QStringLiteral("EXPLAIN SELECT _id FROM People ORDER BY ")
                   : QStringLiteral("EXPLAIN QUERY PLAN SELECT _id FROM People ORDER BY ")) +
                   byName->orderBy());
    QString steps;
    while (plan.next())
        steps += plan.text(pg ? 0 : 3) + QLatin1Char('\n');
    QVERIFY2(steps.contains(QStringLiteral("PEO_KeyLastName"), Qt::CaseInsensitive),
             qPrintable(steps));
    QVERIFY2(!steps.contains(pg ? QStringLiteral("Sort") : QStringLiteral("TEMP B-TREE")),
             qPrintable(steps));
    // Equal as the keys compare: letter case and trailing spaces aside.
    const auto found = t.db().select<People>(byName->condition(1), {QString::fromUtf8("ÉMILE  ")});
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().LastName.str(), QString::fromUtf8("Émile"));
    QVERIFY(SearchTable::holds(QStringLiteral("People"), QStringLiteral("CompanyName")));
    Query search(t.db(), SearchTable::matchingIds(QStringLiteral("LastName")));
    search.bind(1, Collation::fold(QStringLiteral("MIL")));
    int hits = 0;
    while (search.next())
        ++hits;
    QCOMPARE(hits, 2); // "Émile" and the decomposed "émile"
}

void TestDataFile::twoStations_data()
{
    QTest::addColumn<QString>("table");
    for (const TableDef* t : Schema::tables())
        QTest::newRow(qPrintable(t->name)) << t->name;
}

// Two windows, or two programs, on one file: a stale row never deletes or overwrites the record
// that stands in its place now.
void TestDataFile::twoStations()
{
    QFETCH(QString, table);
    const TableDef& def = *Schema::table(table);
    test::TestContext t;
    Database* a = &t.db();
    auto b = t.openAgain();
    QVERIFY(b);

    Row first = rowOf(def, QStringLiteral("First"));
    Row last = rowOf(def, QStringLiteral("Last"));
    QVERIFY(a->insertRow(def, first));
    QVERIFY(a->insertRow(def, last));
    Row staleLast = *b->fetchRow(def, last.pos.id);
    Row staleFirst = *b->fetchRow(def, first.pos.id);

    // The last-added row goes and a new one comes: it gets a row id of its own.
    QVERIFY(a->deleteRow(def, last));
    Row added = rowOf(def, QStringLiteral("Added"));
    QVERIFY(a->insertRow(def, added));
    QVERIFY(added.pos.id > last.pos.id);

    DbError error;
    QVERIFY(!b->deleteRow(def, staleLast, &error));
    QVERIFY(error.notFound);
    QVERIFY(!b->updateRow(def, staleLast, true, &error));
    QVERIFY(a->fetchRow(def, added.pos.id));
    QCOMPARE(a->fetchRow(def, added.pos.id)->values, added.values);

    // A row saved elsewhere since it was read is not deleted either.
    Row changed = first;
    changed.values[def.fieldIndex(def.fields.first().name)] =
        def.fields.first().isText() ? QVariant(QStringLiteral("Changed")) : QVariant(qint64(5));
    QVERIFY(a->updateRow(def, changed, true));
    QVERIFY(!b->deleteRow(def, staleFirst, &error));
    QVERIFY(error.changedElsewhere);
    QVERIFY(b->fetchRow(def, first.pos.id));
    QCOMPARE(b->count(def), 2);
}

// Through the delete rules: the person that took the place of a deleted one keeps the call log.
void TestDataFile::staleDeleteChangesNothing()
{
    test::TestContext t;
    auto other = t.openAgain();
    QVERIFY(other);
    People ann = person(QStringLiteral("Lee"), QStringLiteral("Ann"));
    ann.CustomerNumber = 1;
    QVERIFY(t.db().insert(ann));
    const People stale = *other->fetch<People>(ann.pos.id);

    QCOMPARE(Relations::remove(t.db(), ann, false, t.prompter()), Relations::DeleteStatus::Deleted);
    People bob = person(QStringLiteral("Bell"), QStringLiteral("Bob"));
    bob.CustomerNumber = 1; // the number is free again
    QVERIFY(t.db().insert(bob));
    Log call;
    call.CustomerNum = 1;
    call.Description = QStringLiteral("Bob's call");
    QVERIFY(t.db().insert(call));

    ScriptedPrompter prompter;
    prompter.answer(ButtonOk);
    QCOMPARE(Relations::remove(*other, stale, false, prompter), Relations::DeleteStatus::Failed);
    QCOMPARE(prompter.asked().size(), 1);
    QCOMPARE(prompter.asked().first().text, StandardMessages::changedByAnotherStation().text);
    QCOMPARE(t.db().count(People::table()), 1);
    QCOMPARE(t.db().count(Log::table()), 1);
}

// A file of the first layout opens, is brought up to date in place and keeps every record, its
// row ids and versions, and its keys' orders.
void TestDataFile::upgradeOfTodaysFormat()
{
    KENBY_EMBEDDED_ONLY();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kenby.tps"));
    QVERIFY(QFile::copy(test::fixture(QStringLiteral("Kenby-v1.tps")), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto db = openDb(path);
    QVERIFY(db);
    QCOMPARE(scalar(*db, QStringLiteral("PRAGMA user_version")), qint64(Schema::kVersion));
    QCOMPARE(db->count(People::table()), 7);
    QCOMPARE(db->count(Phones::table()), 7);
    QCOMPARE(db->count(Log::table()), 7);
    QCOMPARE(db->count(Category::table()), 2);
    QCOMPARE(db->count(Members::table()), 1);
    QCOMPARE(db->fetch<People>(2)->LastName.str(), QString::fromUtf8("émile"));
    QCOMPARE(db->fetch<People>(2)->Memo.str(), QStringLiteral("Memo of 2"));

    QStringList order;
    for (const People& p :
         db->select<People>({}, {}, Schema::key(QStringLiteral("PEO:KeyLastName"))))
        order << p.LastName.str();
    QCOMPARE(order, QString::fromUtf8("émile,Émile,Lee,O'Brien,Smith,smith,Zoë").split(u','));
    QCOMPARE(keysComputedByTheFile(*db), 0);
    QCOMPARE(test::sortKeysDisagree(*db), QString());

    // Keys, the search table and numbering work as in a new file.
    Category dup;
    dup.Category = QStringLiteral("FRIENDS");
    DbError error;
    QVERIFY(!db->insert(dup, &error));
    QVERIFY(error.duplicate);
    Query search(*db, SearchTable::matchingIds(QStringLiteral("LastName")));
    search.bind(1, QStringLiteral("brien"));
    QVERIFY(search.next());
    QCOMPARE(search.integer(0), 6);
    People added = person(QStringLiteral("New"));
    ScriptedPrompter prompter;
    QVERIFY(Numbering::reserveCustomerNumber(*db, added, prompter));
    QCOMPARE(added.CustomerNumber, 8);
    QVERIFY(added.pos.id > 7);
    QCOMPARE(Database::checkIntegrity(path), QString());

    // Opening again changes nothing more.
    db.reset();
    auto again = openDb(path);
    QVERIFY(again);
    QCOMPARE(again->count(People::table()), 8);
}

// A file of the third layout, whose search rows a trigger wrote, keeps every record, row id and
// its search rows; new people get theirs from the insert path, exactly once.
void TestDataFile::upgradeOfTheThirdFormat()
{
    KENBY_EMBEDDED_ONLY();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kenby.tps"));
    QVERIFY(QFile::copy(test::fixture(QStringLiteral("Kenby-v3.tps")), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto db = openDb(path);
    QVERIFY(db);
    QCOMPARE(scalar(*db, QStringLiteral("PRAGMA user_version")), qint64(Schema::kVersion));
    QCOMPARE(scalar(*db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                        "'PeopleSearchInsert'")),
             0);
    QCOMPARE(db->count(People::table()), 5);
    QCOMPARE(scalar(*db, QStringLiteral("SELECT count(*) FROM PeopleSearch")), 5);
    QCOMPARE(db->fetch<People>(5)->LastName.str(), QString::fromUtf8("Nuñez"));
    QCOMPARE(keysComputedByTheFile(*db), 0);
    QCOMPARE(test::sortKeysDisagree(*db), QString());

    People added = person(QString::fromUtf8("Ñandú"));
    QVERIFY(db->insert(added));
    QVERIFY(added.pos.id > 5);
    QCOMPARE(scalar(*db, QStringLiteral("SELECT count(*) FROM PeopleSearch")), 6);
    Query search(*db, SearchTable::matchingIds(QStringLiteral("LastName")));
    search.bind(1, Collation::fold(QString::fromUtf8("ñAND")));
    QVERIFY(search.next());
    QCOMPARE(search.integer(0), added.pos.id);
    QVERIFY(!search.next());
    QCOMPARE(Database::checkIntegrity(path), QString());
}

// A file of the fourth layout, whose changed people's search rows a trigger wrote, keeps its
// records and search rows, loses the trigger, and a change writes the search row exactly.
void TestDataFile::upgradeOfTheFourthFormat()
{
    KENBY_EMBEDDED_ONLY();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kenby.tps"));
    QVERIFY(QFile::copy(test::fixture(QStringLiteral("Kenby-v4.tps")), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto db = openDb(path);
    QVERIFY(db);
    QCOMPARE(scalar(*db, QStringLiteral("PRAGMA user_version")), qint64(Schema::kVersion));
    QCOMPARE(scalar(*db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                        "'trigger' AND name <> 'PeopleSearchDelete'")),
             0);
    QCOMPARE(db->count(People::table()), 4);
    QCOMPARE(test::searchRowsDisagree(*db), QString());
    QCOMPARE(found(*db, QStringLiteral("CompanyName"), QString::fromUtf8("MÜLLER")),
             QList<qint64>{3});
    // The sort keys are kept as they were, no longer computed by the file, and written by every
    // write: a record, and many records in one statement (a rename cascading into people).
    QCOMPARE(keysComputedByTheFile(*db), 0);
    QCOMPARE(test::sortKeysDisagree(*db), QString());
    const qint64 highest = scalar(*db, QStringLiteral("SELECT max(_id) FROM People"));

    People read = *db->fetch<People>(2);
    QCOMPARE(read.CompanyName.str(), QStringLiteral("ACME Inc"));
    People changed = read;
    changed.CompanyName = QString::fromUtf8("Zürich AG");
    QVERIFY(Relations::update(*db, changed, read).ok());
    QCOMPARE(found(*db, QStringLiteral("CompanyName"), QStringLiteral("ZÜRICH")), QList<qint64>{2});
    QCOMPARE(found(*db, QStringLiteral("CompanyName"), QStringLiteral("acme inc")),
             QList<qint64>{});
    QCOMPARE(test::searchRowsDisagree(*db), QString());
    Category category;
    category.Category = QStringLiteral("Clients");
    QVERIFY(db->insert(category));
    for (const char* name : {"Zoë", "adams"}) {
        People p = person(QString::fromUtf8(name));
        p.Category = QStringLiteral("clients");
        QVERIFY(db->insert(p));
        QVERIFY(p.pos.id > highest);
    }
    Category renamed = category;
    renamed.Category = QString::fromUtf8("Élite");
    QVERIFY(Relations::update(*db, renamed, category).ok());
    QCOMPARE(db->count(People::table(), Schema::equalTerm(People::table(), "Category"),
                       {QString::fromUtf8("ÉLITE")}),
             2);
    QCOMPARE(test::sortKeysDisagree(*db), QString());
    // A write that leaves a key out is refused rather than stored without it.
    QVERIFY(!Query(*db, QStringLiteral("INSERT INTO People (LastName) VALUES ('x')")).exec());
    QCOMPARE(Database::checkIntegrity(path), QString());
}

// A file of the seventh layout keyed the dotted capital I as a capital I (before every "A") and
// kept it in the search texts: those rows are keyed again, İzmir and Izmir stay two categories.
void TestDataFile::upgradeOfTheSeventhFormat()
{
    KENBY_EMBEDDED_ONLY();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kenby.tps"));
    const QString dotted = QString::fromUtf8("İlhan");
    {
        auto db = openDb(path);
        QVERIFY(db);
        for (const char* name : {"İzmir", "Izmir"}) {
            Category c;
            c.Category = QString::fromUtf8(name);
            QVERIFY(db->insert(c));
        }
        for (const char* name : {"Adams", "Ilgaz", "İlhan", "Zeki"}) {
            People p = person(QString::fromUtf8(name));
            p.Category = QString::fromUtf8("İzmir");
            QVERIFY(db->insert(p));
        }
        // As the seventh layout wrote them.
        Query old(*db, QString::fromUtf8(
                           "UPDATE People SET _key_LastName = CASE LastName WHEN 'İlhan' THEN "
                           "'Ilhan' || char(1) || 'İlhan' ELSE _key_LastName END, _key_Category "
                           "= 'Izmir' || char(1) || 'İzmir'"));
        QVERIFY2(old.exec(), qPrintable(old.error()));
        QVERIFY(Query(*db, QString::fromUtf8("UPDATE Category SET _key_Category = 'Izmir' || "
                                             "char(1) || 'İzmir' WHERE Category = 'İzmir'"))
                    .exec());
        QVERIFY(Query(*db, QString::fromUtf8("UPDATE PeopleSearch SET LastName = 'İlhan' WHERE "
                                             "LastName = 'ilhan'"))
                    .exec());
        QVERIFY(Query(*db, QStringLiteral("PRAGMA user_version = 7")).exec());
        QVERIFY(!test::sortKeysDisagree(*db).isEmpty());
    }
    auto db = openDb(path);
    QVERIFY(db);
    QCOMPARE(scalar(*db, QStringLiteral("PRAGMA user_version")), qint64(Schema::kVersion));
    QCOMPARE(test::sortKeysDisagree(*db), QString());
    QCOMPARE(test::searchRowsDisagree(*db), QString());
    QStringList order;
    for (const People& p :
         db->select<People>({}, {}, Schema::key(QStringLiteral("PEO:KeyLastName"))))
        order << p.LastName.str();
    QCOMPARE(order, (QStringList{"Adams", "Ilgaz", dotted, "Zeki"}));
    QCOMPARE(found(*db, QStringLiteral("LastName"), QStringLiteral("ilh")), QList<qint64>{3});
    QCOMPARE(db->count(Category::table()), 2);
    QCOMPARE(db->count(People::table(), Schema::equalTerm(People::table(), "Category"),
                       {QString::fromUtf8("İZMIR")}),
             4);
    QCOMPARE(Database::checkIntegrity(path), QString());
}

// The upgrade is one transaction: when a step fails, the file is as it was.
void TestDataFile::failedUpgradeLeavesTheFileAsItWas()
{
    KENBY_EMBEDDED_ONLY();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kenby.tps"));
    QVERIFY(QFile::copy(test::fixture(QStringLiteral("Kenby-v1.tps")), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        // A table in the way of the rebuild of the last table, put there by another program.
        auto other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("CREATE TABLE \"_upgrade_Log\" (x)")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    const QByteArray before = readAll(path);
    auto opened = Database::open(path);
    QVERIFY(!opened.db);
    QVERIFY(!opened.error.isEmpty());
    QCOMPARE(readAll(path), before);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")) ||
            readAll(path + QStringLiteral("-wal")).isEmpty());
}

void TestDataFile::strayLogIsRefusedUntouched_data()
{
    QTest::addColumn<bool>("emptyFile");
    QTest::newRow("another card file's log") << false;
    QTest::newRow("an empty file beside a log") << true;
}

// A log that is not the file's own is named, and neither file nor log is touched.
void TestDataFile::strayLogIsRefusedUntouched()
{
    KENBY_EMBEDDED_ONLY();
    QFETCH(bool, emptyFile);
    QTemporaryDir dir;
    const QString mine = dir.filePath(QStringLiteral("Kenby.tps"));
    const QString other = dir.filePath(QStringLiteral("Other.tps"));
    {
        auto db = openDb(mine);
        QVERIFY(db);
        for (int i = 0; i < 50; ++i) {
            People p = person(QStringLiteral("Mine %1").arg(i));
            QVERIFY(db->insert(p));
        }
    }
    QByteArray strayLog;
    {
        auto db = openDb(other);
        QVERIFY(db);
        for (int i = 0; i < 200; ++i) {
            People p = person(QStringLiteral("Stranger %1").arg(i));
            p.Memo = QString(300, QLatin1Char('x'));
            QVERIFY(db->insert(p));
        }
        // Taken while the other file is open: its latest records are only in its log.
        strayLog = readAll(other + QStringLiteral("-wal"));
        QVERIFY(strayLog.size() > 0);
    }
    if (emptyFile)
        QVERIFY(writeAll(mine, {}));
    QVERIFY(writeAll(mine + QStringLiteral("-wal"), strayLog));
    const QByteArray before = readAll(mine);

    auto opened = Database::open(mine);
    QVERIFY(!opened.db);
    QVERIFY2(opened.error.contains(emptyFile
                                       ? QStringLiteral("write-ahead log of")
                                       : QStringLiteral("does not agree with its write-ahead")),
             qPrintable(opened.error));
    QCOMPARE(readAll(mine), before);
    QCOMPARE(readAll(mine + QStringLiteral("-wal")), strayLog);
}

void TestDataFile::readOnlyFileOpensForReading()
{
    KENBY_EMBEDDED_ONLY();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kenby.tps"));
    {
        auto db = openDb(path);
        People p = person(QStringLiteral("Lee"));
        QVERIFY(db->insert(p));
    }
    const QByteArray before = readAll(path);
    auto opened = Database::open(path, Database::Access::ReadOnly);
    QVERIFY(opened.db);
    QVERIFY(opened.db->readOnly());
    QCOMPARE(opened.db->count(People::table()), 1);
    People p = person(QStringLiteral("Bell"));
    DbError error;
    QVERIFY(!opened.db->insert(p, &error));
    opened.db.reset();
    QCOMPARE(readAll(path), before);

    test::Unprivileged user(QFileInfo(path).absolutePath());
    QVERIFY2(user.binds(), "file access as an unprivileged user was refused");
    QFile::setPermissions(path, QFile::ReadOwner);
    auto plain = Database::open(path);
    QVERIFY(plain.db);
    QVERIFY(plain.db->readOnly());
    QCOMPARE(plain.db->count(People::table()), 1);
}

void TestDataFile::unwritableFolderIsNamed()
{
    KENBY_EMBEDDED_ONLY();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(folder));
    test::Unprivileged user(dir.path());
    QVERIFY2(user.binds(), "file access as an unprivileged user was refused");
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    auto opened = Database::open(QDir(folder).filePath(QStringLiteral("Kenby.tps")));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!opened.db);
    QVERIFY2(opened.error.contains(QDir::toNativeSeparators(folder)), qPrintable(opened.error));
    QVERIFY2(opened.error.contains(QStringLiteral("ermission denied")), qPrintable(opened.error));
}

void TestDataFile::numberingAtTheTopOfItsRange()
{
    test::TestContext t;
    People top = person(QStringLiteral("Top"));
    top.CustomerNumber = std::numeric_limits<qint32>::max();
    QVERIFY(t.db().insert(top));
    QCOMPARE(Numbering::nextCustomerNumber(t.db()), 0);
    People next = person(QStringLiteral("Next"));
    t.prompter().answer(ButtonNo);
    QVERIFY(!Numbering::reserveCustomerNumber(t.db(), next, t.prompter()));
    QCOMPARE(t.prompter().asked().size(), 1);
    QCOMPARE(t.prompter().asked().first().title, QStringLiteral("Auto Increment Error"));
    QCOMPARE(t.db().count(People::table()), 1);

    QList<People> batch{person(QStringLiteral("A"))};
    const BatchOutcome out = PeopleBatch::insert(t.db(), batch, Dates::fromMdy(1, 1, 2026));
    QCOMPARE(out.stored, 0);
    QCOMPARE(out.failed, QList<int>{0});
    QCOMPARE(t.db().count(People::table()), 1);
}

void TestDataFile::batchInsert()
{
    test::TestContext t;
    Members gone;
    gone.ListName = QStringLiteral("Cards");
    gone.CustomerNum = 10; // a deleted person's membership: the number stays taken
    QVERIFY(t.db().insert(gone));
    QList<People> batch;
    for (const char* n : {"Lee", "Émile", "Bell"}) {
        People p = person(QString::fromUtf8(n), QStringLiteral("Ann"));
        p.Birthday = Dates::fromMdy(3, 1, 1980);
        p.CompanyCity = QStringLiteral("Dayton");
        p.CompanyState = QStringLiteral("OH");
        batch << p;
    }
    const BatchOutcome out = PeopleBatch::insert(t.db(), batch, Dates::fromMdy(1, 1, 2004));
    QVERIFY(out.ok());
    QCOMPARE(out.stored, 3);
    QCOMPARE(batch[0].CustomerNumber, 11);
    QCOMPARE(batch[2].CustomerNumber, 13);
    const People back = *t.db().fetch<People>(batch[1].pos.id);
    QCOMPARE(back.FullName.str(), QString::fromUtf8("Ann Émile"));
    QCOMPARE(back.CoCityStateZip.str(), QStringLiteral("Dayton OH"));
    QCOMPARE(back.BDayDayOfYear, qint16(61));
    QCOMPARE(t.db().count(People::table()), 3);
    Query search(t.db(), SearchTable::matchingIds(QStringLiteral("LastName")));
    search.bind(1, QString::fromUtf8("émi"));
    QVERIFY(search.next());
    QCOMPARE(search.integer(0), batch[1].pos.id);
}

// A person whose search row cannot be written is not stored either, alone or inside a batch's
// transaction, and the people around it are.
void TestDataFile::searchRowStandsOrFallsWithItsPerson_data()
{
    QTest::addColumn<bool>("inBatch");
    QTest::newRow("alone") << false;
    QTest::newRow("in a batch") << true;
}

void TestDataFile::searchRowStandsOrFallsWithItsPerson()
{
    QFETCH(bool, inBatch);
    test::TestContext t;
    // On a server the batch is first sent whole: its failure must leave the people around the
    // refused one to go in alone.
    const QString refuse =
        test::onPostgres()
            ? QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ "
                             "BEGIN RAISE EXCEPTION 'refused by test'; END $$; CREATE TRIGGER "
                             "refuse BEFORE INSERT ON PeopleSearch FOR EACH ROW WHEN "
                             "(NEW.LastName = 'refused') EXECUTE FUNCTION refuse()")
            : QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON PeopleSearch WHEN "
                             "new.LastName = 'refused' BEGIN SELECT RAISE(ABORT, 'refused by "
                             "test'); END");
    QVERIFY(Query(t.db(), refuse).exec());
    if (inBatch) {
        QList<People> batch{person(QStringLiteral("Before")), person(QStringLiteral("Refused")),
                            person(QStringLiteral("After"))};
        const BatchOutcome out = PeopleBatch::insert(t.db(), batch, Dates::fromMdy(1, 1, 2026));
        QCOMPARE(out.stored, 2);
        QCOMPARE(out.failed, QList<int>{1});
        QVERIFY(out.errors.first().text.contains(QStringLiteral("refused by test")));
        QCOMPARE(batch[1].pos.id, 0);
    } else {
        People refused = person(QStringLiteral("Refused"));
        DbError error;
        QVERIFY(!t.db().insert(refused, &error));
        QVERIFY(error.text.contains(QStringLiteral("refused by test")));
        QVERIFY(!t.db().inTransaction());
        People kept = person(QStringLiteral("Kept"));
        QVERIFY(t.db().insert(kept));
    }
    QCOMPARE(t.db().count(People::table()), qint64(inBatch ? 2 : 1));
    QCOMPARE(scalar(t.db(), QStringLiteral("SELECT count(*) FROM People WHERE _id NOT IN (SELECT "
                                           "_id FROM PeopleSearch)")),
             0);
    QCOMPARE(t.db().count(People::table(), QStringLiteral("\"LastName\" = 'Refused'")), 0);
}

void TestDataFile::changedSearchRowStandsOrFallsWithItsPerson_data()
{
    QTest::addColumn<bool>("inTransaction");
    QTest::newRow("alone") << false;
    QTest::newRow("inside a caller's transaction") << true;
}

// A change whose search row cannot be written is not written either, also when the caller's
// transaction goes on and commits.
void TestDataFile::changedSearchRowStandsOrFallsWithItsPerson()
{
    QFETCH(bool, inTransaction);
    test::TestContext t;
    Database& db = t.db();
    People lee = person(QStringLiteral("Lee"));
    QVERIFY(db.insert(lee));
    QCOMPARE(test::failWrites(db, QStringLiteral("PeopleSearch"), QStringLiteral("UPDATE"),
                              QStringLiteral("refused by test")),
             QString());
    std::optional<Transaction> outer;
    if (inTransaction)
        outer.emplace(db);
    People changed = lee;
    changed.LastName = QStringLiteral("Refused");
    DbError error;
    QVERIFY(!db.update(changed, true, &error));
    QVERIFY(error.text.contains(QStringLiteral("refused by test")));
    QCOMPARE(changed.pos.version, lee.pos.version);
    if (outer)
        QVERIFY(outer->commit());
    QVERIFY(!db.inTransaction());
    const People stored = *db.fetch<People>(lee.pos.id);
    QCOMPARE(stored.LastName.str(), QStringLiteral("Lee"));
    QCOMPARE(stored.pos.version, lee.pos.version);
    QCOMPARE(test::searchRowsDisagree(db), QString());
}

// Every path that writes people keeps each one's search row exact: the relation layer's update
// and a plain one, a change refused as made elsewhere, a cascade into people, a deletion.
void TestDataFile::searchRowsFollowEveryWrite()
{
    test::TestContext t;
    Database& db = t.db();
    Category friends{.Category = "Friends"};
    QVERIFY(db.insert(friends));
    QList<People> people{
        People{
            .LastName = "Smith", .Title = "Director", .CompanyName = "Acme", .Category = "Friends"},
        People{.LastName = QString::fromUtf8("Émile"), .Title = "Buyer", .CompanyName = "ACME Inc"},
        People{.LastName = "Lee", .Title = "Clerk", .CompanyName = "Acme", .Category = "Friends"},
    };
    for (People& p : people)
        QVERIFY(db.insert(p));

    People changed = people[1];
    changed.LastName = QString::fromUtf8("Ørsted");
    changed.CompanyName = QStringLiteral("Zenith");
    changed.Title = QStringLiteral("Owner");
    QVERIFY(Relations::update(db, changed, people[1]).ok());
    QCOMPARE(found(db, QStringLiteral("LastName"), QString::fromUtf8("øRS")),
             QList<qint64>{changed.pos.id});
    QCOMPARE(found(db, QStringLiteral("LastName"), QString::fromUtf8("émile")), QList<qint64>{});
    QCOMPARE(found(db, QStringLiteral("CompanyName"), QStringLiteral("zenith")),
             QList<qint64>{changed.pos.id});
    QCOMPARE(found(db, QStringLiteral("Title"), QStringLiteral("buyer")), QList<qint64>{});

    People plain = *db.fetch<People>(people[2].pos.id);
    plain.Title = QStringLiteral("Manager");
    QVERIFY(db.update(plain, false));
    QCOMPARE(found(db, QStringLiteral("Title"), QStringLiteral("manager")),
             QList<qint64>{plain.pos.id});

    // Read before the plain change: refused, and the search row stays as the record is.
    People stale = people[2];
    stale.Title = QStringLiteral("Stale");
    QCOMPARE(Relations::update(db, stale, people[2]).status,
             Relations::UpdateStatus::ChangedElsewhere);
    QCOMPARE(found(db, QStringLiteral("Title"), QStringLiteral("stale")), QList<qint64>{});

    Category renamed = friends;
    renamed.Category = "Clients";
    QVERIFY(Relations::update(db, renamed, friends).ok());
    QCOMPARE(db.count(People::table(), QStringLiteral("\"Category\" = 'Clients'")), 2);

    QVERIFY(db.remove(*db.fetch<People>(people[0].pos.id)));
    QCOMPARE(test::searchRowsDisagree(db), QString());
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM PeopleSearch")), 2);
}

// A bulk run commits its group when it is due (or forced), gives the settings back as they were
// at its end, a failed one too, and leaves the log folded back; inside a caller's transaction it
// changes nothing.
void TestDataFile::bulkRunGroupsAndRestores()
{
    KENBY_EMBEDDED_ONLY();
    test::TestContext t;
    Database& db = t.db();
    const qint64 synchronous = scalar(db, QStringLiteral("PRAGMA synchronous"));
    const qint64 autoCheckpoint = scalar(db, QStringLiteral("PRAGMA wal_autocheckpoint"));
    const qint64 cache = scalar(db, QStringLiteral("PRAGMA cache_size"));
    {
        BulkRun run(db, 60000);
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA synchronous")), 1);
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA wal_autocheckpoint")),
                 BulkRun::kCheckpointPages);
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA cache_size")), -BulkRun::kCacheKiB);
        QVERIFY(run.begin());
        QList<People> first{person(QStringLiteral("One")), person(QStringLiteral("Two"))};
        QVERIFY(PeopleBatch::insert(db, first, Dates::fromMdy(1, 1, 2026)).ok());
        QVERIFY(run.commitIfDue()); // not due: the group stays open
        QVERIFY(run.groupOpen());
        QVERIFY(db.inTransaction());
        QVERIFY(run.commitIfDue(true));
        QVERIFY(!run.groupOpen());
        QVERIFY(!db.inTransaction());
        QVERIFY(run.begin());
        QList<People> second{person(QStringLiteral("Three"))};
        QVERIFY(PeopleBatch::insert(db, second, Dates::fromMdy(1, 1, 2026)).ok());
        // The group's transaction ends under the run (as a full disk can end it): its commit
        // fails and says so; the group committed before stays.
        QVERIFY(Query(db, QStringLiteral("ROLLBACK")).exec());
        QVERIFY(!run.finish());
        QVERIFY(!run.error().isEmpty());
    }
    QCOMPARE(db.count(People::table()), 2);
    QCOMPARE(scalar(db, QStringLiteral("PRAGMA synchronous")), synchronous);
    QCOMPARE(scalar(db, QStringLiteral("PRAGMA wal_autocheckpoint")), autoCheckpoint);
    QCOMPARE(scalar(db, QStringLiteral("PRAGMA cache_size")), cache);
    QCOMPARE(QFileInfo(db.path() + QStringLiteral("-wal")).size(), 0);
    {
        Transaction outer(db);
        BulkRun inside(db);
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA synchronous")), synchronous);
        QVERIFY(inside.begin()); // joins the caller's transaction as a savepoint
        QVERIFY(inside.finish());
        QVERIFY(outer.commit());
    }
    QCOMPARE(scalar(db, QStringLiteral("PRAGMA wal_autocheckpoint")), autoCheckpoint);
}

// A group whose pages no longer fit the run's page cache is committed at once, however young:
// its pages would otherwise go to the log twice, before the commit and at it.
void TestDataFile::bulkGroupCommitsWhenCacheIsFull()
{
    KENBY_EMBEDDED_ONLY();
    test::TestContext t;
    Database& db = t.db();
    BulkRun run(db, 60000, 512);
    // The run's first group, a load into an empty file, builds its keys when it commits: it ends
    // only by time or when forced.
    QVERIFY(run.begin());
    QList<People> first{person(QStringLiteral("First"))};
    QVERIFY(PeopleBatch::insert(db, first, Dates::fromMdy(1, 1, 2026)).ok());
    QVERIFY(db.keysDeferred());
    QVERIFY(run.commitIfDue(true));
    QVERIFY(run.begin());
    QList<People> small{person(QStringLiteral("Alone"))};
    QVERIFY(PeopleBatch::insert(db, small, Dates::fromMdy(1, 1, 2026)).ok());
    QVERIFY(run.commitIfDue());
    QVERIFY(run.groupOpen()); // fits: not due for a minute
    QList<People> many;
    for (int i = 0; i < 600; ++i) {
        People p = person(QStringLiteral("Filler %1").arg(i));
        p.Memo = QString(2000, QLatin1Char('m'));
        many << p;
    }
    QVERIFY(PeopleBatch::insert(db, many, Dates::fromMdy(1, 1, 2026)).ok());
    QVERIFY(db.cacheSpills() > 0);
    QVERIFY(run.commitIfDue());
    QVERIFY(!run.groupOpen());
    QVERIFY(run.finish());
    QCOMPARE(db.count(People::table()), 602);
}

void TestDataFile::bulkLoadBuildsKeysAtItsCommit_data()
{
    QTest::addColumn<int>("present"); // people in the file before the load
    QTest::addColumn<bool>("commit");
    QTest::addColumn<bool>("deferred");
    QTest::newRow("empty file, committed") << 0 << true << true;
    QTest::newRow("empty file, rolled back") << 0 << false << true;
    QTest::newRow("file of many people") << int(Database::kDeferKeysBelow) << true << false;
}

// A bulk load into an empty card file takes its keys that are not unique off and builds them as
// its group commits: another station sees the file with its keys all along, the unique key holds
// throughout, a rollback brings the keys back as they were, and a file already holding many
// people keeps them on.
void TestDataFile::bulkLoadBuildsKeysAtItsCommit()
{
    KENBY_EMBEDDED_ONLY();
    QFETCH(int, present);
    QFETCH(bool, commit);
    QFETCH(bool, deferred);
    test::TestContext t;
    Database& db = t.db();
    if (present > 0) {
        // Copies of one stored person, each with a number of its own.
        QList<People> one{person(QStringLiteral("Old"))};
        QVERIFY(PeopleBatch::insert(db, one, Dates::fromMdy(1, 1, 2026)).ok());
        QStringList columns;
        Query names(db, QStringLiteral("SELECT name FROM pragma_table_info('People') WHERE name "
                                       "NOT IN ('_id', 'CustomerNumber')"));
        while (names.next())
            columns << QLatin1Char('"') + names.text(0) + QLatin1Char('"');
        Query fill(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                      "FROM n WHERE i < ?1) INSERT INTO People (%1, "
                                      "CustomerNumber) SELECT %1, CustomerNumber + i FROM People, "
                                      "n")
                           .arg(columns.join(u',')));
        fill.bind(1, present - 1);
        QVERIFY2(fill.exec(), qPrintable(fill.error()));
    }
    const auto keys = [](Database& d) {
        QStringList out;
        Query q(d, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND "
                                  "tbl_name = 'People' ORDER BY name"));
        while (q.next())
            out << q.text(0) + QLatin1Char(' ') + q.text(1);
        return out;
    };
    const QStringList before = keys(db);
    auto other = openDb(db.path());
    QVERIFY(other);
    QList<People> load{person(QStringLiteral("Cole")), person(QStringLiteral("Ames")),
                       person(QStringLiteral("Baker"))};
    {
        BulkRun run(db);
        QVERIFY(run.begin());
        QVERIFY(PeopleBatch::insert(db, load, Dates::fromMdy(1, 1, 2026)).ok());
        QCOMPARE(db.keysDeferred(), deferred);
        QCOMPARE(keys(db).size() < before.size(), deferred);
        People twin = person(QStringLiteral("Twin"));
        twin.CustomerNumber = load[0].CustomerNumber;
        DbError error;
        QVERIFY(!db.insert(twin, &error));
        QVERIFY(error.duplicate);
        QCOMPARE(keys(*other), before);
        if (commit)
            QVERIFY(run.finish());
        else
            run.rollback();
    }
    QVERIFY(!db.keysDeferred());
    QCOMPARE(keys(db), before);
    QCOMPARE(keys(*other), before);
    QCOMPARE(db.count(People::table()), qint64(present + (commit ? 3 : 0)));
    QCOMPARE(Database::checkIntegrity(db.path()), QString());
    // The keys built serve the other station's reads in their order.
    QStringList names;
    Query q(*other, QStringLiteral("SELECT LastName FROM People INDEXED BY PEO_KeyLastName WHERE "
                                   "LastName <> 'Old' ORDER BY _key_LastName"));
    while (q.next())
        names << q.text(0);
    const QStringList stored{QStringLiteral("Ames"), QStringLiteral("Baker"),
                             QStringLiteral("Cole")};
    QCOMPARE(names, commit ? stored : QStringList());
}

// A full disk (a file at the page limit the engine is given) fails the batch with the engine's
// text; what was stored before stays, and the file opens again.
void TestDataFile::fullDiskLosesNothing()
{
    KENBY_EMBEDDED_ONLY();
    test::TestContext t;
    QList<People> first{person(QStringLiteral("Kept"))};
    QVERIFY(PeopleBatch::insert(t.db(), first, Dates::fromMdy(1, 1, 2026)).ok());
    const qint64 pages = scalar(t.db(), QStringLiteral("PRAGMA page_count"));
    QVERIFY(pages > 0);
    Query limit(t.db(), QStringLiteral("PRAGMA max_page_count=%1").arg(pages + 2));
    QVERIFY(limit.next());
    QList<People> batch;
    for (int i = 0; i < 200; ++i) {
        People p = person(QStringLiteral("Filler %1").arg(i));
        p.Memo = QString(2000, QLatin1Char('m'));
        batch << p;
    }
    const BatchOutcome out = PeopleBatch::insert(t.db(), batch, Dates::fromMdy(1, 1, 2026));
    QVERIFY(!out.ok());
    QVERIFY(!out.errors.isEmpty());
    QVERIFY2(out.errors.first().text.contains(QStringLiteral("full")),
             qPrintable(out.errors.first().text));
    QCOMPARE(t.db().count(People::table()), qint64(1 + out.stored));
    QVERIFY(out.stored < 200);
    QCOMPARE(Database::checkIntegrity(t.db().path()), QString());
    People later = person(QStringLiteral("Later"));
    QVERIFY(!t.db().inTransaction());
    Q_UNUSED(later);
}

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
