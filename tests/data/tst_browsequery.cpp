#include "TestSupport.h"

#include "data/BrowseQuery.h"
#include "data/Collation.h"
#include "data/Records.h"
#include "widgets/BrowseModel.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <random>

using namespace kenby;

namespace {

// People whose keys repeat a lot, so that pages begin and end inside runs of equal keys and the
// record number alone tells them apart. Accents and case vary within a run.
void addPeople(Database& db, int n)
{
    const QStringList last{"Smith", "smith", "Émile", "emile", "Lee", ""};
    const QStringList company{"Acme", "ACME", "Zeta", ""};
    const QStringList category{"Friends", "friends", "Work", ""};
    Transaction t(db);
    for (int i = 0; i < n; ++i) {
        People p;
        p.CustomerNumber = i + 1;
        p.LastName = last[(i * 7) % last.size()];
        p.CompanyName = company[(i / 3) % company.size()];
        p.Title = i % 5 == 0 ? QStringLiteral("Boss") : QString();
        p.FirstName = QString(QChar(u'a' + char16_t(i % 3)));
        p.Category = category[(i / 2) % category.size()];
        QVERIFY(db.insert(p));
    }
    for (int i = 0; i < n / 3; ++i) {
        Log l;
        l.CustomerNum = 1 + i % 4;
        l.CallDate = 70000 + (i * 13) % 17;
        l.Description = QStringLiteral("call %1").arg(i);
        QVERIFY(db.insert(l));
    }
    QVERIFY(t.commit());
}

// The ids of a view in list order, read in one statement as the reference.
QList<qint64> expected(Database& db, const BrowseView& v)
{
    QStringList conditions;
    QVariantList values;
    if (!v.filter.isEmpty()) {
        conditions << v.filter;
        values += v.filterValues;
    }
    if (v.key && !v.range.isEmpty()) {
        conditions << Database::keyCondition(*v.key, int(v.range.size()));
        values += v.range;
    }
    if (v.key && v.key->optional)
        conditions << v.key->presentCondition();
    QString sql = QStringLiteral("SELECT t._id FROM \"%1\" AS t").arg(v.table->name);
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") +
           (v.key ? v.key->orderBy() : v.order + QStringLiteral(", t._id"));
    Query q(db, sql);
    q.bindAll(values);
    QList<qint64> ids;
    while (q.next())
        ids << q.integer(0);
    return ids;
}

BrowseView view(const QString& name)
{
    if (name == QLatin1String("name"))
        return {&People::table(), Schema::key(QStringLiteral("PEO:KeyLastName"))};
    if (name == QLatin1String("category")) {
        BrowseView v(&People::table(), Schema::key(QStringLiteral("PEO:KeyCategory")));
        v.range = {QStringLiteral("FRIENDS")};
        return v;
    }
    if (name == QLatin1String("empty category")) {
        BrowseView v(&People::table(), Schema::key(QStringLiteral("PEO:KeyCategory")));
        v.range = {QString()};
        return v;
    }
    if (name == QLatin1String("calls newest first")) {
        BrowseView v(&Log::table(), Schema::key(QStringLiteral("LOG:KeyCustomerNum")));
        v.range = {qint64(2)};
        return v;
    }
    if (name == QLatin1String("filtered title")) {
        BrowseView v(&People::table(), Schema::key(QStringLiteral("PEO:KeyTitle")));
        v.filter = QStringLiteral("t.FirstName <> ?");
        v.filterValues = {QStringLiteral("b")};
        return v;
    }
    BrowseView v; // no key: an order of its own
    v.table = &Log::table();
    v.order = QStringLiteral("t.CallDate DESC, ") +
              Schema::compareTerm(Log::table(), QStringLiteral("Description"), QStringLiteral("t"));
    return v;
}

QList<qint64> ids(const QList<Row>& rows)
{
    QList<qint64> out;
    for (const Row& r : rows)
        out << r.pos.id;
    return out;
}

} // namespace

class TestBrowseQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The tests only read, except where they say otherwise.
    void initTestCase()
    {
        m_tc = std::make_unique<test::TestContext>();
        addPeople(m_tc->db(), 1000);
    }
    void cleanupTestCase() { m_tc.reset(); }

    void pagesInAnyOrder_data();
    void pagesInAnyOrder();
    void positionOfARecord_data();
    void positionOfARecord();
    void locate();
    void search();
    void searchPages_data();
    void searchPages();
    void searchOverAFieldOutsideTheSearchTable();
    void searchFindsTheRestWhileTheListWaits();
    void changesAfterTheCount();
    void fieldsLeftOut();
    void firstRowsBeforeTheCount_data();
    void firstRowsBeforeTheCount();
    void countThatFollowsTheFirstRows();

private:
    std::unique_ptr<test::TestContext> m_tc;
};

void TestBrowseQuery::pagesInAnyOrder_data()
{
    QTest::addColumn<QString>("viewName");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("prepared");
    for (const char* v :
         {"name", "category", "empty category", "calls newest first", "filtered title", "no key"})
        for (const char* p : {"forward", "backward", "random"})
            for (int size : {100, 7})
                for (bool prepared : {false, true})
                    QTest::addRow("%s, %s, %d%s", v, p, size, prepared ? ", runs read" : "")
                        << QString::fromLatin1(v) << QString::fromLatin1(p) << size << prepared;
}

namespace {

// Reads the view's runs as a list does while it waits; they then place and count the rows.
// (A PostgreSQL server's state moves with every database it serves: there they may be out of
// date at once, and the rows are placed by counting.)
void prepare(BrowseQuery& q)
{
    for (int slices = 0; q.prepare(0.05); ++slices)
        QVERIFY(slices < 10000);
    if (!q.database().isPostgres())
        QCOMPARE(q.prepared(), q.view().key != nullptr);
}

} // namespace

void TestBrowseQuery::pagesInAnyOrder()
{
    QFETCH(QString, viewName);
    QFETCH(QString, pattern);
    QFETCH(int, size);
    QFETCH(bool, prepared);
    const BrowseView v = view(viewName);
    const QList<qint64> want = expected(m_tc->db(), v);
    QVERIFY(want.size() > 20);

    BrowseQuery q(m_tc->db());
    q.setServerStretch(7); // on a server, the runs are read in many stretches
    q.setView(v);
    q.reload();
    if (prepared) {
        prepare(q);
        q.reload();
    }
    QCOMPARE(q.count(), want.size());
    QList<qint64> starts;
    for (qint64 s = 0; s < want.size(); s += size)
        starts << s;
    if (pattern == QLatin1String("backward"))
        std::reverse(starts.begin(), starts.end());
    if (pattern == QLatin1String("random"))
        std::shuffle(starts.begin(), starts.end(), std::mt19937(7));
    for (qint64 s : std::as_const(starts)) {
        const QList<qint64> got = ids(q.rows(s, size));
        QCOMPARE(got, want.mid(s, size));
    }
    QVERIFY(q.rows(want.size(), size).isEmpty());
    QVERIFY(q.rows(-1, size).isEmpty());
}

void TestBrowseQuery::positionOfARecord_data()
{
    QTest::addColumn<QString>("viewName");
    QTest::addColumn<bool>("prepared");
    for (const char* v : {"name", "category", "calls newest first", "filtered title", "no key"})
        for (bool prepared : {false, true})
            QTest::addRow("%s%s", v, prepared ? ", runs read" : "")
                << QString::fromLatin1(v) << prepared;
}

void TestBrowseQuery::positionOfARecord()
{
    QFETCH(QString, viewName);
    QFETCH(bool, prepared);
    const BrowseView v = view(viewName);
    const QList<qint64> want = expected(m_tc->db(), v);
    BrowseQuery q(m_tc->db());
    q.setView(v);
    q.reload();
    if (prepared)
        prepare(q);
    for (qsizetype i = 0; i < want.size(); i += 11) {
        QCOMPARE(q.rowOf(want[i]), i);
        // The rows around a record whose place was asked for are read from it.
        QCOMPARE(ids(q.rows(qMax<qsizetype>(0, i - 3), 6)), want.mid(qMax<qsizetype>(0, i - 3), 6));
    }
    QCOMPARE(q.rowOf(0), -1);
    QCOMPARE(q.rowOf(999999), -1);
    if (v.table == &People::table()) {
        // A record the view does not admit has no place in it.
        const QList<qint64> all = expected(m_tc->db(), view(QStringLiteral("name")));
        for (qint64 id : all)
            if (!want.contains(id)) {
                QCOMPARE(q.rowOf(id), -1);
                break;
            }
    }
}

void TestBrowseQuery::locate()
{
    BrowseQuery q(m_tc->db());
    q.setView(view(QStringLiteral("category")));
    q.reload();
    const QList<qint64> want = expected(m_tc->db(), view(QStringLiteral("category")));
    // Within the category the list is in last-name order: "Émile" sorts beside "emile", before
    // "Lee" and "Smith", whatever the case.
    auto lastName = [&](qint64 row) { return q.value(want[row], QStringLiteral("LastName")); };
    const qint64 lee = q.locate(QStringLiteral("LastName"), QStringLiteral("LE"));
    QVERIFY(lee > 0);
    QCOMPARE(lastName(lee).toString(), QStringLiteral("Lee"));
    QVERIFY(Collation::compare(lastName(lee - 1).toString(), QStringLiteral("LE")) < 0);
    QCOMPARE(q.locate(QStringLiteral("LastName"), QStringLiteral("e")),
             q.locate(QStringLiteral("LastName"), QStringLiteral("É")));
    QCOMPARE(q.locate(QStringLiteral("LastName"), QStringLiteral("zz")), -1);
    QCOMPARE(q.locate(QStringLiteral("NoSuchField"), QStringLiteral("a")), -1);
    QCOMPARE(q.locate(QStringLiteral("LastName"), QString()), 0);
}

void TestBrowseQuery::search()
{
    BrowseQuery q(m_tc->db());
    const BrowseView v = view(QStringLiteral("name"));
    q.setView(v);
    q.reload();
    const QList<qint64> all = expected(m_tc->db(), v);
    auto matching = [&](const QString& text) {
        QList<qint64> out;
        for (qint64 id : all)
            if (Collation::fold(q.value(id, QStringLiteral("LastName")).toString())
                    .contains(Collation::fold(text)))
                out << id;
        return out;
    };
    struct Step {
        const char* text;
        bool inMemory;
    };
    // Narrowing looks through what was found; widening asks the file again.
    for (const Step& s : {Step{"m", true}, Step{"mi", true}, Step{"MIL", true}, Step{"mi", true},
                          Step{"É", true}, Step{"", false}, Step{"zzz", true}}) {
        const QString text = QString::fromUtf8(s.text);
        q.setSearch(QStringLiteral("LastName"), text);
        const QList<qint64> want = text.isEmpty() ? all : matching(text);
        QCOMPARE(q.count(), want.size());
        QCOMPARE(ids(q.rows(0, int(want.size()) + 5)), want);
        QCOMPARE(q.searchInMemory(), s.inMemory);
        if (!want.isEmpty())
            QCOMPARE(q.rowOf(want.last()), want.size() - 1);
    }
    // A reload keeps the search.
    q.setSearch(QStringLiteral("LastName"), QStringLiteral("lee"));
    const qint64 lees = q.count();
    QVERIFY(lees > 0);
    q.reload();
    QCOMPARE(q.count(), lees);
    // Located among the matches only.
    QCOMPARE(q.locate(QStringLiteral("LastName"), QStringLiteral("a")), 0);
    QCOMPARE(q.locate(QStringLiteral("LastName"), QStringLiteral("m")), -1);
    // A field that is not there finds nothing rather than everything.
    q.setSearch(QStringLiteral("Nonsense"), QStringLiteral("a"));
    QCOMPARE(q.count(), 0);
}

void TestBrowseQuery::searchPages_data()
{
    QTest::addColumn<QString>("viewName");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // Rows of the index a server reads the runs in while the list waits; 0: the search reads them.
    QTest::addColumn<int>("stretch");
    QTest::newRow("sorted field") << "name"
                                  << "LastName"
                                  << "i" << 0;
    QTest::newRow("sorted field after the range") << "category"
                                                  << "LastName"
                                                  << "E" << 0;
    QTest::newRow("another field") << "name"
                                   << "FirstName"
                                   << "a" << 0;
    QTest::newRow("filtered, another field") << "filtered title"
                                             << "CompanyName"
                                             << "cm" << 0;
    // Stretches that end inside runs and runs longer than a stretch.
    QTest::newRow("sorted field, short stretches") << "name"
                                                   << "LastName"
                                                   << "i" << 5;
    QTest::newRow("sorted field after the range, short stretches") << "category"
                                                                   << "LastName"
                                                                   << "E" << 40;
}

void TestBrowseQuery::searchPages()
{
    QFETCH(QString, viewName);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, stretch);
    const BrowseView v = view(viewName);
    QList<qint64> want;
    BrowseQuery q(m_tc->db());
    if (stretch)
        q.setServerStretch(stretch);
    q.setView(v);
    q.reload();
    if (stretch) // the search goes through the runs read while the list waited
        prepare(q);
    for (qint64 id : expected(m_tc->db(), v))
        if (Collation::fold(q.value(id, field).toString()).contains(Collation::fold(text)))
            want << id;
    QVERIFY(want.size() > 30);
    q.setSearch(field, text);
    QCOMPARE(q.count(), want.size());
    QCOMPARE(q.searchInMemory(), true);
    QList<qint64> starts;
    for (qint64 s = 0; s < want.size(); s += 7)
        starts << s;
    std::shuffle(starts.begin(), starts.end(), std::mt19937(3));
    for (qint64 s : std::as_const(starts))
        QCOMPARE(ids(q.rows(s, 7)), want.mid(s, 7));
    for (qsizetype i = 0; i < want.size(); i += 13)
        QCOMPARE(q.rowOf(want[i]), i);
    // Records that do not match have no place.
    for (qint64 id : expected(m_tc->db(), v))
        if (!want.contains(id)) {
            QCOMPARE(q.rowOf(id), -1);
            break;
        }
}

void TestBrowseQuery::searchOverAFieldOutsideTheSearchTable()
{
    BrowseQuery q(m_tc->db());
    q.setView(view(QStringLiteral("calls newest first")));
    q.reload();
    q.setSearch(QStringLiteral("Description"), QStringLiteral("CALL 1"));
    const QList<Row> rows = q.rows(0, 1000);
    QCOMPARE(rows.size(), q.count());
    QVERIFY(q.count() > 0);
    for (const Row& r : rows)
        QVERIFY(fromRow<Log>(r).Description.str().startsWith(QStringLiteral("call 1")));
}

void TestBrowseQuery::searchFindsTheRestWhileTheListWaits()
{
    // Many runs, so that the search looks through them over many slices.
    m_tc = std::make_unique<test::TestContext>();
    {
        Transaction t(m_tc->db());
        for (int i = 0; i < 400; ++i) {
            People p;
            p.CustomerNumber = i + 1;
            p.LastName = QStringLiteral("%1name%2").arg(QChar(u'a' + char16_t(i % 26))).arg(i / 7);
            QVERIFY(m_tc->db().insert(p));
        }
        QVERIFY(t.commit());
    }
    const BrowseView v = view(QStringLiteral("name"));
    auto matching = [&](const QString& text) {
        QList<qint64> out;
        BrowseQuery reader(m_tc->db());
        reader.setView(v);
        for (qint64 id : expected(m_tc->db(), v))
            if (Collation::fold(reader.value(id, QStringLiteral("LastName")).toString())
                    .contains(Collation::fold(text)))
                out << id;
        return out;
    };
    // A list just opened, whose runs are not read yet.
    std::unique_ptr<BrowseQuery> q;
    auto opened = [&] {
        q = std::make_unique<BrowseQuery>(m_tc->db());
        q->setView(v);
        q->setServerStretch(7); // on a server, a few index rows a statement
        q->reload();
    };
    // What is listed while it looks is always the first rows of what it finds in the end.
    auto looksOn = [&](const QList<qint64>& want) {
        int slices = 0;
        while (!q->counted()) {
            QVERIFY(q->count() <= want.size());
            QCOMPARE(ids(q->rows(0, int(q->count()))), want.mid(0, q->count()));
            q->prepare(0.01);
            QVERIFY(++slices < 10000);
        }
        QVERIFY(slices > 1);
        QCOMPARE(q->count(), want.size());
        QCOMPARE(ids(q->rows(0, int(want.size()) + 5)), want);
        QCOMPARE(q->rowOf(want.last()), want.size() - 1);
    };
    // No time at all: nothing is read at the keystroke (a server reads one stretch of its index),
    // the rest while the list waits.
    opened();
    q->setSearch(QStringLiteral("LastName"), QStringLiteral("e"), 0, 1);
    QVERIFY(!q->counted());
    if (!m_tc->db().isPostgres())
        QCOMPARE(q->count(), 0);
    looksOn(matching(QStringLiteral("e")));

    // A longer text typed while it looks narrows what it found and looks on past it.
    opened();
    q->setSearch(QStringLiteral("LastName"), QStringLiteral("nam"), 0, 1);
    q->prepare(0.01);
    q->setSearch(QStringLiteral("LastName"), QStringLiteral("name1"), 0, 1);
    looksOn(matching(QStringLiteral("name1")));

    // The file changed while it looked: it begins again and lists what the file holds now.
    opened();
    q->setSearch(QStringLiteral("LastName"), QStringLiteral("name2"), 0, 1);
    q->prepare(0.01);
    const quint64 epoch = q->listEpoch();
    auto other = Database::open(m_tc->db().store());
    QVERIFY(other.db);
    People added;
    added.LastName = QStringLiteral("aname2x");
    added.CustomerNumber = 9000;
    QVERIFY(other.db->insert(added));
    for (int slices = 0; !q->counted() && slices < 10000; ++slices)
        q->prepare(0.01);
    QVERIFY(q->listEpoch() != epoch);
    const QList<qint64> now = matching(QStringLiteral("name2"));
    QVERIFY(now.contains(added.pos.id));
    QCOMPARE(q->count(), now.size());
    QCOMPARE(ids(q->rows(0, int(now.size()))), now);

    // Asked for the whole of it, it looks through the rest at once.
    opened();
    q->setSearch(QStringLiteral("LastName"), QStringLiteral("a"), 0, 1);
    QVERIFY(!q->counted());
    q->completeSearch();
    QVERIFY(q->counted());
    QCOMPARE(ids(q->rows(0, int(q->count()) + 5)), matching(QStringLiteral("a")));
}

void TestBrowseQuery::changesAfterTheCount()
{
    // A card file of its own, since this one is changed.
    m_tc = std::make_unique<test::TestContext>();
    addPeople(m_tc->db(), 1000);
    BrowseQuery q(m_tc->db());
    const BrowseView v = view(QStringLiteral("name"));
    q.setView(v);
    q.reload();
    const QList<qint64> before = expected(m_tc->db(), v);
    QCOMPARE(ids(q.rows(500, 10)), before.mid(500, 10));
    // Records removed after the count: the list reads on from where it was and never fails.
    auto gone = m_tc->db().template fetch<People>(before[511]);
    QVERIFY(gone);
    QVERIFY(m_tc->db().remove(*gone));
    const QList<qint64> next = ids(q.rows(510, 10));
    QCOMPARE(next.size(), 10);
    QVERIFY(!next.contains(before[511]));
    QCOMPARE(next.first(), before[510]);
    // The end of the list came closer: the last rows read short rather than repeat.
    const QList<Row> last = q.rows(q.count() - 5, 5);
    QVERIFY(last.size() <= 5);
    q.reload();
    QCOMPARE(q.count(), before.size() - 1);

    // Runs read before a write are not trusted after it: a person moved to another run is
    // placed where the file has them now.
    prepare(q);
    auto moved = m_tc->db().template fetch<People>(before[700]);
    QVERIFY(moved);
    moved->LastName = QStringLiteral("Aardvark");
    QVERIFY(m_tc->db().update(*moved));
    QVERIFY(!q.prepared());
    const qint64 place = expected(m_tc->db(), v).indexOf(moved->pos.id);
    QCOMPARE(q.rowOf(moved->pos.id), place);
    q.reload(); // the runs are read again after it
    prepare(q);
    QCOMPARE(q.rowOf(moved->pos.id), place);
    QCOMPARE(ids(q.rows(place - 2, 5)), expected(m_tc->db(), v).mid(place - 2, 5));

    // A search finds a person added since its last keystroke once the list is read again.
    q.setSearch(QStringLiteral("LastName"), QStringLiteral("smi"));
    const qint64 smiths = q.count();
    People p;
    p.LastName = QStringLiteral("SMITHERS");
    p.CustomerNumber = 5000;
    QVERIFY(m_tc->db().insert(p));
    // The runs read while the list waits leave those the search matched alone until it reads
    // them again: its rows stay where they were.
    const QList<qint64> found = ids(q.rows(0, int(smiths)));
    for (int slices = 0; q.prepare(0.05) && slices < 10000; ++slices) {
    }
    QCOMPARE(ids(q.rows(0, int(smiths))), found);
    QCOMPARE(q.rowOf(found.last()), smiths - 1);
    q.reload();
    QCOMPARE(q.count(), smiths + 1);
    q.setSearch(QStringLiteral("LastName"), QStringLiteral("smithe"));
    QCOMPARE(q.count(), 1);
    QCOMPARE(ids(q.rows(0, 5)), QList<qint64>{p.pos.id});
    QVERIFY(m_tc->db().remove(p));
    q.setSearch(QStringLiteral("LastName"), QStringLiteral("smith"));
    QCOMPARE(q.count(), smiths);

    // Written by another connection to the file: counted and found at the next reload too.
    q.setSearch(QStringLiteral("LastName"), QString());
    const qint64 all = q.count();
    auto other = Database::open(m_tc->db().store());
    QVERIFY(other.db);
    People elsewhere;
    elsewhere.LastName = QStringLiteral("Smithson");
    elsewhere.CustomerNumber = 5001;
    QVERIFY(other.db->insert(elsewhere));
    q.reload();
    QCOMPARE(q.count(), all + 1);
    q.setSearch(QStringLiteral("LastName"), QStringLiteral("smith"));
    QCOMPARE(q.count(), smiths + 1);
}

void TestBrowseQuery::fieldsLeftOut()
{
    BrowseQuery q(m_tc->db());
    BrowseView v = view(QStringLiteral("name"));
    v.fields = {QStringLiteral("LastName")};
    v.join = QStringLiteral("LEFT JOIN Category AS c ON ") +
             Schema::compareTerm(*Schema::table(QStringLiteral("Category")),
                                 QStringLiteral("Category"), QStringLiteral("c")) +
             QStringLiteral(" = ") +
             Schema::compareTerm(People::table(), QStringLiteral("Category"), QStringLiteral("t"));
    v.extraColumns = {QStringLiteral("'x'")};
    q.setView(v);
    q.reload();
    const QList<Row> rows = q.rows(0, 3);
    QCOMPARE(rows.size(), 3);
    const int first = People::table().fieldIndex(QStringLiteral("FirstName"));
    for (const Row& r : rows) {
        QCOMPARE(r.values.value(first).toString(), QString());
        QCOMPARE(r.values.last().toString(), QStringLiteral("x"));
        QCOMPARE(r.values.size(), People::table().fields.size() + 1);
    }
}

void TestBrowseQuery::firstRowsBeforeTheCount_data()
{
    QTest::addColumn<QString>("viewName");
    QTest::addColumn<bool>("joined");
    QTest::addColumn<bool>("wholeTable"); // a server keeps the count of a whole table
    for (const char* v : {"name", "calls newest first", "filtered title", "empty category"})
        QTest::addRow("%s", v) << QString::fromLatin1(v) << false
                               << (QLatin1String(v) == QLatin1String("name"));
    // A join that matches some people many times: the first rows are fewer than the statement's.
    QTest::addRow("name, joined to the calls") << QStringLiteral("name") << true << false;
}

void TestBrowseQuery::firstRowsBeforeTheCount()
{
    QFETCH(QString, viewName);
    QFETCH(bool, joined);
    QFETCH(bool, wholeTable);
    BrowseView v = view(viewName);
    if (joined) {
        v.filter = QStringLiteral("t.CustomerNumber <= ?");
        v.filterValues = {150};
        v.join = QStringLiteral("LEFT JOIN Log AS l ON l.CustomerNum = t.CustomerNumber");
    }
    const QList<qint64> want = expected(m_tc->db(), v);
    QVERIFY(want.size() > 20);
    BrowseQuery q(m_tc->db());
    q.setView(v);
    q.reloadFirstRows();
    // Only a server's list longer than its first rows is counted after them, unless the server
    // keeps its count.
    const bool follows = m_tc->db().isPostgres() && want.size() > 50 && !wholeTable;
    QCOMPARE(q.countPending(), follows);
    if (follows) {
        QVERIFY(q.count() > 0 && q.count() <= 50);
        QVERIFY(joined || q.count() == 50);
    } else {
        QCOMPARE(q.count(), want.size());
    }
    const qint64 first = q.count();
    if (m_tc->db().isPostgres()) {
        // Opened again, with nothing changed meanwhile: one question to the server.
        const quint64 asked = m_tc->db().serverRoundTrips();
        BrowseQuery again(m_tc->db());
        again.setView(v);
        again.reloadFirstRows();
        QCOMPARE(m_tc->db().serverRoundTrips(), asked + 1);
        QCOMPARE(again.count(), first);
        QCOMPARE(ids(again.rows(0, int(first))), want.mid(0, first));
    }
    QCOMPARE(ids(q.rows(0, int(first))), want.mid(0, first));
    QCOMPARE(q.exactCount(), want.size());
    q.settleCount(q.exactCount());
    QCOMPARE(q.count(), want.size());
    QVERIFY(!q.countPending());
    // The rows after them are read on from where they end, and they themselves again.
    QCOMPARE(ids(q.rows(first, 30)), want.mid(first, 30));
    QCOMPARE(ids(q.rows(3, 7)), want.mid(3, 7));
    QCOMPARE(ids(q.rows(want.size() - 5, 5)), want.mid(want.size() - 5, 5));
}

void TestBrowseQuery::countThatFollowsTheFirstRows()
{
    // A card file of its own, since this one is changed.
    m_tc = std::make_unique<test::TestContext>();
    addPeople(m_tc->db(), 150);
    // Not the whole table, whose count a server keeps and reads with the first rows.
    BrowseView v = view(QStringLiteral("name"));
    v.filter = QStringLiteral("t.CustomerNumber > ?");
    v.filterValues = {0};
    const bool follows = m_tc->db().isPostgres();
    BrowseModel model(m_tc->db());
    model.setView(v);
    QSignalSpy counted(&model, &BrowseModel::countChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.reload();
    QCOMPARE(model.isEmpty(), false);
    if (follows) {
        // The first rows are the list until the event loop has shown them; then the rest join.
        QCOMPARE(model.rowCount(), 50);
        QVERIFY(counted.isEmpty());
        QTRY_COMPARE(counted.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0][1].toInt(), 50);
        QCOMPARE(inserted[0][2].toInt(), 149);
    }
    QCOMPARE(counted.size(), 1);
    QCOMPARE(counted[0][0].toLongLong(), 150);
    QCOMPARE(model.rowCount(), 150);
    if (!follows)
        return;

    // People removed between the first rows and the count: the list ends with those left, and
    // its rows are read again. (A new list: this one knows the count now.)
    BrowseModel opened(m_tc->db());
    opened.setView(v);
    QSignalSpy openedCount(&opened, &BrowseModel::countChanged);
    QSignalSpy removed(&opened, &QAbstractItemModel::rowsRemoved);
    opened.reload();
    QList<qint64> want = expected(m_tc->db(), v);
    for (qint64 id : want.mid(20, 110)) {
        auto p = m_tc->db().template fetch<People>(id);
        QVERIFY(p);
        QVERIFY(m_tc->db().remove(*p));
    }
    want = expected(m_tc->db(), v);
    QCOMPARE(opened.rowCount(), 50);
    QCOMPARE(opened.count(), 40); // asked for before the event loop came by
    QCOMPARE(opened.rowCount(), 40);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed[0][1].toInt(), 40);
    QCOMPARE(removed[0][2].toInt(), 49);
    for (int r = 0; r < 40; ++r)
        QCOMPARE(opened.idAt(r), want[r]);
    QCOMPARE(openedCount.size(), 1);
    QCOMPARE(openedCount[0][0].toLongLong(), 40);
}

QTEST_GUILESS_MAIN(TestBrowseQuery)
#include "tst_browsequery.moc"
