#include "PgProxy.h"
#include "PgTesting.h"
#include "TestSupport.h"

#include "data/Database.h"
#include "data/PeopleBatch.h"
#include "data/PgConnection.h"
#include "data/Records.h"
#include "data/Schema.h"
#include "widgets/BrowseModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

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

QString scalar(Database& db, const QString& sql)
{
    Query q(db, sql);
    return q.next() ? q.text(0) : QStringLiteral("(%1)").arg(q.error());
}

// What the process writes to its standard error while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { text(); }
    QString text()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

QStringList s_messages;
void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    s_messages << text;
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
        // Statistics for the keys the lists order by, where the plans need them.
        QCOMPARE(server.scalar(QStringLiteral("SELECT count(*) > 0 FROM pg_stats WHERE tablename "
                                              "= 'people' AND attname = '_key_lastname'")),
                 expected);
        // The session's commits are as the server has them again.
        Query setting(db, QStringLiteral("SHOW synchronous_commit"));
        QVERIFY(setting.next());
        QCOMPARE(setting.text(0), QStringLiteral("off"));
        opened.db.reset();
        if (guest)
            server.exec(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role));
    }

    // A server that does not answer, refuses, or takes the connection and then hangs: the first
    // connect (the program's start, which shows the reason in its File Access Error) and a
    // connection made again after a loss (its session's setup too) each fail within the wait,
    // not libpq's 10 s, with the reason; back, the server is reached again.
    void serverAwayIsNamedWithinTheWait_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("machine gone") << int(PgProxy::Mode::Silent) << "did not answer within 1 s";
        QTest::newRow("server hangs after the connect")
            << int(PgProxy::Mode::Hung) << "did not answer within 1 s";
        QTest::newRow("server stopped") << int(PgProxy::Mode::Refused) << "refused";
    }
    void serverAwayIsNamedWithinTheWait()
    {
        QFETCH(int, mode);
        QFETCH(QString, reason);
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        PgProxy proxy(pgSocket(server));
        QVERIFY(proxy.isValid());
        const ShortServerWaits shortWaits;
        const StoreLocation through = pgStoreAt(server, proxy.port());
        auto opened = Database::open(through);
        QVERIFY2(opened.db, qPrintable(opened.error));
        Database& db = *opened.db;
        People first{.LastName = QStringLiteral("Lee")};
        QVERIFY(db.insert(first));

        proxy.setMode(PgProxy::Mode(mode));
        QTest::qWait(100);
        QElapsedTimer clock;
        clock.start();
        const auto atFirst = Database::open(through);
        QVERIFY(!atFirst.db);
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(atFirst.error.contains(reason), qPrintable(atFirst.error));

        clock.restart();
        People second{.LastName = QStringLiteral("Moe")};
        DbError error;
        QVERIFY(!db.insert(second, &error));
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(error.text.contains(reason), qPrintable(error.text));

        proxy.setMode(PgProxy::Mode::Pass);
        QTest::qWait(100);
        db.retryServer();
        second.pos = {};
        QVERIFY2(db.insert(second, &error), qPrintable(error.text));
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM people")), QStringLiteral("2"));
        QVERIFY(Database::open(through).db);
    }

    // The server's warnings and the message it sends a session it ends stay out of the terminal;
    // switched on for a diagnosis they are logged, but never one that speaks of a password.
    void serverNoticesStayOutOfTheTerminal()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        auto opened = Database::open(pgStore(server));
        QVERIFY2(opened.db, qPrintable(opened.error));
        Database& db = *opened.db;
        const auto warn = [&](const QString& text) {
            return Query(db, QStringLiteral("DO $$BEGIN RAISE WARNING '%1'; END$$").arg(text))
                .exec();
        };
        StderrCapture captured;
        QVERIFY(warn(QStringLiteral("kenby notice one")));
        const QString pid = scalar(db, QStringLiteral("SELECT pg_backend_pid()"));
        QCOMPARE(server.scalar(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)),
                 QStringLiteral("t"));
        QTest::qWait(200);
        (void)scalar(db, QStringLiteral("SELECT 1")); // finds the session ended, makes it again
        QCOMPARE(scalar(db, QStringLiteral("SELECT 1")), QStringLiteral("1"));

        QLoggingCategory::setFilterRules(QStringLiteral("kenby.server.notice.debug=true"));
        const QtMessageHandler before = qInstallMessageHandler(collect);
        const auto restore = qScopeGuard([before] {
            qInstallMessageHandler(before);
            QLoggingCategory::setFilterRules(QString());
        });
        QVERIFY(warn(QStringLiteral("kenby notice two")));
        QVERIFY(warn(QStringLiteral("the Password is secret")));
        qInstallMessageHandler(before);
        const QString terminal = captured.text();
        QVERIFY2(!terminal.contains(QLatin1String("WARNING")) &&
                     !terminal.contains(QLatin1String("FATAL")),
                 qPrintable(terminal));
        QVERIFY2(s_messages.join(u'|').contains(QLatin1String("kenby notice two")),
                 qPrintable(s_messages.join(u'|')));
        QVERIFY(!s_messages.join(u'|').contains(QLatin1String("secret")));
    }

    // The server away while a list is on screen: the list read again (another station's change,
    // the frame's activation) keeps showing the rows it had, its total kept, instead of blank
    // rows; back, the server's rows are read again.
    void listKeepsItsRowsWhileTheServerIsAway()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        PgProxy proxy(pgSocket(server));
        QVERIFY(proxy.isValid());
        const ShortServerWaits shortWaits;
        auto opened = Database::open(pgStoreAt(server, proxy.port()));
        QVERIFY2(opened.db, qPrintable(opened.error));
        Database& db = *opened.db;
        constexpr int kPeople = 120; // more than a page
        QList<People> people;
        for (int i = 0; i < kPeople; ++i)
            people.append(
                People{.LastName = QStringLiteral("Lee %1").arg(i, 3, 10, QLatin1Char('0')),
                       .CustomerNumber = i + 1});
        QVERIFY(db.insertAll(people));
        BrowseModel model(db);
        model.setView(BrowseView(&People::table(), Schema::key(QStringLiteral("PEO:KeyLastName"))));
        QVERIFY(model.setFormat(QStringLiteral("120L(2)|M~Name~L(2)@s30@")));
        model.setRecordFiller<People>(
            [](const People& p) { return QVariantList{p.LastName.str()}; });
        model.reload();
        const auto shown = [&] {
            QStringList names;
            for (int row : {0, 49, 50, 119})
                names << model.index(row, 0).data().toString().trimmed();
            return names.join(u',');
        };
        const QString before = shown();
        QCOMPARE(before, QStringLiteral("Lee 000,Lee 049,Lee 050,Lee 119"));

        proxy.setMode(PgProxy::Mode::Refused);
        QTest::qWait(100);
        model.reload();
        QCOMPARE(model.rowCount(), kPeople);
        QCOMPARE(shown(), before);
        model.reload(); // read again while still away
        QCOMPARE(shown(), before);

        proxy.setMode(PgProxy::Mode::Pass);
        QTest::qWait(100);
        db.retryServer();
        People last{.LastName = QStringLiteral("Lee 120"), .CustomerNumber = kPeople + 1};
        QVERIFY(db.insert(last));
        model.reload();
        QCOMPARE(model.rowCount(), kPeople + 1);
        QCOMPARE(model.index(120, 0).data().toString().trimmed(), QStringLiteral("Lee 120"));
    }

    // libpq passes over a password file others may read and says only that no password was
    // supplied: the refusal names the file and what to do.
    void passwordFileOthersMayReadIsNamed_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("named");
        QTest::newRow("readable by the group") << 0640 << true;
        QTest::newRow("readable by all") << 0644 << true;
        QTest::newRow("the owner's alone") << 0600 << false;
    }
    void passwordFileOthersMayReadIsNamed()
    {
        QFETCH(int, mode);
        QFETCH(bool, named);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pgpass"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("*:*:*:*:secret\n");
        file.close();
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        const QByteArray before = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", QFile::encodeName(path));
        const auto restore = qScopeGuard([&] { qputenv("PGPASSFILE", before); });
        const QString hint = PgConnection::passwordFileHint();
        QCOMPARE(hint.contains(path), named);
        QVERIFY(!hint.contains(QLatin1String("secret")));
        qputenv("PGPASSFILE", QFile::encodeName(dir.filePath(QStringLiteral("none"))));
        QCOMPARE(PgConnection::passwordFileHint(), QString());
    }
};

QTEST_MAIN(TestServerUpkeep)
#include "tst_serverupkeep.moc"
