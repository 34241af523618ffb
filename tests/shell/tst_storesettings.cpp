/*
 * Checks how the settings file's text becomes StoreSettings, and that a Session given unusable
 * settings refuses to start and leaves its folder alone. Both tests take their ini text from data
 * rows and write it with readFrom() into a temporary folder of their own. section() looks only at
 * the values read, while unusableStoreWritesNothing() runs a Session over that folder and then
 * examines the messages asked and the files left. The prompter, file chooser and clock are
 * scripted, so no user is needed.
 */
#include "platform/Clock.h"
#include "platform/FileChooser.h"
#include "platform/ProfileFile.h"
#include "platform/Prompter.h"
#include "shell/Session.h"
#include "shell/StoreSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kenby;

namespace {

// Goes through a real file, which stays in dir after the return; one caller wants only that file
// and ignores the settings. The file is closed before ProfileFile loads it, so that no bytes are
// still waiting in the buffer.
StoreSettings readFrom(const QTemporaryDir& dir, const QByteArray& ini)
{
    const QString path = dir.filePath("Kenby.INI");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(ini);
    f.close();
    ProfileFile p(path);
    p.load();
    return StoreSettings::read(p);
}

// An unreadable file gives an empty array, which cannot equal the 32 bytes of a real hash, so a
// file that vanished between two calls shows as a difference.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// The [Database] section of the settings file, and the start that follows it.
class TestStoreSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void section_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("described");
        QTest::addColumn<QString>("error"); // a part of the reason, "" when usable

        QTest::newRow("no section")
            << QByteArray("[Preferences]\nCategory=Friends\n") << false << ""
            << "";
        // Without a Driver key the Host is not acted on: the settings stay usable and do not
        // select PostgreSQL.
        QTest::newRow("keys without a driver")
            << QByteArray("[Database]\nHost=db.example.org\n") << false << ""
            << "";
        QTest::newRow("embedded named")
            << QByteArray("[Database]\nDriver=embedded\n") << false << ""
            << "";
        // The section and its driver key are in lower case here, so this row also covers matching
        // without regard to case. Host, port and name are joined as host:port/name; the user does
        // not appear.
        QTest::newRow("server") << QByteArray("[database]\ndriver=PostgreSQL\nHost=db.example.org\n"
                                              "Port=5433\nName=cards\nUser=ann\n")
                                << true << "db.example.org:5433/cards"
                                << "";
        QTest::newRow("service") << QByteArray("[Database]\nDriver=postgresql\nService=team\n")
                                 << true << "service team"
                                 << "";
        QTest::newRow("socket folder, defaults")
            << QByteArray("[Database]\nDriver=PostgreSQL\nHost=/run/postgresql\n") << true
            << "/run/postgresql"
            << "";
        // The driver is still recognised, so postgres is true although the settings are unusable.
        // With no Host the description falls back to localhost, and with no Port it shows none.
        QTest::newRow("password") << QByteArray("[Database]\nDriver=PostgreSQL\nName=cards\n"
                                                "Password=secret\n")
                                  << true << "localhost/cards"
                                  << "~/.pgpass (mode 600)";
        // The presence of the key is what counts, even when its value is empty.
        QTest::newRow("empty password")
            << QByteArray("[Database]\nDriver=PostgreSQL\nPassword=\n") << true << "localhost"
            << "Password";
        // An unknown driver is an error, unlike a missing one, although postgres is false in both
        // cases.
        QTest::newRow("unknown driver") << QByteArray("[Database]\nDriver=MySQL\n") << false << ""
                                        << "Driver=MySQL";
        // The bad port is kept as written, so that the description and the reason can show the
        // user what was typed.
        QTest::newRow("port not a number")
            << QByteArray("[Database]\nDriver=PostgreSQL\nPort=fivefour\n") << true
            << "localhost:fivefour"
            << "Port=fivefour";
        // 70000 is a number but lies above 65535, the highest TCP port.
        QTest::newRow("port out of range")
            << QByteArray("[Database]\nDriver=PostgreSQL\nPort=70000\n") << true
            << "localhost:70000"
            << "not a port number";
    }
    void section()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, postgres);
        QFETCH(QString, described);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const StoreSettings s = readFrom(dir, ini);
        QCOMPARE(s.postgres, postgres);
        // Only the PostgreSQL rows have a description to compare; the others leave that column
        // empty.
        if (postgres)
            QCOMPARE(s.describe(), described);
        if (error.isEmpty())
            QVERIFY2(s.ok(), qPrintable(s.error));
        else
            QVERIFY2(s.error.contains(error), qPrintable(s.error));
        // The password is never part of what is kept.
        QVERIFY(!s.describe().contains("secret"));
    }

    // A server that cannot be reached, or settings that cannot be used: the fatal message with
    // the reason, and neither a data file nor a change to the settings file.
    void unusableStoreWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("reason");
        // The folder does not exist, so connecting fails whatever servers the test machine runs.
        QTest::newRow("no server at the socket")
            << QByteArray("[Database]\nDriver=PostgreSQL\nHost=/nonexistent/kenby-socket\n"
                          "Port=5999\nName=cards\n")
            << "/nonexistent/kenby-socket";
        QTest::newRow("password in the settings")
            << QByteArray("[Database]\nDriver=PostgreSQL\nName=cards\nPassword=secret\n")
            << ".pgpass";
        QTest::newRow("unknown driver") << QByteArray("[Database]\nDriver=Oracle\n") << "Oracle";
    }
    void unusableStoreWritesNothing()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // Called for the file it writes; the Session reads the settings again for itself.
        readFrom(dir, ini);
        const QByteArray before = fileHash(dir.filePath("Kenby.INI"));
        ScriptedPrompter prompter;
        ScriptedFileChooser files;
        FixedClock clock(Dates::fromMdy(6, 15, 2026), Times::fromHms(9, 0));
        {
            // The block destroys the session before the folder is examined, so anything written by
            // finish() or by the destructor would be caught as well.
            Session session(Session::Paths::in(QDir(dir.path())), prompter, files, clock);
            QVERIFY(!session.start());
            session.finish();
        }
        // Exactly one message: a failed start must not be followed by a second one from finish().
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().title, QString("File Access Error"));
        QVERIFY2(prompter.asked().first().text.contains(reason),
                 qPrintable(prompter.asked().first().text));
        QVERIFY(!prompter.asked().first().text.contains("secret"));
        // Hidden files are listed too, so a leftover whose name starts with a dot would also fail
        // the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Kenby.INI"});
        QCOMPARE(fileHash(dir.filePath("Kenby.INI")), before);
    }
};

// Runs without a GUI application, which is possible because the prompter and the chooser are
// scripted and no window is opened.
QTEST_GUILESS_MAIN(TestStoreSettings)
#include "tst_storesettings.moc"
