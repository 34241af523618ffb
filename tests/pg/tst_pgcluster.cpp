/*
 * Checks the test databases themselves: two of them must not see each other's tables, destroying
 * one must drop it from the cluster, and the server must handle accented text as UTF-8.
 */
#include "PgTesting.h"

#include <QTest>

#include <memory>

using namespace kenby::test;

// The throwaway cluster the run starts, and the per-test databases on it.
class TestPgCluster : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void databasesAreSeparateAndDroppedAtTheEnd()
    {
        // Held by pointer so that it can be destroyed while b is still there to query the server.
        auto a = std::make_unique<PgTestDatabase>();
        KENBY_REQUIRE_PG(*a);
        PgTestDatabase b;
        QVERIFY(b.isValid());
        QVERIFY(a->name() != b.name());

        QCOMPARE(a->exec("CREATE TABLE t (v integer); INSERT INTO t VALUES (1), (2)"), QString());
        QCOMPARE(a->scalar("SELECT count(*) FROM t"), QString("2"));
        // exec() hands back the error text, empty on success.
        QVERIFY(b.exec("SELECT count(*) FROM t").contains("does not exist"));

        const QString name = a->name();
        // pg_database is shared by the whole cluster, so b can see a's entry.
        const QString exists =
            QString("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(name);
        QCOMPARE(b.scalar(exists), QString("1"));
        a.reset();
        QCOMPARE(b.scalar(exists), QString("0"));
    }

    void serverSpeaksUtf8()
    {
        PgTestDatabase db;
        KENBY_REQUIRE_PG(db);
        // ÿ is in Latin-1 but its capital Ÿ is not.
        QCOMPARE(db.scalar("SELECT upper('élan ÿ')"), QString("ÉLAN Ÿ"));
        QCOMPARE(db.scalar("SHOW server_encoding"), QString("UTF8"));
    }
};

QTEST_GUILESS_MAIN(TestPgCluster)
#include "tst_pgcluster.moc"
