#include "PgProxy.h"
#include "PgTesting.h"
#include "TestSupport.h"
#include "data/Database.h"
#include "data/PgConnection.h"
#include "data/Records.h"
#include "data/StoreWatcher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>

#include <QTest>
#include <optional>

using namespace kenby;
using namespace kenby::test;

namespace {

std::unique_ptr<Database> station(const PgTestDatabase& server)
{
    auto opened = Database::open(pgStore(server));
    if (!opened.db)
        qWarning("%s", qPrintable(opened.error));
    return std::move(opened.db);
}

QString scalar(Database& db, const QString& sql)
{
    Query q(db, sql);
    return q.next() ? q.text(0) : QStringLiteral("(%1)").arg(q.error());
}

// Ends the station's session from another connection, as a restarted server or an administrator
// would.
void dropSession(const PgTestDatabase& server, Database& db)
{
    const QString pid = scalar(db, QStringLiteral("SELECT pg_backend_pid()"));
    QCOMPARE(server.scalar(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)),
             QStringLiteral("t"));
    // Gone for good before the station speaks again.
    for (int i = 0; i < 100; ++i) {
        if (server.scalar(
                QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid)) ==
            QLatin1String("0"))
            return;
        QTest::qWait(20);
    }
    QFAIL("the session was not ended");
}

People person(const char* last, qint32 number)
{
    return People{.LastName = QString::fromUtf8(last), .CustomerNumber = number};
}

qint64 rows(const PgTestDatabase& server)
{
    return server.scalar(QStringLiteral("SELECT count(*) FROM people")).toLongLong();
}

bool lostMessage(const QString& text)
{
    return text.contains(QLatin1String("connection to the server was lost"));
}

} // namespace

// A station whose server session ends (a restart, a network blip) fails the action that finds
// out, and works again from the next one.
class TestReconnect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nextActionWorksWithTheSameSettings_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("a read finds out") << false;
        QTest::newRow("a write finds out") << true;
    }
    void nextActionWorksWithTheSameSettings()
    {
        QFETCH(bool, write);
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        auto db = station(server);
        QVERIFY(db);
        People first = person("Lee", 1);
        QVERIFY(db->insert(first)); // the record statements are prepared on the session now
        const quint64 stamp = db->changeStamp();
        dropSession(server, *db);

        if (write) {
            People lost = person("Lost", 2);
            DbError error;
            QVERIFY(!db->insert(lost, &error));
            QVERIFY2(lostMessage(error.text), qPrintable(error.text));
        } else {
            Query q(*db, QStringLiteral("SELECT count(*) FROM people"));
            QVERIFY(!q.next());
            QVERIFY2(lostMessage(q.error()), qPrintable(q.error()));
        }

        // Changes made meanwhile were announced to no one here: the lists are to read again.
        QVERIFY(db->changeStamp() != stamp);
        People second = person("Moe", 3);
        QVERIFY(db->insert(second));
        QCOMPARE(db->fetch<People>(first.pos.id)->LastName.str(), QString("Lee"));
        QCOMPARE(rows(server), 2);
        QCOMPARE(scalar(*db, QStringLiteral("SHOW lock_timeout")), QString("2s"));
        QCOMPARE(scalar(*db, QStringLiteral("SHOW bytea_output")), QString("hex"));
        QCOMPARE(scalar(*db, QStringLiteral("SHOW standard_conforming_strings")), QString("on"));
    }

    // The transaction went with the session: nothing of it is saved, its commit says so, and the
    // statements after the loss do not run outside it.
    void openTransactionFailsToCommit_data()
    {
        QTest::addColumn<bool>("writeAfter");
        QTest::newRow("a write finds out") << true;
        QTest::newRow("the commit finds out") << false;
    }
    void openTransactionFailsToCommit()
    {
        QFETCH(bool, writeAfter);
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        auto db = station(server);
        QVERIFY(db);
        {
            Transaction t(*db);
            QVERIFY(t.isActive());
            People a = person("Before", 1);
            QVERIFY(db->insert(a));
            dropSession(server, *db);
            if (writeAfter) {
                People b = person("Lost", 2), c = person("After", 3);
                DbError error;
                QVERIFY(!db->insert(b, &error));
                QVERIFY2(lostMessage(error.text), qPrintable(error.text));
                QVERIFY(!db->insert(c, &error));
                QCOMPARE(rows(server), 0);
            }
            QVERIFY(!t.commit());
            QVERIFY2(t.error().contains(QLatin1String("connection to the server was lost")),
                     qPrintable(t.error()));
        }
        QCOMPARE(rows(server), 0);

        People d = person("Next", 4);
        QVERIFY(db->insert(d));
        QCOMPARE(rows(server), 1);
        Transaction t(*db);
        People e = person("Then", 5);
        QVERIFY(db->insert(e));
        QVERIFY(t.commit());
        QCOMPARE(rows(server), 2);
    }

    // A long read's cursor goes with its session. Its next page says that the connection was
    // lost, also when another statement found out first and made it again (the cursor is then
    // unknown to the new session), and the same statement reads again from its first row.
    void longReadLosesItsCursor_data()
    {
        QTest::addColumn<bool>("renewedFirst");
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("the next page finds out") << false << false;
        QTest::newRow("another statement found out") << true << false;
        QTest::newRow("found out, then a transaction") << true << true;
    }
    void longReadLosesItsCursor()
    {
        QFETCH(bool, renewedFirst);
        QFETCH(bool, inTransaction);
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        auto db = station(server);
        QVERIFY(db);
        constexpr int kPeople = 2500; // past the first page of a paged read
        for (int i = 0; i < kPeople; i += 100) {
            QList<People> people;
            for (int k = i; k < i + 100; ++k)
                people.append(person("Lee", k + 1));
            QVERIFY(db->insertAll(people));
        }

        Query q(*db, QStringLiteral("SELECT CustomerNumber FROM people ORDER BY CustomerNumber"));
        q.readInPages();
        QVERIFY(q.next());
        QCOMPARE(q.integer(0), 1);
        dropSession(server, *db);
        if (renewedFirst) {
            // Another list or form reads meanwhile: it finds out, and the session is made again.
            const QString answer = scalar(*db, QStringLiteral("SELECT 1"));
            QVERIFY2(lostMessage(answer), qPrintable(answer));
        }
        std::optional<Transaction> t;
        if (inTransaction)
            t.emplace(*db);
        int read = 1;
        while (q.next())
            ++read;
        QVERIFY(read < kPeople);
        QVERIFY2(lostMessage(q.error()), qPrintable(q.error()));
        if (t) {
            // The lost cursor is not asked about on the new session: the transaction goes on.
            People other = person("Moe", kPeople + 1);
            QVERIFY(db->insert(other));
            QVERIFY2(t->commit(), qPrintable(t->error()));
        }

        q.reset();
        QList<qint64> numbers;
        while (q.next())
            numbers.append(q.integer(0));
        QVERIFY2(q.ok(), qPrintable(q.error()));
        QCOMPARE(numbers.size(), kPeople + (inTransaction ? 1 : 0));
        QCOMPARE(numbers.first(), 1);
        QCOMPARE(numbers.last(), numbers.size());
    }

    // A server out of reach after the loss (here: it takes no connections to the card file):
    // the action that finds out gives the reason, and it is said once; the actions of the next
    // moments fail at once with the same reason instead of each trying (and waiting) again; a
    // command the user chooses tries at once, and after the pause the next action tries too.
    void unreachableServerIsTriedAfterAPause()
    {
        PgTestDatabase server, admin; // admin: a database to speak from while server takes none
        KENBY_REQUIRE_PG(server);
        KENBY_REQUIRE_PG(admin);
        PgConnection::setRetryPause(60000);
        const auto restore = qScopeGuard([] { PgConnection::setRetryPause(5000); });
        auto db = station(server);
        QVERIFY(db);
        QStringList told;
        db->setOnServerUnreachable([&](const QString& reason) { told << reason; });
        People first = person("Lee", 1);
        QVERIFY(db->insert(first));
        const auto shutOut = [&](bool out) {
            const QString pid = out ? scalar(*db, QStringLiteral("SELECT pg_backend_pid()")) : "0";
            QCOMPARE(admin.exec(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS %2; "
                                               "SELECT pg_terminate_backend(%3)")
                                    .arg(server.name(), out ? "false" : "true", pid)),
                     QString());
            QTest::qWait(100); // the session gone before the station speaks again
        };
        const auto count = [&] {
            Query q(*db, QStringLiteral("SELECT count(*) FROM people"));
            return q.next() ? q.text(0) : q.error();
        };
        const QString refusal = QStringLiteral("not currently accepting connections");

        shutOut(true);
        DbError error;
        People lost = person("Lost", 2);
        QVERIFY(!db->insert(lost, &error));
        QVERIFY2(lostMessage(error.text) && error.text.contains(refusal), qPrintable(error.text));
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(refusal), qPrintable(told.first()));

        shutOut(false);
        // Within the pause nothing is tried: the server would have answered.
        QString answer = count();
        QVERIFY2(answer.contains(refusal), qPrintable(answer));
        db->changeStamp();
        QCOMPARE(told.size(), 1);
        db->retryServer();
        QCOMPARE(count(), QString("1"));

        PgConnection::setRetryPause(200);
        shutOut(true);
        answer = count();
        QVERIFY2(answer.contains(refusal), qPrintable(answer));
        QCOMPARE(told.size(), 2); // reached in between: said again
        shutOut(false);
        QTest::qWait(300);
        QCOMPARE(count(), QString("1"));
    }

    // The server's machine or the network gone, or the server stopped: the action that finds
    // out fails within the reconnect's wait (not the 10 s connect timeout), the program is told
    // once with the reason and shows it waits meanwhile, and the next moments' actions fail at
    // once. Back, the server takes the same save once: nothing lost, nothing written twice.
    void lostServerCostsLittle_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("machine gone") << int(PgProxy::Mode::Silent) << "did not answer within 1 s";
        QTest::newRow("server stopped") << int(PgProxy::Mode::Refused) << "refused";
    }
    void lostServerCostsLittle()
    {
        QFETCH(int, mode);
        QFETCH(QString, reason);
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        PgProxy proxy(pgSocket(server));
        QVERIFY(proxy.isValid());
        const ShortServerWaits shortWaits;
        auto opened = Database::open(pgStoreAt(server, proxy.port()));
        QVERIFY2(opened.db, qPrintable(opened.error));
        Database& db = *opened.db;
        QStringList told;
        QList<bool> waits;
        db.setOnServerUnreachable([&](const QString& why) { told << why; });
        db.setOnServerWait([&](bool waiting) { waits << waiting; });
        People first = person("Lee", 1);
        QVERIFY(db.insert(first));

        proxy.setMode(PgProxy::Mode(mode));
        QTest::qWait(100);
        QElapsedTimer clock;
        clock.start();
        People second = person("Moe", 2);
        DbError error;
        QVERIFY(!db.insert(second, &error));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(lostMessage(error.text) && error.text.contains(reason), qPrintable(error.text));
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(reason), qPrintable(told.first()));
        QVERIFY(!waits.isEmpty());
        QCOMPARE(waits.last(), false); // the wait cursor is taken back
        clock.restart();
        QVERIFY(!Query(db, QStringLiteral("SELECT count(*) FROM people")).next());
        QVERIFY(clock.elapsed() < 200);
        // After the pause the program's own actions try again in the background: they do not
        // wait for a server that stays away either, and say nothing new.
        PgConnection::setRetryPause(100);
        QTest::qWait(150);
        waits.clear();
        for (int i = 0; i < 3; ++i) {
            clock.restart();
            QVERIFY(!Query(db, QStringLiteral("SELECT count(*) FROM people")).next());
            QVERIFY2(clock.elapsed() < 700, qPrintable(QString::number(clock.elapsed())));
            QTest::qWait(50);
        }
        QVERIFY(waits.isEmpty());
        QCOMPARE(told.size(), 1);
        PgConnection::setRetryPause(60000);

        proxy.setMode(PgProxy::Mode::Pass);
        QTest::qWait(100);
        db.retryServer(); // the user saves again
        second.pos = {};
        QVERIFY2(db.insert(second, &error), qPrintable(error.text));
        QCOMPARE(rows(server), 2);
        QCOMPARE(server.scalar(QStringLiteral("SELECT string_agg(lastname, ',' ORDER BY "
                                              "lastname) FROM people")),
                 QString("Lee,Moe"));
        QCOMPARE(told.size(), 1);
    }

    // A session ended while the station idles is made again by the watcher, which goes on
    // hearing of the other stations' changes on the new one.
    void watcherHearsOnAfterTheLoss()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        auto a = station(server), b = station(server);
        QVERIFY(a && b);
        QSignalSpy heard(b->watcher(), &StoreWatcher::changedElsewhere);
        dropSession(server, *b);
        QVERIFY(heard.wait(5000)); // the loss itself: anything may have changed
        heard.clear();
        People p = person("Lee", 1);
        QVERIFY(a->insert(p));
        QVERIFY(heard.wait(5000));
        QCOMPARE(scalar(*b, QStringLiteral("SELECT count(*) FROM people")), QString("1"));
    }
};

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"
