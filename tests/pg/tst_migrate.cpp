/*
 * Runs kenby-cli migrate through runCli in a temporary directory and judges it by its exit code,
 * its messages, the files it leaves and what the target then holds. The codes checked are 0 for a
 * finished copy, 1 for one refused or failed, and 2 for a call that makes no sense. A test that
 * copies to or from a server makes its own PgTestDatabase and passes KENBY_REQUIRE_PG before using
 * it. Records are prepared in helpers or inner blocks, so that the test's own connection is gone
 * before the command runs. Copies are then compared with their source through dump, or through
 * browse where the order of the rows matters.
 */
#include "CliTesting.h"
#include "PgTesting.h"
#include "StoreTesting.h"
#include "TestSupport.h"
#include "data/BrowseQuery.h"
#include "data/Database.h"
#include "data/Records.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kenby;
using namespace kenby::test;

namespace {

// A file that can't be opened gives the same empty bytes as an empty file. A comparison of
// contents alone therefore can't tell a deleted file from an empty one, which is why the tests
// compare the directory's listing too.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns nothing because QVERIFY leaves the function it stands in with a plain return. A failure
// in here is recorded against the running test but doesn't stop the caller.
void makeCardFile(const QString& path)
{
    auto opened = Database::open(path);
    QVERIFY(opened.db);
    fillSample(*opened.db);
    // Closed before returning, as callers go on to read the file's bytes or hand it to another
    // process.
    opened.db->close();
}

// Names whose order turns on case, accents, characters beyond the basic plane and emptiness.
const QStringList kNames{QStringLiteral("Emile"),
                         QString::fromUtf8("\u00c9mile"),
                         QString::fromUtf8("\u00e9mile"),
                         QString::fromUtf8("e\u0301mile"),
                         QStringLiteral("EMILE"),
                         QString::fromUtf8("Zo\u00eb"),
                         QStringLiteral("zoe"),
                         QString::fromUtf8("Stra\u00dfe"),
                         QStringLiteral("STRASSE"),
                         QString::fromUtf8("\U0001F600 Smile"),
                         QString::fromUtf8("\u041c\u043e\u0441\u043a\u0432\u0430"),
                         QStringLiteral("O'Brien"),
                         QString(),
                         QStringLiteral(" lead")};

// Every row of a list in one of the People keys' order, as the list reads them, with a search
// in the last names when one is given.
QStringList browse(Database& db, const KeyDef& key, const QString& search = {})
{
    // The id leads every line of the result, so two people with equal names still differ and a
    // swap between them shows up as a different list.
    BrowseQuery q(db);
    q.setView(BrowseView(&People::table(), &key));
    q.reload();
    if (!search.isEmpty())
        q.setSearch(QStringLiteral("LastName"), search);
    QStringList out;
    // Asks for one row more than the query counted, so that a row beyond the count would turn up
    // in the result instead of being cut off.
    for (const Row& r : q.rows(0, int(q.count()) + 1)) {
        const People p = fromRow<People>(r);
        out << QStringLiteral("%1 %2|%3|%4")
                   .arg(r.pos.id)
                   .arg(p.LastName.str(), p.FirstName.str(), p.CompanyName.str());
    }
    return out;
}

} // namespace

// kenby-cli migrate: a card file to a server and back.
class TestMigrate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wrongCalls_data()
    {
        QTest::addColumn<QStringList>("args");
        // Only a piece of the expected error text, enough to tell which rule turned the call down.
        QTest::addColumn<QString>("message");
        QTest::newRow("no direction") << QStringList{"migrate", "--host", "h"} << "one of --to";
        QTest::newRow("both directions")
            << QStringList{"migrate", "--to", "postgresql", "--from", "postgresql", "x.tps"}
            << "one of --to";
        QTest::newRow("unknown store") << QStringList{"migrate", "--to", "mysql"} << "mysql";
        QTest::newRow("service and host")
            << QStringList{"migrate", "--to", "postgresql", "--service", "team", "--host", "h"}
            << "takes no --host";
        // The file can be left out with --to, where the other tests rely on Kenby.tps in the
        // working directory, but a copy from a server has to be told what to write.
        QTest::newRow("from without a file")
            << QStringList{"migrate", "--from", "postgresql", "--service", "team"}
            << "needs the FILE";
        QTest::newRow("no server named")
            << QStringList{"migrate", "--to", "postgresql"} << "name the server";
    }
    void wrongCalls()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // Starts out empty, so any file listed after the run was made by the command.
        QTemporaryDir dir;
        const CliResult r = runCli(dir.path(), args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Nothing is created where the command runs.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }

    // What is already there is never replaced, not even an empty card file, and no server is
    // asked before that is known.
    void existingTargetFileIsLeftAlone_data()
    {
        // The kinds run from a full card file down to no bytes at all: the refusal must rest on
        // the file being there, not on what it holds.
        QTest::addColumn<QString>("kind");
        QTest::newRow("a card file with records") << "records";
        QTest::newRow("an empty card file") << "empty card file";
        QTest::newRow("an empty file") << "empty";
        QTest::newRow("not a card file") << "text";
    }
    void existingTargetFileIsLeftAlone()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString file = dir.filePath("old.tps");
        if (kind == "records") {
            makeCardFile(file);
        } else if (kind == "empty card file") {
            // Opening a path that doesn't exist creates the card file. The result is a temporary,
            // so the database is closed again at the end of this statement.
            QVERIFY(Database::open(file).db);
        } else {
            // For the kind "empty", opening for writing is all that happens, and it leaves a file
            // of zero bytes.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == "text")
                f.write("Name,Phone\nAnn,555\n");
        }
        // Read after the block above has ended, since it is the end of the QFile that flushes and
        // closes what was written.
        const QByteArray before = contents(file);
        const QStringList entries = QDir(dir.path()).entryList(QDir::Files);
        // The socket doesn't exist, so a command that tried the server first would fail with a
        // connection error and not with "already exists". That is how the order of the two checks
        // is tested.
        const CliResult r = runCli(dir.path(), {"migrate", "--from", "postgresql", "--host",
                                                "/nonexistent/socket", "old.tps"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("already exists"), qPrintable(r.err));
        QCOMPARE(contents(file), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), entries);
    }

    // To the server and back: the same records, ids and versions; a second copy into the now
    // full card file is refused and changes nothing.
    void roundTripThroughTheServer()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        QTemporaryDir dir;
        makeCardFile(dir.filePath("Kenby.tps"));
        QStringList original;
        {
            // Read before the first copy and in a block of its own, so the comparison at the end
            // is with the file as it was and nothing holds it open meanwhile.
            auto opened = Database::open(dir.filePath("Kenby.tps"), Database::Access::ReadOnly);
            original = dump(*opened.db);
        }
        // Shared by both directions. No file is named for --to: the command picks up Kenby.tps
        // from its working directory.
        const QStringList where{"--host", server.host(), "--port", server.port(),
                                "--name", server.name(), "--user", server.user()};
        const CliResult to =
            runCli(dir.path(), QStringList{"migrate", "--to", "postgresql"} + where);
        QVERIFY2(to.code == 0, qPrintable(to.err));
        QVERIFY2(to.out.contains("3 People"), qPrintable(to.out));
        QCOMPARE(server.scalar("SELECT count(*) FROM People"), QString("3"));
        // The copy's sort keys are the server's own.
        QCOMPARE(server.scalar("SELECT count(*) FROM People WHERE _key_LastName <> "
                               "kenby_key(LastName) OR _key_CompanyName <> kenby_key(CompanyName)"),
                 QString("0"));
        // Its keys, built as the copy committed, are those of a card file made empty.
        {
            // A second, empty database, in which opening the store creates the tables and keys in
            // the ordinary way. It is the pattern the copied database has to match.
            PgTestDatabase made;
            QVERIFY(made.isValid());
            QVERIFY(Database::open(pgStore(made)).db);
            // Sorted by index name inside the aggregate, because PostgreSQL promises no order
            // otherwise and two equal sets of keys could give different text.
            const QString keys = "SELECT string_agg(indexdef, ';' ORDER BY indexname) FROM "
                                 "pg_indexes WHERE schemaname = 'public'";
            QCOMPARE(server.scalar(keys), made.scalar(keys));
            // Guards the comparison above, which two databases without any keys would pass as
            // well.
            QVERIFY(server.scalar(keys).count("CREATE INDEX") > 20);
            // PostgreSQL can keep an index in its catalog and yet mark it invalid, and the
            // definitions compared above don't show that. The name is in lower case because
            // unquoted names such as People are folded.
            QCOMPARE(server.scalar("SELECT bool_and(indisvalid) FROM pg_index WHERE indrelid = "
                                   "'people'::regclass"),
                     QString("t"));
        }
        // Marked visible to all by the copy's vacuum, so that a list's counts read the keys
        // alone, whatever the server's synchronous_commit (the test cluster's is off).
        QCOMPARE(server.scalar("SELECT bool_and(relallvisible = relpages) FROM pg_class "
                               "WHERE relname IN ('people', 'category', 'phones')"),
                 QString("t"));

        const CliResult again =
            runCli(dir.path(), QStringList{"migrate", "--to", "postgresql"} + where);
        QCOMPARE(again.code, 1);
        QVERIFY2(again.err.contains("already holds"), qPrintable(again.err));
        QCOMPARE(server.scalar("SELECT count(*) FROM People"), QString("3"));

        // A file of the user's that looks like a name the copy could take stays as it is.
        QFile mine(dir.filePath("back.tps.tmp"));
        // Made before the copy back, with a name that starts like the target's, so a run that
        // cleaned up by name alone would destroy it.
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
        mine.close();
        const CliResult back = runCli(dir.path(), QStringList{"migrate", "--from", "postgresql"} +
                                                      where + QStringList{"back.tps"});
        QVERIFY2(back.code == 0, qPrintable(back.err));
        QCOMPARE(contents(dir.filePath("back.tps.tmp")), QByteArray("mine"));
        // The pattern also catches side files and half-written copies beginning with the target's
        // name, so the finished copy must have left none of them behind.
        QCOMPARE(QDir(dir.path()).entryList({"back.tps*"}, QDir::Files),
                 (QStringList{"back.tps", "back.tps.tmp"}));
        auto copy = Database::open(dir.filePath("back.tps"), Database::Access::ReadOnly);
        QVERIFY2(copy.db, qPrintable(copy.error));
        QCOMPARE(dump(*copy.db), original);
    }

    // A team's database is owned by an ordinary login, not a superuser: the copy says nothing
    // but its counts, and leaves the tables analysed.
    void ownerOfTheDatabaseCopiesQuietly()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        // Roles belong to the whole PostgreSQL cluster, not to one database. Building the name
        // from the database's own keeps it apart from the roles of other test databases.
        const QString owner = server.name() + "_owner";
        // exec gives back the error text, so an empty string means that both statements went
        // through.
        QCOMPARE(
            server.exec(QStringLiteral("CREATE ROLE %1 LOGIN; ALTER DATABASE \"%2\" OWNER TO %1")
                            .arg(owner, server.name())),
            QString());
        QTemporaryDir dir;
        makeCardFile(dir.filePath("Kenby.tps"));
        const CliResult to =
            runCli(dir.path(), {"migrate", "--to", "postgresql", "--host", server.host(), "--port",
                                server.port(), "--name", server.name(), "--user", owner});
        QVERIFY2(to.code == 0, qPrintable(to.err));
        // PostgreSQL warns when a login vacuums tables it has no right to. A success that passed
        // such warnings on would still fail here.
        QCOMPARE(to.err, QString());
        // reltuples is the planner's stored estimate. Inserting rows doesn't change it, so a value
        // of 3 shows that the statistics were brought up to date after the records went in.
        QCOMPARE(server.scalar("SELECT reltuples FROM pg_class WHERE relname = 'people'"),
                 QString("3"));
        // The order matters: a role can't be dropped while it owns anything. The database goes
        // back to the test's user first, then the role's tables and other objects are dropped, and
        // the role itself goes last.
        server.exec(
            QStringLiteral("ALTER DATABASE \"%2\" OWNER TO %3; DROP OWNED BY %1; DROP ROLE %1")
                .arg(owner, server.name(), server.user()));
    }

    // A copy back left half-written by a killed run is removed by the next run to the same file;
    // what is not such a copy stays as it is: a file of the user's under a name the copy could
    // have given, another program's database, and a copy another run is still writing.
    void staleCopiesOfOursAreRemoved()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        {
            // Opening the store on the empty database creates its tables. The block closes the
            // connection before the command reads from the server.
            auto opened = Database::open(pgStore(server));
            QVERIFY2(opened.db, qPrintable(opened.error));
            fillSample(*opened.db);
        }
        QTemporaryDir dir;
        // Returns the full path so that a new card file can be read back in the same expression,
        // as is done for the Zz99Zz copy below.
        const auto cardFile = [&](const QString& name) {
            makeCardFile(dir.filePath(name));
            return dir.filePath(name);
        };
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        // The leftover that has to go: a real card file under a temporary name, with the -wal and
        // -shm files SQLite keeps beside a database.
        cardFile("back.tps.tmp-Ab12Cd");
        write("back.tps.tmp-Ab12Cd-wal", "log of the killed run");
        write("back.tps.tmp-Ab12Cd-shm", "index of the killed run");
        // The ending has six characters like that of the real leftover, so its name fits the
        // pattern and only its contents tell it apart.
        write("back.tps.tmp-mine12", "mine");
        {
            QByteArray other = contents(cardFile("back.tps.tmp-Zz99Zz"));
            // Bytes 68 to 71 of an SQLite file's header are its application id. With them zeroed
            // the file is still a database with the same tables, but it no longer carries the mark
            // of a card file and must be kept.
            other.replace(68, 4, QByteArray(4, '\0'));
            write("back.tps.tmp-Zz99Zz", other);
        }
        cardFile("back.tps.tmp-Held01");
        QProcess holder; // another program with the copy open
        holder.setWorkingDirectory(dir.path());
        holder.start("sqlite3", {"back.tps.tmp-Held01"});
        QVERIFY(holder.waitForStarted());
        // The sqlite3 shell doesn't read the file until a statement needs it. Waiting for the
        // answer makes sure the copy is really in use before migrate starts; without that the test
        // would be a race.
        holder.write("SELECT count(*) FROM People;\n");
        QVERIFY(holder.waitForReadyRead(10000));
        const QStringList kept{"back.tps.tmp-Held01", "back.tps.tmp-Zz99Zz", "back.tps.tmp-mine12"};
        QHash<QString, QByteArray> before;
        for (const QString& name : kept)
            before[name] = contents(dir.filePath(name));

        const CliResult back =
            runCli(dir.path(),
                   {"migrate", "--from", "postgresql", "--host", server.host(), "--port",
                    server.port(), "--name", server.name(), "--user", server.user(), "back.tps"});
        QVERIFY2(back.code == 0, qPrintable(back.err));
        // End of input makes the shell quit. It is waited for so that the files are listed and
        // compared once no other process has them open.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QStringList present = QDir(dir.path()).entryList({"back.tps*"}, QDir::Files);
        // The holder's own side files may or may not be there after it quits, depending on how
        // SQLite tidied up, so they are left out of the comparison.
        present.removeAll("back.tps.tmp-Held01-wal");
        present.removeAll("back.tps.tmp-Held01-shm");
        // Four names in all: the new copy and the three kept files. The Ab12Cd leftover and its
        // two side files are missing from the list, so any of them still present fails the test.
        QStringList expected = QStringList{"back.tps"} + kept;
        present.sort();
        expected.sort();
        QCOMPARE(present, expected);
        for (const QString& name : kept)
            QCOMPARE(contents(dir.filePath(name)), before[name]);
    }

    // Moved to the server and back, every list shows the same people in the same order, and a
    // search finds the same ones.
    void browsesAgreeOnEveryStore()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        QTemporaryDir dir;
        {
            auto opened = Database::open(dir.filePath("Kenby.tps"));
            QVERIFY(opened.db);
            // Gives 42 people from 14 names, each name being the last name of three of them. The
            // different steps mix the fields: for i = 1 the last name is kNames[1], the first name
            // kNames[5] and the company kNames[7]. People 14 apart, such as i = 1, 15 and 29,
            // agree in all these names, so their order depends on how ties are broken. The step of
            // 7 reaches just kNames[0] and kNames[7], which makes long runs of equal companies.
            for (int i = 0; i < kNames.size() * 3; ++i) {
                People p{.LastName = kNames[i % kNames.size()],
                         .FirstName = kNames[(i * 5) % kNames.size()],
                         .CustomerNumber = i + 1,
                         .CompanyName = kNames[(i * 7) % kNames.size()]};
                p.Title = kNames[(i * 3) % kNames.size()];
                p.Category = kNames[(i * 11) % kNames.size()];
                QVERIFY(opened.db->insert(p));
            }
        }
        const QStringList where{"--host", server.host(), "--port", server.port(),
                                "--name", server.name(), "--user", server.user()};
        const CliResult to =
            runCli(dir.path(), QStringList{"migrate", "--to", "postgresql"} + where);
        QVERIFY2(to.code == 0, qPrintable(to.err));
        const CliResult back = runCli(dir.path(), QStringList{"migrate", "--from", "postgresql"} +
                                                      where + QStringList{"back.tps"});
        QVERIFY2(back.code == 0, qPrintable(back.err));

        auto file = Database::open(dir.filePath("Kenby.tps"), Database::Access::ReadOnly);
        auto onServer = Database::open(pgStore(server));
        auto copy = Database::open(dir.filePath("back.tps"), Database::Access::ReadOnly);
        QVERIFY(file.db && onServer.db && copy.db);
        for (const KeyDef* key : People::table().keys) {
            // The empty string means no search. The other is in capitals with an accent, so the
            // stores have to agree on how case and accents count in a search as well as in the
            // order.
            for (const QString& search : {QString(), QString::fromUtf8("\u00c9MI")}) {
                const QStringList expected = browse(*file.db, *key, search);
                // Keeps the comparisons below from passing on empty lists. Each last name occurs
                // three times, so a search that matches even one spelling finds at least three
                // people.
                QVERIFY(expected.size() >= 3);
                QCOMPARE(browse(*onServer.db, *key, search), expected);
                QCOMPARE(browse(*copy.db, *key, search), expected);
            }
        }
    }

    // An id the source gave and then lost with its row (the last person added and deleted) is
    // not given again on the copy, either way: an older read of that person elsewhere must never
    // match somebody new.
    void idsOnceGivenAreNotGivenAgain()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        QTemporaryDir dir;
        // Gives the id the deleted person had, or 0 if either step failed. Callers check that the
        // result is above an earlier id or above 0, so a failure here can't pass unnoticed.
        const auto addAndDelete = [](Database& db) {
            People p{.LastName = "Brief", .CustomerNumber = 90};
            if (!db.insert(p) || !db.remove(p))
                return qint64(0);
            return p.pos.id;
        };
        qint64 gone = 0;
        {
            auto opened = Database::open(dir.filePath("Kenby.tps"));
            QVERIFY(opened.db);
            fillSample(*opened.db);
            gone = addAndDelete(*opened.db);
            QVERIFY(gone > 0);
        }
        const QStringList where{"--host", server.host(), "--port", server.port(),
                                "--name", server.name(), "--user", server.user()};
        const CliResult to =
            runCli(dir.path(), QStringList{"migrate", "--to", "postgresql"} + where);
        QVERIFY2(to.code == 0, qPrintable(to.err));
        {
            auto onServer = Database::open(pgStore(server));
            QVERIFY2(onServer.db, qPrintable(onServer.error));
            People p{.LastName = "New", .CustomerNumber = 91};
            QVERIFY(onServer.db->insert(p));
            // A copy that merely went on from the highest id still stored would give the deleted
            // person's id out again, and the strict comparison catches that.
            QVERIFY2(p.pos.id > gone, qPrintable(QString::number(p.pos.id)));
            // Raises the mark once more on the server, so that the way back is tested with an id
            // that the original file never gave.
            gone = addAndDelete(*onServer.db);
            QVERIFY(gone > p.pos.id);
        }
        const CliResult back = runCli(dir.path(), QStringList{"migrate", "--from", "postgresql"} +
                                                      where + QStringList{"back.tps"});
        QVERIFY2(back.code == 0, qPrintable(back.err));
        // Opened for writing this time, because only a new insert shows which id the copy gives
        // next.
        auto copy = Database::open(dir.filePath("back.tps"));
        QVERIFY2(copy.db, qPrintable(copy.error));
        People p{.LastName = "Newer", .CustomerNumber = 92};
        QVERIFY(copy.db->insert(p));
        QVERIFY2(p.pos.id > gone, qPrintable(QString::number(p.pos.id)));
    }

    // A data file of an older version of Kenby moves whole, brought up to date on the way.
    void olderFileMovesWhole_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("first layout") << "Kenby-v1.tps";
        QTest::newRow("fourth layout") << "Kenby-v4.tps";
    }
    void olderFileMovesWhole()
    {
        QFETCH(QString, fixture);
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        QTemporaryDir dir;
        // The test:: is needed here: QFETCH has declared a local variable named fixture, which
        // hides the function of that name.
        QVERIFY(QFile::copy(test::fixture(fixture), dir.filePath("Kenby.tps")));
        // QFile::copy carries the source's permissions over, so a fixture that is read-only in the
        // source tree would otherwise give a read-only card file.
        QFile::setPermissions(dir.filePath("Kenby.tps"), QFile::ReadOwner | QFile::WriteOwner);
        const CliResult to =
            runCli(dir.path(), {"migrate", "--to", "postgresql", "--host", server.host(), "--port",
                                server.port(), "--name", server.name(), "--user", server.user()});
        QVERIFY2(to.code == 0, qPrintable(to.err));
        auto file = Database::open(dir.filePath("Kenby.tps"), Database::Access::ReadOnly);
        auto onServer = Database::open(pgStore(server));
        QVERIFY(file.db && onServer.db);
        const QStringList records = dump(*file.db);
        // Makes sure the old file yielded records at all before the two dumps are compared.
        QVERIFY(records.size() > 1);
        QCOMPARE(dump(*onServer.db), records);
    }

    // A record the server refuses after other tables went in: the copy fails with the reason and
    // the database is as it was, without even the tables and functions a card file is made of.
    void failedCopyLeavesTheServerAsItWas()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        QTemporaryDir dir;
        const QString file = dir.filePath("Kenby.tps");
        makeCardFile(file);
        // The value goes into the SQL as it stands, so text has to bring its own quotes, as in
        // 'not a number', while 0 is passed bare. SQLite stores text even in a column meant for
        // numbers; PostgreSQL refuses it, and that makes the copy fail partway.
        const auto setLogNumbers = [&](const char* value) {
            auto opened = Database::open(file);
            QVERIFY(opened.db);
            QVERIFY(Query(*opened.db, QStringLiteral("UPDATE Log SET CustomerNum = %1")
                                          .arg(QString::fromLatin1(value)))
                        .exec());
        };
        setLogNumbers("'not a number'");
        // pg_class lists indexes and sequences as well as tables, so a count of 0 rules out
        // leftovers of those kinds too.
        const QString objects = "SELECT count(*) FROM pg_class WHERE relnamespace = "
                                "current_schema()::regnamespace";
        const QString functions = "SELECT count(*) FROM pg_proc WHERE pronamespace = "
                                  "current_schema()::regnamespace";
        QCOMPARE(server.scalar(objects), QString("0"));
        // Functions are compared with their number at the start and not with zero, so the check
        // holds even if the schema has some of its own.
        const QString functionsBefore = server.scalar(functions);
        const QStringList where{"--host", server.host(), "--port", server.port(),
                                "--name", server.name(), "--user", server.user()};
        const CliResult failed =
            runCli(dir.path(), QStringList{"migrate", "--to", "postgresql"} + where);
        QCOMPARE(failed.code, 1);
        QVERIFY2(failed.err.contains("of Log could not be stored") &&
                     failed.err.contains("Nothing was stored there"),
                 qPrintable(failed.err));
        QCOMPARE(server.scalar(objects), QString("0"));
        QCOMPARE(server.scalar(functions), functionsBefore);

        // Mended, the file goes to the same database.
        setLogNumbers("0");
        // Goes to the same database without any cleaning in between, which would be refused or
        // fail if the first attempt had left records behind.
        const CliResult mended =
            runCli(dir.path(), QStringList{"migrate", "--to", "postgresql"} + where);
        QVERIFY2(mended.code == 0, qPrintable(mended.err));
        // Equal counts mean that no log entry arrived with another number.
        QCOMPARE(server.scalar("SELECT count(*) FROM Log WHERE CustomerNum = 0"),
                 server.scalar("SELECT count(*) FROM Log"));
    }

    // A server that takes records without storing them: the counts at the end differ, and the
    // empty card file that was there stays empty.
    void copyShortOfRecordsStoresNothing()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        // Creates the tables without records, as the trigger below needs Log to exist. The copy
        // accepts a target like this one, whereas a card file that already holds records is
        // refused.
        QVERIFY(Database::open(pgStore(server)).db);
        // In PostgreSQL a BEFORE INSERT row trigger that returns NULL skips the row without an
        // error. Each insert into Log seems to succeed, and only a count afterwards shows that
        // nothing was stored.
        QCOMPARE(server.exec("CREATE FUNCTION drop_log() RETURNS trigger LANGUAGE plpgsql AS $$ "
                             "BEGIN RETURN NULL; END $$; CREATE TRIGGER drop_log BEFORE INSERT ON "
                             "Log FOR EACH ROW EXECUTE FUNCTION drop_log()"),
                 QString());
        QTemporaryDir dir;
        makeCardFile(dir.filePath("Kenby.tps"));
        const CliResult r =
            runCli(dir.path(), {"migrate", "--to", "postgresql", "--host", server.host(), "--port",
                                server.port(), "--name", server.name(), "--user", server.user()});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("does not hold as many records") &&
                     r.err.contains("Nothing was stored there"),
                 qPrintable(r.err));
        // The trigger touches Log alone, so the zeros for the other tables show that the records
        // which did go in were taken back with the rest.
        for (const char* table : {"People", "Phones", "Category", "List", "Members", "Log"})
            QCOMPARE(server.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)),
                     QString("0"));
    }

    void unreachableServerWritesNothing()
    {
        // Needs no test cluster, so there is no KENBY_REQUIRE_PG and this runs where PostgreSQL
        // isn't installed.
        QTemporaryDir dir;
        makeCardFile(dir.filePath("Kenby.tps"));
        const QByteArray before = contents(dir.filePath("Kenby.tps"));
        const CliResult to = runCli(dir.path(), {"migrate", "--to", "postgresql", "--host",
                                                 "/nonexistent/socket", "--name", "cards"});
        QCOMPARE(to.code, 1);
        QVERIFY2(to.err.contains("File Access Error") && to.err.contains("/nonexistent/socket"),
                 qPrintable(to.err));
        const CliResult from = runCli(dir.path(), {"migrate", "--from", "postgresql", "--host",
                                                   "/nonexistent/socket", "new.tps"});
        QCOMPARE(from.code, 1);
        // A failed copy back must not leave its target behind, since the next attempt would then
        // be refused because the file already exists.
        QVERIFY(!QFile::exists(dir.filePath("new.tps")));
        QCOMPARE(contents(dir.filePath("Kenby.tps")), before);
        // Covers temporary and side files of both runs, which the check on new.tps alone would
        // miss.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Kenby.tps"});
    }
};

// Sets up a QCoreApplication without a GUI, so these tests run without a display. Child processes
// and files need no more than that.
QTEST_GUILESS_MAIN(TestMigrate)
#include "tst_migrate.moc"
