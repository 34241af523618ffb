#include "StoreTesting.h"
#include "TestSupport.h"
#include "data/Database.h"
#include "data/Records.h"
#include "data/StoreCopy.h"
#include "shell/Backup.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kenby;
using namespace kenby::test;

namespace {

std::unique_ptr<Database> openFile(const QString& path)
{
    auto opened = Database::open(path);
    if (!opened.db)
        qWarning("%s: %s", qPrintable(path), qPrintable(opened.error));
    return std::move(opened.db);
}

// An embedded file's keys as made: a copy takes them off while it runs.
QStringList keysOf(Database& db)
{
    QStringList out;
    Query q(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' ORDER BY name");
    while (q.next())
        out << q.text(0) + ": " + q.text(1);
    return out;
}

} // namespace

// A whole card file copied between stores: what migrate and the server's backup are made of.
class TestStoreCopy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copyKeepsIdsVersionsAndFields()
    {
        QTemporaryDir dir;
        auto from = openFile(dir.filePath("from.tps"));
        auto to = openFile(dir.filePath("to.tps"));
        QVERIFY(from && to);
        fillSample(*from);
        QString error;
        qint64 lastProgress = 0;
        QVERIFY2(StoreCopy::copy(*from, *to, &error,
                                 [&](qint64 copied, qint64) { lastProgress = copied; }),
                 qPrintable(error));
        QCOMPARE(dump(*to), dump(*from));
        QCOMPARE(keysOf(*to), keysOf(*from));
        QCOMPARE(lastProgress, StoreCopy::total(*from));
        // The copy goes on numbering after the largest id, never giving the deleted one again.
        People next{.LastName = "Next", .CustomerNumber = 9};
        QVERIFY(to->insert(next));
        QVERIFY(next.pos.id > 4);
        // Keys work in the copy as in the source: "friends" finds "Friends".
        QVERIFY(to->fetchByKey<Category>(*Schema::key("CAT:KeyCategory"), {"friends"}));
    }

    void nonEmptyTargetIsRefusedUntouched()
    {
        QTemporaryDir dir;
        auto from = openFile(dir.filePath("from.tps"));
        auto to = openFile(dir.filePath("to.tps"));
        QVERIFY(from && to);
        fillSample(*from);
        Category mine{.Category = "Mine"};
        QVERIFY(to->insert(mine));
        const QStringList before = dump(*to);
        QString error;
        QVERIFY(!StoreCopy::copy(*from, *to, &error));
        QVERIFY2(error.contains("already holds 1 records"), qPrintable(error));
        QCOMPARE(dump(*to), before);
    }

    // A record the target refuses half-way: nothing of the copy stays.
    void failureLeavesTargetEmpty()
    {
        QTemporaryDir dir;
        auto from = openFile(dir.filePath("from.tps"));
        auto to = openFile(dir.filePath("to.tps"));
        QVERIFY(from && to);
        fillSample(*from);
        Query trigger(*to, "CREATE TRIGGER refuse BEFORE INSERT ON Members "
                           "BEGIN SELECT RAISE(ABORT, 'disk quota exceeded'); END");
        QVERIFY(trigger.exec());
        const QStringList keys = keysOf(*to);
        QVERIFY(keys.size() > 10);
        QString error;
        QVERIFY(!StoreCopy::copy(*from, *to, &error));
        QCOMPARE(keysOf(*to), keys);
        QVERIFY2(error.contains("disk quota exceeded") && error.contains("Members"),
                 qPrintable(error));
        QCOMPARE(StoreCopy::total(*to), 0);
        QCOMPARE(dump(*from).size(), 10);
    }

    // The backup of a card file from any store: a data file that opens anywhere; a failed copy
    // leaves the older backup as it was.
    void embeddedCopyReplacesOnlyWhenWhole()
    {
        QTemporaryDir dir;
        auto from = openFile(dir.filePath("from.tps"));
        QVERIFY(from);
        fillSample(*from);
        const QString backup = dir.filePath("Kenby_BKUP.tps");
        QString error;
        QVERIFY2(Backup::writeEmbeddedCopy(*from, backup, &error), qPrintable(error));
        {
            auto copy = Database::open(backup, Database::Access::ReadOnly);
            QVERIFY(copy.db);
            QCOMPARE(dump(*copy.db), dump(*from));
        }
        QCOMPARE(QFile::permissions(backup) & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        QVERIFY(!QFile::exists(Backup::temporaryPath(backup)));

        // A source that cannot be read (its tables gone) fails; the older backup stays.
        const QByteArray older = [&] {
            QFile f(backup);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY(Query(*from, "DROP TABLE Log").exec());
        QVERIFY(!Backup::writeEmbeddedCopy(*from, backup, &error));
        QVERIFY2(error.contains("Log"), qPrintable(error));
        QFile f(backup);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), older);
        QVERIFY(!QFile::exists(Backup::temporaryPath(backup)));
    }
};

QTEST_GUILESS_MAIN(TestStoreCopy)
#include "tst_storecopy.moc"
