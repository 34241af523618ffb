#include "PgTesting.h"
#include "TestSupport.h"

#include "data/Database.h"
#include "data/PeopleBatch.h"
#include "data/Records.h"

#include <QRegularExpression>
#include <QTest>

using namespace kenby;
using namespace kenby::test;

namespace {

// Whether the server's planner knows the people and their pages are marked visible to all: a
// never vacuumed table has reltuples -1.
QString vacuumed(const PgTestDatabase& server)
{
    return server.scalar(QStringLiteral("SELECT reltuples >= 0 AND relallvisible = relpages FROM "
                                        "pg_class WHERE relname = 'people'"));
}

} // namespace

// What a station leaves on the server after its own work, for the next one's reads.
class TestServerUpkeep : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bulkRunEndsWithAVacuumWhenItStoredMany_data()
    {
        QTest::addColumn<int>("people");
        QTest::addColumn<bool>("guest");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a large import") << 6000 << false << "t";
        QTest::newRow("a small import") << 40 << false << "f";
        QTest::newRow("a login that may not vacuum") << 6000 << true << "f";
    }
    // A run that stored many people leaves their tables analysed and visible to all, whatever
    // the server's synchronous_commit (the test cluster's is off), so that a list's place of a
    // record reads the keys alone; a small one does not pay for it, and a login that may not
    // vacuum the tables is not warned about them.
    void bulkRunEndsWithAVacuumWhenItStoredMany()
    {
        QFETCH(int, people);
        QFETCH(bool, guest);
        QFETCH(QString, expected);
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        auto opened = Database::open(pgStore(server));
        QVERIFY2(opened.db, qPrintable(opened.error));
        const QString role = server.name() + QStringLiteral("_guest");
        StoreLocation where = pgStore(server);
        if (guest) {
            QCOMPARE(server.exec(
                         QStringLiteral("CREATE ROLE %1 LOGIN; GRANT USAGE ON SCHEMA public TO %1; "
                                        "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN "
                                        "SCHEMA public TO %1; GRANT USAGE ON ALL SEQUENCES IN "
                                        "SCHEMA public TO %1")
                             .arg(role)),
                     QString());
            where.user = role;
            opened = Database::open(where);
            QVERIFY2(opened.db, qPrintable(opened.error));
        }
        Database& db = *opened.db;
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        {
            BulkRun run(db);
            QVERIFY(run.begin());
            constexpr int kBatch = 500;
            for (int i = 0; i < people; i += kBatch) {
                QList<People> batch;
                for (int k = i; k < std::min(people, i + kBatch); ++k)
                    batch.append(People{.LastName = QStringLiteral("Lee %1").arg(k)});
                QVERIFY(PeopleBatch::send(db, batch, 0).ok());
            }
            QVERIFY(PeopleBatch::settle(db).ok());
            QVERIFY2(run.finish(), qPrintable(run.error()));
        }
        QCOMPARE(db.count(People::table()), people);
        QCOMPARE(vacuumed(server), expected);
        // The session's commits are as the server has them again.
        Query setting(db, QStringLiteral("SHOW synchronous_commit"));
        QVERIFY(setting.next());
        QCOMPARE(setting.text(0), QStringLiteral("off"));
        opened.db.reset();
        if (guest)
            server.exec(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role));
    }
};

QTEST_GUILESS_MAIN(TestServerUpkeep)
#include "tst_serverupkeep.moc"
