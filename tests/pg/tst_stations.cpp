#include "CliTesting.h"
#include "PgTesting.h"
#include "TestSupport.h"
#include "data/Database.h"
#include "data/Numbering.h"
#include "data/PeopleBatch.h"
#include "data/Records.h"
#include "data/Relations.h"
#include "data/StoreWatcher.h"
#include "platform/StandardMessages.h"
#include "widgets/BrowseModel.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <thread>

using namespace kenby;
using namespace kenby::test;

namespace {

// One program's connection to the shared card file, with its own prompter.
struct Station {
    std::unique_ptr<Database> db;
    ScriptedPrompter prompter;
};

std::unique_ptr<Database> station(const PgTestDatabase& server)
{
    auto opened = Database::open(pgStore(server));
    if (!opened.db)
        qWarning("%s", qPrintable(opened.error));
    return std::move(opened.db);
}

People person(const char* last, qint32 number)
{
    return People{.LastName = QString::fromUtf8(last), .CustomerNumber = number};
}

// A card file in a schema of its own, beside the one of the test database's default schema.
std::unique_ptr<Database> stationInSchema(const PgTestDatabase& server, const QString& schema)
{
    server.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + schema);
    StoreLocation store = pgStore(server);
    store.schema = schema;
    auto opened = Database::open(store);
    if (!opened.db)
        qWarning("%s", qPrintable(opened.error));
    return std::move(opened.db);
}

qint64 listed(Database& db)
{
    BrowseModel model(db);
    BrowseView view(&People::table(), Schema::key(QStringLiteral("PEO:KeyLastName")));
    view.fields = QStringList{QStringLiteral("LastName")};
    model.setView(view);
    model.reload();
    return model.count();
}

} // namespace

// Two programs on one card file on the server, side by side.
class TestStations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What one station saves, the other's list shows when it next reads.
    void changesShowInTheOtherStationsList()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        Station a{station(server)}, b{station(server)};
        QVERIFY(a.db && b.db);
        QCOMPARE(listed(*b.db), 0);
        People p = person("Lee", 1);
        QVERIFY(a.db->insert(p));
        QCOMPARE(listed(*b.db), 1);
        p.LastName = "Leigh";
        QVERIFY(a.db->update(p));
        QCOMPARE(b.db->fetch<People>(p.pos.id)->LastName.str(), QString("Leigh"));
        QVERIFY(a.db->remove(p));
        QCOMPARE(listed(*b.db), 0);

        // The stamp a list keeps to know whether to read again moves at once, not a moment
        // later when the news has travelled.
        for (int i = 0; i < 50; ++i) {
            const quint64 before = b.db->changeStamp();
            People q = person("Now", 10 + i);
            QVERIFY(a.db->insert(q));
            QVERIFY(b.db->changeStamp() != before);
        }
    }

    // The stamp is the news already come in: the server is asked only when this program has
    // committed since it last answered, so that an open list reads in one round trip.
    void stampAsksTheServerOnlyAfterThisProgramCommitted()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        Station a{station(server)}, b{station(server)};
        QVERIFY(a.db && b.db);
        QCOMPARE(listed(*b.db), 0);
        const quint64 before = b.db->changeStamp();
        const quint64 asked = b.db->serverRoundTrips();
        QCOMPARE(b.db->changeStamp(), before);
        QCOMPARE(b.db->serverRoundTrips(), asked);

        // Another program's commit (a connection of no station of this one) as its news comes.
        QString schema;
        {
            Query q(*b.db, QStringLiteral("SELECT current_schema()"));
            QVERIFY(q.next());
            schema = q.text(0);
        }
        const quint64 read = b.db->serverRoundTrips();
        server.exec(QStringLiteral("NOTIFY kenby_card_file, '%1'").arg(schema));
        QTRY_COMPARE(b.db->changeStamp(), before + 1);
        QCOMPARE(b.db->serverRoundTrips(), read);

        // This program's: counted by the next call, which asks once, and then no more. The
        // station that wrote knows of its own write without asking.
        const quint64 own = a.db->changeStamp();
        People p = person("Here", 1);
        QVERIFY(a.db->insert(p));
        const quint64 ownAsked = a.db->serverRoundTrips();
        QVERIFY(a.db->changeStamp() != own);
        QCOMPARE(a.db->serverRoundTrips(), ownAsked);
        QVERIFY(b.db->changeStamp() > before + 1);
        QCOMPARE(b.db->serverRoundTrips(), read + 1);
        const quint64 after = b.db->changeStamp();
        QCOMPARE(b.db->serverRoundTrips(), read + 1);
        QCOMPARE(listed(*b.db), 1);
        QCOMPARE(b.db->changeStamp(), after);
    }

    // A change another station commits reaches this station's stamp and its watcher; what is
    // rolled back, only read, or written to another card file on the server is not heard.
    void onlyCommittedChangesToThisCardFileAreHeard_data()
    {
        QTest::addColumn<QString>("unheard");
        QTest::newRow("rolled back") << "rollback";
        QTest::newRow("only read") << "read";
        QTest::newRow("another database") << "database";
        QTest::newRow("another schema") << "schema";
    }
    void onlyCommittedChangesToThisCardFileAreHeard()
    {
        QFETCH(QString, unheard);
        PgTestDatabase server, elsewhere;
        KENBY_REQUIRE_PG(server);
        KENBY_REQUIRE_PG(elsewhere);
        Station a{station(server)}, b{station(server)};
        QVERIFY(a.db && b.db);
        QSignalSpy heardByB(b.db->watcher(), &StoreWatcher::changedElsewhere);
        QSignalSpy heardByA(a.db->watcher(), &StoreWatcher::changedElsewhere);
        const quint64 before = b.db->changeStamp();

        if (unheard == "rollback") {
            Transaction t(*a.db);
            People p = person("Undone", 1);
            QVERIFY(a.db->insert(p));
            t.rollback();
        } else if (unheard == "read") {
            QCOMPARE(a.db->count(People::table()), 0);
            Transaction t(*a.db);
            QVERIFY(a.db->select<People>().isEmpty());
            QVERIFY(t.commit());
        } else {
            auto other =
                unheard == "database" ? station(elsewhere) : stationInSchema(server, "other");
            QVERIFY(other);
            People p = person("Elsewhere", 1);
            QVERIFY(other->insert(p));
        }

        // Then a change committed in a transaction: notifications come in commit order, so one
        // sent for the above would show as a second move.
        const quint64 ownBefore = a.db->changeStamp();
        Transaction t(*a.db);
        People p = person("Heard", 2);
        QVERIFY(a.db->insert(p));
        p.Title = "Twice in one transaction";
        QVERIFY(a.db->update(p));
        QVERIFY(t.commit());
        // A station's own writes move its own stamp at once, as on the embedded file.
        QVERIFY(a.db->changeStamp() != ownBefore);
        QTRY_VERIFY(b.db->changeStamp() != before);
        QCOMPARE(b.db->changeStamp(), before + 1);
        QTRY_COMPARE(heardByB.count(), 1);
        // A write on its own is heard as well.
        QVERIFY(a.db->remove(*a.db->fetch<People>(p.pos.id)));
        QTRY_COMPARE(b.db->changeStamp(), before + 2);
        QTRY_COMPARE(heardByB.count(), 2);
        // Its own changes are no news to a station's lists.
        QCOMPARE(heardByA.count(), 0);
    }

    // A save or delete over a record that another station changed or deleted since it was read:
    // the message, and the other station's work stays as it was saved.
    void staleWritesAreRefusedAndLoseNothing()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        Station a{station(server)}, b{station(server)};
        QVERIFY(a.db && b.db);
        People p = person("Lee", 1);
        QVERIFY(a.db->insert(p));
        const People readByB = *b.db->fetch<People>(p.pos.id);

        People changedByA = p;
        changedByA.Title = "Editor";
        QVERIFY(Relations::update(*a.db, changedByA, p).ok());

        People editedByB = readByB;
        editedByB.Title = "Intern";
        const auto update = Relations::update(*b.db, editedByB, readByB);
        QCOMPARE(update.status, Relations::UpdateStatus::ChangedElsewhere);
        QCOMPARE(Relations::reportUpdateFailure(update, b.prompter), int(ButtonCancel));
        QCOMPARE(b.prompter.asked().size(), 1);
        QCOMPARE(b.prompter.lastText(), StandardMessages::changedByAnotherStation().text);
        QCOMPARE(Relations::remove(*b.db, readByB, false, b.prompter),
                 Relations::DeleteStatus::Failed);
        QCOMPARE(b.prompter.lastText(), StandardMessages::changedByAnotherStation().text);
        QCOMPARE(a.db->fetch<People>(p.pos.id)->Title.str(), QString("Editor"));

        // Deleted elsewhere: refused as no longer there, and nothing comes back to life.
        const People again = *b.db->fetch<People>(p.pos.id);
        QVERIFY(a.db->remove(changedByA));
        People late = again;
        late.Title = "Late";
        const auto gone = Relations::update(*b.db, late, again);
        QCOMPARE(gone.status, Relations::UpdateStatus::ChangedElsewhere);
        QVERIFY(gone.error.notFound);
        b.prompter.clear();
        QCOMPARE(Relations::remove(*b.db, again, false, b.prompter),
                 Relations::DeleteStatus::Failed);
        QCOMPARE(b.prompter.lastText(), StandardMessages::changedByAnotherStation().text);
        QVERIFY(!b.db->fetch<People>(p.pos.id));
        QCOMPARE(b.db->count(People::table()), 0);
    }

    // Categories and lists kept side by side: a rename carried into the people and members
    // reaches the other station as a change, so its older reads are refused there with the
    // message and what was saved first stays; fresh reads save as usual.
    void categoriesAndListsSideBySide()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        Station a{station(server)}, b{station(server)};
        QVERIFY(a.db && b.db);
        Category friends{.Category = "Friends"};
        List club{.ListName = "Club"};
        People p = person("Lee", 1);
        p.Category = "Friends";
        QVERIFY(a.db->insert(friends) && a.db->insert(club) && a.db->insert(p));
        Members m{.ListName = "Club", .CustomerNum = 1, .LastName = "Lee"};
        QVERIFY(a.db->insert(m));
        const Category categoryReadByB = *b.db->fetch<Category>(friends.pos.id);
        const List listReadByB = *b.db->fetch<List>(club.pos.id);
        const People personReadByB = *b.db->fetch<People>(p.pos.id);
        const Members memberReadByB = *b.db->fetch<Members>(m.pos.id);

        Category pals = friends;
        pals.Category = "Pals";
        QVERIFY(Relations::update(*a.db, pals, friends).ok());
        QCOMPARE(b.db->fetch<People>(p.pos.id)->Category.str(), QString("Pals"));
        People titled = personReadByB;
        titled.Title = "Editor";
        QCOMPARE(Relations::update(*b.db, titled, personReadByB).status,
                 Relations::UpdateStatus::ChangedElsewhere);
        Category mates = categoryReadByB;
        mates.Category = "Mates";
        QCOMPARE(Relations::update(*b.db, mates, categoryReadByB).status,
                 Relations::UpdateStatus::ChangedElsewhere);
        QCOMPARE(Relations::remove(*b.db, categoryReadByB, false, b.prompter),
                 Relations::DeleteStatus::Failed);
        QCOMPARE(b.prompter.lastText(), StandardMessages::changedByAnotherStation().text);
        QCOMPARE(a.db->fetch<Category>(friends.pos.id)->Category.str(), QString("Pals"));
        const People now = *a.db->fetch<People>(p.pos.id);
        QCOMPARE(now.Category.str(), QString("Pals"));
        QCOMPARE(now.Title.str(), QString());

        // Read again, B's change is saved and A's rename stays.
        People fresh = *b.db->fetch<People>(p.pos.id);
        titled = fresh;
        titled.Title = "Editor";
        QVERIFY(Relations::update(*b.db, titled, fresh).ok());
        QCOMPARE(a.db->fetch<People>(p.pos.id)->Title.str(), QString("Editor"));
        QCOMPARE(a.db->fetch<People>(p.pos.id)->Category.str(), QString("Pals"));

        // A list deleted with its members: B's older reads bring neither back.
        const List listReadByA = *a.db->fetch<List>(club.pos.id);
        QCOMPARE(Relations::remove(*a.db, listReadByA, false, a.prompter),
                 Relations::DeleteStatus::Deleted);
        List renamed = listReadByB;
        renamed.ListName = "Chess club";
        const auto gone = Relations::update(*b.db, renamed, listReadByB);
        QCOMPARE(gone.status, Relations::UpdateStatus::ChangedElsewhere);
        QVERIFY(gone.error.notFound);
        b.prompter.clear();
        QCOMPARE(Relations::remove(*b.db, memberReadByB, false, b.prompter),
                 Relations::DeleteStatus::Failed);
        QCOMPARE(b.prompter.lastText(), StandardMessages::changedByAnotherStation().text);
        QCOMPARE(a.db->count(List::table()), 0);
        QCOMPARE(a.db->count(Members::table()), 0);
        QCOMPARE(a.db->count(People::table()), 1);
    }

    // Two programs, each with its own settings naming the server, import and make lists at the
    // same moment: every person arrives with a number of their own, and of two lists that would
    // share a name one is made and the other refused.
    void twoProgramsAtOnce()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        QTemporaryDir dir;
        constexpr int kEach = 300;
        const QStringList programs{"a", "b"};
        for (const QString& name : programs) {
            QVERIFY(QDir(dir.path()).mkdir(name));
            QFile ini(dir.filePath(name + "/Kenby.INI"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(QStringLiteral("[Database]\nDriver=PostgreSQL\nHost=%1\nPort=%2\nName=%3\n"
                                     "User=%4\n")
                          .arg(server.host(), server.port(), server.name(), server.user())
                          .toUtf8());
            QFile csv(dir.filePath(name + "/people.csv"));
            QVERIFY(csv.open(QIODevice::WriteOnly));
            for (int i = 0; i < kEach; ++i)
                csv.write(
                    QStringLiteral("\"%1%2\",\"%3\"\r\n").arg(name).arg(i).arg(name).toUtf8());
        }
        QVERIFY(Database::open(pgStore(server)).db); // made a card file before either starts
        const auto both = [&](const std::function<QStringList(const QString&)>& args) {
            QList<CliResult> results(programs.size());
            std::vector<std::thread> threads;
            for (int i = 0; i < programs.size(); ++i)
                threads.emplace_back(
                    [&, i] { results[i] = runCli(dir.filePath(programs[i]), args(programs[i])); });
            for (auto& t : threads)
                t.join();
            return results;
        };
        for (const CliResult& r : both([](const QString&) {
                 return QStringList{"import", "--assign",
                                    "Field_1=PEO:LastName,Field_2=PEO:FirstName", "people.csv"};
             }))
            QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(server.scalar("SELECT count(DISTINCT \"customernumber\") FROM People"),
                 QString::number(2 * kEach));
        QCOMPARE(server.scalar("SELECT count(*) FROM People WHERE firstname = 'b'"),
                 QString::number(kEach));

        const QList<CliResult> lists = both([](const QString& name) {
            return QStringList{"list", "create", name == "a" ? "Club" : "CLUB"};
        });
        QCOMPARE(lists[0].code + lists[1].code, 1);
        QVERIFY(QString(lists[0].err + lists[1].err).contains("Duplicate Key Error"));
        QCOMPARE(server.scalar("SELECT count(*) FROM List"), QString("1"));
    }

    // Stations adding people at the same moment each get numbers of their own.
    void simultaneousInsertsNeverShareACustomerNumber()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        constexpr int kStations = 4;
        constexpr int kEach = 25;
        QList<QList<qint32>> numbers(kStations);
        QList<int> failures(kStations, 0);
        std::vector<std::thread> threads;
        for (int s = 0; s < kStations; ++s) {
            threads.emplace_back([&, s] {
                auto db = station(server);
                if (!db) {
                    failures[s] = kEach;
                    return;
                }
                ScriptedPrompter prompter;
                for (int i = 0; i < kEach; ++i) {
                    People p = person("Station", 0);
                    if (Numbering::reserveCustomerNumber(*db, p, prompter))
                        numbers[s] << p.CustomerNumber;
                    else
                        ++failures[s];
                }
            });
        }
        for (auto& t : threads)
            t.join();
        QSet<qint32> all;
        for (int s = 0; s < kStations; ++s) {
            QCOMPARE(failures[s], 0);
            for (qint32 n : numbers[s])
                all.insert(n);
        }
        QCOMPARE(all.size(), kStations * kEach);
        auto db = station(server);
        QCOMPARE(db->count(People::table()), qint64(kStations * kEach));
    }

    // A transaction that numbers keeps the other stations from numbering until it ends, each
    // transaction anew (also after an earlier one ended), and not past a savepoint's rollback.
    void numberingStaysLockedForTheWholeTransaction()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        Station a{station(server)}, b{station(server)};
        QVERIFY(a.db && b.db);
        const auto lockedElsewhere = [&] {
            Query q(*b.db, QStringLiteral("SELECT CASE WHEN pg_try_advisory_xact_lock(%1, 1) THEN "
                                          "0 ELSE 1 END")
                               .arg(Schema::kApplicationId));
            return q.next() && q.integer(0) == 1;
        };
        for (int round = 0; round < 2; ++round) {
            Transaction t(*a.db);
            for (int batch = 0; batch < 2; ++batch) {
                QList<People> people{person("A", 0), person("B", 0)};
                QVERIFY(PeopleBatch::insert(*a.db, people, Dates::fromMdy(1, 1, 2026)).ok());
                QVERIFY(lockedElsewhere());
            }
            QVERIFY(t.commit());
            QVERIFY(!lockedElsewhere());
        }
        Transaction outer(*a.db);
        {
            Transaction inner(*a.db);
            QVERIFY(a.db->lockNumbering());
            QVERIFY(lockedElsewhere());
        }
        QVERIFY(!lockedElsewhere());
        QVERIFY(a.db->lockNumbering());
        QVERIFY(lockedElsewhere());
    }

    // Stations importing at once, batch after batch in transactions of several: every person
    // stored, each with a number of their own.
    void simultaneousImportsNeverShareACustomerNumber()
    {
        PgTestDatabase server;
        KENBY_REQUIRE_PG(server);
        constexpr int kStations = 3;
        constexpr int kTransactions = 4;
        constexpr int kBatches = 2;
        constexpr int kEach = 25;
        QList<QList<qint32>> numbers(kStations);
        std::vector<std::thread> threads;
        for (int s = 0; s < kStations; ++s) {
            threads.emplace_back([&, s] {
                auto db = station(server);
                for (int t = 0; db && t < kTransactions; ++t) {
                    Transaction group(*db);
                    for (int b = 0; b < kBatches; ++b) {
                        QList<People> batch;
                        for (int i = 0; i < kEach; ++i)
                            batch << person("Importer", 0);
                        if (PeopleBatch::insert(*db, batch, Dates::fromMdy(1, 1, 2026)).ok())
                            for (const People& p : batch)
                                numbers[s] << p.CustomerNumber;
                    }
                    if (!group.commit())
                        numbers[s].clear();
                }
            });
        }
        for (auto& t : threads)
            t.join();
        QSet<qint32> all;
        for (int s = 0; s < kStations; ++s) {
            QCOMPARE(numbers[s].size(), kTransactions * kBatches * kEach);
            for (qint32 n : numbers[s])
                all.insert(n);
        }
        QCOMPARE(all.size(), kStations * kTransactions * kBatches * kEach);
        QVERIFY(!all.contains(0));
        auto db = station(server);
        QCOMPARE(db->count(People::table()), qint64(all.size()));
    }
};

QTEST_GUILESS_MAIN(TestStations)
#include "tst_stations.moc"
