#include "PgTesting.h"
#include "StoreTesting.h"
#include "TestSupport.h"
#include "data/Database.h"
#include "data/Records.h"
#include "platform/Clock.h"
#include "platform/FileChooser.h"
#include "platform/Prompter.h"
#include "shell/Main.h"
#include "shell/Session.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kenby;
using namespace kenby::test;

namespace {

void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QByteArray iniFor(const PgTestDatabase& db, const QString& user)
{
    return QStringLiteral("[Database]\nDriver=PostgreSQL\nHost=%1\nPort=%2\nName=%3\nUser=%4\n"
                          "[AutoBackup]\nEnable30D_BKUP=On\nDateofNextBKUP=0\n")
        .arg(db.host(), db.port(), db.name(), user)
        .toUtf8();
}

QByteArray hashOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

} // namespace

// The program on a card file on the server: chosen by the settings, backed up into a data file.
class TestServerStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsOnTheServerAndBacksUpIntoADataFile()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        QTemporaryDir dir;
        writeFile(dir.filePath("Kenby.INI"), iniFor(server, server.user()));
        ScriptedPrompter prompter;
        ScriptedFileChooser files;
        FixedClock clock(Dates::fromMdy(6, 15, 2026), Times::fromHms(9, 0));
        QStringList onServer;
        {
            Session session(Session::Paths::in(QDir(dir.path())), prompter, files, clock);
            QVERIFY(session.start());
            QVERIFY(session.context().db.isPostgres());
            Session::frameOpening(session.context());
            {
                Main frame(session.context());
                QCOMPARE(
                    frame.windowTitle(),
                    QString("Kenby - %1:%2/%3").arg(server.host(), server.port(), server.name()));
            }
            fillSample(session.context().db);
            onServer = dump(session.context().db);
            session.finish();
        }
        QCOMPARE(prompter.titles(), QStringList{"Automatic 30 Day Backup"});
        QVERIFY2(prompter.lastText().contains("has been copied"), qPrintable(prompter.lastText()));
        // The card file stayed on the server: no data file was made beside the settings.
        QVERIFY(!QFile::exists(dir.filePath("Kenby.tps")));
        auto backup = Database::open(dir.filePath("Kenby_BKUP.tps"), Database::Access::ReadOnly);
        QVERIFY2(backup.db, qPrintable(backup.error));
        QCOMPARE(dump(*backup.db), onServer);
    }

    // A server out of reach while the program runs (it takes no connections to the card file)
    // is said once, as at the start, once the action that found out has ended; the actions after
    // it fail without a word more, and the program still ends, its backup refused with a message.
    void serverOutOfReachIsSaidOnce()
    {
        PgTestDatabase server, admin; // admin: a database to speak from while server takes none
        KENBY_REQUIRE_PG(server);
        KENBY_REQUIRE_PG(admin);
        QTemporaryDir dir;
        writeFile(dir.filePath("Kenby.INI"), iniFor(server, server.user()));
        ScriptedPrompter prompter;
        ScriptedFileChooser files;
        FixedClock clock(Dates::fromMdy(6, 15, 2026), Times::fromHms(9, 0));
        {
            Session session(Session::Paths::in(QDir(dir.path())), prompter, files, clock);
            QVERIFY(session.start());
            Session::frameOpening(session.context());
            Database& db = session.context().db;
            Query pid(db, "SELECT pg_backend_pid()");
            QVERIFY(pid.next());
            QCOMPARE(admin.exec(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS false; "
                                               "SELECT pg_terminate_backend(%2)")
                                    .arg(server.name(), pid.text(0))),
                     QString());
            QTest::qWait(100);
            for (int i = 0; i < 3; ++i) {
                Query q(db, "SELECT count(*) FROM people");
                QVERIFY(!q.next());
                QCOMPARE(prompter.titles(), QStringList());
            }
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QCOMPARE(prompter.titles(), QStringList{"File Access Error"});
            QVERIFY2(prompter.lastText().contains(server.name()) &&
                         prompter.lastText().contains("not currently accepting connections"),
                     qPrintable(prompter.lastText()));
            session.finish();
        }
        QCoreApplication::processEvents();
        QCOMPARE(prompter.titles(), (QStringList{"File Access Error", "Automatic 30 Day Backup"}));
        QVERIFY2(prompter.lastText().contains("could not be copied"),
                 qPrintable(prompter.lastText()));
        QVERIFY(!QFile::exists(dir.filePath("Kenby_BKUP.tps")));
        admin.exec(
            QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS true").arg(server.name()));
    }

    // A login the server refuses: its reason in the fatal message, nothing written anywhere.
    void refusedLoginWritesNothing()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        QTemporaryDir dir;
        writeFile(dir.filePath("Kenby.INI"), iniFor(server, "nobody_here"));
        const QByteArray before = hashOf(dir.filePath("Kenby.INI"));
        ScriptedPrompter prompter;
        ScriptedFileChooser files;
        FixedClock clock(Dates::fromMdy(6, 15, 2026), Times::fromHms(9, 0));
        {
            Session session(Session::Paths::in(QDir(dir.path())), prompter, files, clock);
            QVERIFY(!session.start());
            session.finish();
        }
        QCOMPARE(prompter.titles(), QStringList{"File Access Error"});
        QVERIFY2(prompter.lastText().contains("nobody_here"), qPrintable(prompter.lastText()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Kenby.INI"});
        QCOMPARE(hashOf(dir.filePath("Kenby.INI")), before);
        QCOMPARE(server.scalar("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"),
                 QString("0"));
    }

    // A station that logs in as another user keeps records with the rights to them, and is told
    // when only the owner can make the card file or bring it up to date; nothing is written.
    void stationOfAnotherLogin()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        const QString guest = server.name() + "_guest";
        QCOMPARE(server.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(guest)), QString());
        StoreLocation asGuest = pgStore(server);
        asGuest.user = guest;
        QString why = Database::open(asGuest).error;
        QVERIFY2(why.contains("only a login that may make tables"), qPrintable(why));
        QCOMPARE(server.scalar("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"),
                 QString("0"));

        QVERIFY(Database::open(pgStore(server)).db);
        // Before the owner grants it the tables, the station is told so, whether or not it may
        // make tables of its own there, and makes none.
        const QString tables = "SELECT string_agg(tablename || tableowner, ' ' ORDER BY "
                               "tablename) FROM pg_tables WHERE schemaname = 'public'";
        const QString made = server.scalar(tables);
        for (const char* rights : {"REVOKE CREATE", "GRANT CREATE"}) {
            QCOMPARE(server.exec(QStringLiteral("%1 ON SCHEMA public %2 %3")
                                     .arg(rights, rights[0] == 'G' ? "TO" : "FROM", guest)),
                     QString());
            why = Database::open(asGuest).error;
            QVERIFY2(why.contains(QStringLiteral("the login %1 may not read its records until "
                                                 "its owner, %2, grants")
                                      .arg(guest, server.user())),
                     qPrintable(why));
            QCOMPARE(server.scalar(tables), made);
        }
        QCOMPARE(server.exec(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM %1").arg(guest)),
                 QString());
        QCOMPARE(
            server.exec(QStringLiteral("GRANT USAGE ON SCHEMA public TO %1; GRANT SELECT, INSERT, "
                                       "UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1; GRANT "
                                       "USAGE ON ALL SEQUENCES IN SCHEMA public TO %1")
                            .arg(guest)),
            QString());
        {
            auto station = Database::open(asGuest);
            QVERIFY2(station.db, qPrintable(station.error));
            People p{.LastName = "Guest", .CustomerNumber = 1};
            QVERIFY(station.db->insert(p));
        }
        // The card file of an older layout, as the owner left it: the station is told who must
        // open it, and nothing of it changes.
        QCOMPARE(server.exec("UPDATE _kenby_meta SET version = version - 1"), QString());
        const QString layout =
            "SELECT (SELECT version FROM _kenby_meta) || ' ' || (SELECT md5(string_agg(proname || "
            "prosrc, '' ORDER BY proname)) FROM pg_proc WHERE pronamespace = "
            "current_schema()::regnamespace) || ' ' || (SELECT count(*) FROM pg_class WHERE "
            "relnamespace = current_schema()::regnamespace)";
        const QString before = server.scalar(layout);
        why = Database::open(asGuest).error;
        QVERIFY2(why.contains("only a login that may change its tables (its owner, " +
                              server.user() + ")") &&
                     why.contains("the owner opens it once with this version of Kenby"),
                 qPrintable(why));
        QCOMPARE(server.scalar(layout), before);
        QCOMPARE(server.scalar("SELECT count(*) FROM People"), QString("1"));
        QVERIFY(Database::open(pgStore(server)).db);
        QVERIFY(Database::open(asGuest).db);
        server.exec(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(guest));
    }
};

QTEST_MAIN(TestServerStore)
#include "tst_serverstore.moc"
