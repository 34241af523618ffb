/*
 * Tests copying the card file to its backup and starting a session on a file that can only be
 * read. Each test works in a temporary folder, builds the data file and older backups there, calls
 * Backup or Session, and then compares files, modes and messages. The rule behind the failure
 * cases is that a refused backup leaves the older one byte for byte as it was. Prompters and
 * clocks are scripted, so answers are queued before the call that asks for them.
 */
#include "context/Globals.h"
#include "data/Database.h"
#include "data/Records.h"
#include "platform/Clock.h"
#include "platform/FileChooser.h"
#include "platform/ProfileFile.h"
#include "platform/Prompter.h"
#include "shell/Backup.h"
#include "shell/Session.h"

#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace kenby;

namespace {

// A file that cannot be opened gives the same empty array as an empty file. Comparisons against it
// mean something only where the expected bytes are not empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces earlier content, and reports false if the file did not open or took fewer bytes than
// given. The file is closed on return.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Creates the file by opening it and adds people named from Person 0 up. A failed check returns
// from this helper only, not from the test that called it.
void makeCardFile(const QString& path, int people)
{
    auto db = std::move(Database::open(path).db);
    QVERIFY(db);
    for (int i = 0; i < people; ++i) {
        People p;
        p.LastName = QStringLiteral("Person %1").arg(i);
        QVERIFY(db->insert(p));
    }
}

// The bits compared in the mode test. Execute bits are left out, and so are Qt's User bits, which
// describe the user running the test and not the file's mode.
constexpr QFile::Permissions kModeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                         QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingDataFileMakesNoBackup();
    void backupKeepsTheDataFilesMode_data();
    void backupKeepsTheDataFilesMode();
    void foreignFileIsOnlyRead();
    void oneTemporaryNameAndNoStaleCopies();
    void readOnlyDataFileIsSaidAtStart();
};

// Gone at exit: no empty file is made, the older backup stays and no success is claimed.
void TestBackup::missingDataFileMakesNoBackup()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Kenby.tps"));
    const QString backup = dir.filePath(QStringLiteral("Kenby_BKUP.tps"));
    QVERIFY(writeAll(backup, "older backup"));
    ProfileFile ini(dir.filePath(QStringLiteral("Kenby.INI")));
    ScriptedPrompter prompter;
    // Queued for the one message that the failed copy brings up.
    prompter.answer(ButtonOk);
    Globals g;
    g.EnableBKUP = QStringLiteral("On");
    // With backups on and none recorded, the check has to try one. The value must still be 0
    // afterwards, or a failure would pass for a finished backup.
    g.LastBackup = 0;
    FixedClock clock{Dates::fromMdy(6, 15, 2026), Times::fromHms(9, 0)};
    QCOMPARE(Backup::check(g, ini, clock, data, backup, prompter), Backup::Outcome::Failed);
    QVERIFY(!QFile::exists(data));
    QCOMPARE(readAll(backup), QByteArray("older backup"));
    QCOMPARE(g.LastBackup, 0);
    QCOMPARE(prompter.asked().size(), 1);
    QVERIFY(prompter.lastText().contains(QStringLiteral("could not be copied")));
}

void TestBackup::backupKeepsTheDataFilesMode_data()
{
    QTest::addColumn<int>("dataMode");
    QTest::addColumn<int>("olderBackupMode"); // -1: none
    QTest::addColumn<int>("expected");
    QTest::newRow("private data file") << 0600 << -1 << 0600;
    // The expected mode in the rows with an older backup is what both files allow: 0600 and 0644
    // share 0600, and 0644 and 0444 share 0444. A backup thus never opens the cards to more
    // readers than the data file does. Without an older backup the data file's mode is expected
    // unchanged.
    QTest::newRow("private data file over a readable backup") << 0600 << 0644 << 0600;
    QTest::newRow("shared data file") << 0664 << -1 << 0664;
    QTest::newRow("read-only older backup") << 0644 << 0444 << 0444;
}

void TestBackup::backupKeepsTheDataFilesMode()
{
    QFETCH(int, dataMode);
    QFETCH(int, olderBackupMode);
    QFETCH(int, expected);
    // Qt's flags are not laid out like octal modes, so each bit is carried over by itself: 0664
    // becomes read and write for owner and group, and read for others. Owner and User are set
    // together for the file's owner.
    auto toPermissions = [](int mode) {
        QFile::Permissions p;
        if (mode & 0400)
            p |= QFile::ReadOwner | QFile::ReadUser;
        if (mode & 0200)
            p |= QFile::WriteOwner | QFile::WriteUser;
        if (mode & 0040)
            p |= QFile::ReadGroup;
        if (mode & 0020)
            p |= QFile::WriteGroup;
        if (mode & 0004)
            p |= QFile::ReadOther;
        if (mode & 0002)
            p |= QFile::WriteOther;
        return p;
    };
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Kenby.tps"));
    const QString backup = dir.filePath(QStringLiteral("Kenby_BKUP.tps"));
    makeCardFile(data, 3);
    QVERIFY(QFile::setPermissions(data, toPermissions(dataMode)));
    if (olderBackupMode >= 0) {
        QVERIFY(writeAll(backup, "older"));
        // Set after writing, because a mode of 0444 would keep an ordinary user from writing the
        // older content.
        QVERIFY(QFile::setPermissions(backup, toPermissions(olderBackupMode)));
    }
    QString error;
    QVERIFY2(Backup::copyDataFile(data, backup, &error), qPrintable(error));
    // The data file is one file at rest again: no log or log index left beside it.
    QVERIFY(!QFile::exists(data + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(data + QStringLiteral("-shm")));
    QCOMPARE(QFileInfo(backup).permissions() & kModeBits, toPermissions(expected) & kModeBits);
    // Opened read-only to count the rows; three people in the copy show that it is the new backup
    // and not the older text.
    auto copy = Database::open(backup, Database::Access::ReadOnly);
    QVERIFY(copy.db);
    QCOMPARE(copy.db->count(People::table()), 3);
}

// Another program's database in WAL mode, its log beside it: refused, and neither it nor its log
// changes (the old check folded the log in and grew the file).
void TestBackup::foreignFileIsOnlyRead()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.db"));
    const QString data = dir.filePath(QStringLiteral("Kenby.tps"));
    const QString backup = dir.filePath(QStringLiteral("Kenby_BKUP.tps"));
    QVERIFY(writeAll(backup, "older backup"));
    {
        // The inner block ends the lifetime of the query and the connection object. removeDatabase
        // needs both gone, or Qt warns that the connection is still in use.
        auto other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(source);
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE notes (t)")));
        // 100 rows of 500 bytes are about 50 KB, well under the 1000 pages at which SQLite by
        // default folds the log into the database, so the log still holds them when it is copied.
        for (int i = 0; i < 100; ++i)
            QVERIFY(q.exec(QStringLiteral("INSERT INTO notes VALUES (randomblob(500))")));
        // Copied while open: the rows are in the log only.
        QVERIFY(QFile::copy(source, data));
        // SQLite finds a log by the database's name plus -wal, so the copy has to be renamed along
        // with its database.
        QVERIFY(QFile::copy(source + QStringLiteral("-wal"), data + QStringLiteral("-wal")));
        q.finish();
        // Closing the last connection folds the log into the source file and removes it. The
        // copies were made before that and keep the unfolded state.
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    const QByteArray file = readAll(data), log = readAll(data + QStringLiteral("-wal"));
    // Guards the comparison further down: readAll gives an empty array for a missing log, and two
    // empty arrays would match.
    QVERIFY(!log.isEmpty());
    QString error;
    QVERIFY(!Backup::copyDataFile(data, backup, &error));
    QVERIFY2(error.contains(QStringLiteral("not a Kenby data file")), qPrintable(error));
    QCOMPARE(readAll(data), file);
    QCOMPARE(readAll(data + QStringLiteral("-wal")), log);
    QCOMPARE(readAll(backup), QByteArray("older backup"));
}

void TestBackup::oneTemporaryNameAndNoStaleCopies()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Kenby.tps"));
    const QString backup = dir.filePath(QStringLiteral("Kenby_BKUP.tps"));
    makeCardFile(data, 2);
    // Left by backups killed half-way, the older ones under names of their own.
    QVERIFY(writeAll(backup + QStringLiteral(".tmp-1a2b3c4d"), "stale"));
    QVERIFY(writeAll(backup + QStringLiteral(".tmp-99887766"), "stale"));
    // The name that copyDataFile uses now, asked from Backup itself so that the test follows a
    // change of naming. A leftover under this name must not stop the copy.
    QVERIFY(writeAll(Backup::temporaryPath(backup), "stale"));
    QString error;
    QVERIFY2(Backup::copyDataFile(data, backup, &error), qPrintable(error));
    // The pattern also matches the temporary names, since they begin with the backup's name, so a
    // single entry means that all three leftovers are gone.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("Kenby_BKUP*")}, QDir::Files),
             QStringList{QStringLiteral("Kenby_BKUP.tps")});
    QCOMPARE(Database::checkIntegrity(backup), QString());
}

void TestBackup::readOnlyDataFileIsSaidAtStart()
{
    QTemporaryDir dir;
    const Session::Paths paths = Session::Paths::in(QDir(dir.path()));
    makeCardFile(paths.data, 1);
    // File modes do not hold back root, so the test has to act as an ordinary user, or the
    // read-only mode below would have no effect. The object stays alive to the end of the test,
    // covering the session's whole run.
    test::Unprivileged user(dir.path());
    QVERIFY2(user.binds(), "file access as an unprivileged user was refused");
    QVERIFY(QFile::setPermissions(paths.data, QFile::ReadOwner));
    ScriptedPrompter prompter;
    prompter.answer(ButtonOk);
    ScriptedFileChooser files;
    FixedClock clock{Dates::fromMdy(6, 15, 2026), Times::fromHms(9, 0)};
    Session s(paths, prompter, files, clock);
    // A data file that cannot be written is no reason to refuse the start: the user is told once,
    // and the cards can still be read.
    QVERIFY(s.start());
    QCOMPARE(prompter.titles(), QStringList{QStringLiteral("Read-Only Data File")});
    QCOMPARE(s.context().db.count(People::table()), 1);
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
