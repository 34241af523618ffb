/*
 * Runs whole program sessions without a window and checks what they leave behind: the settings
 * file, the data file, the backup copy and the messages asked. Run gives each test its own
 * temporary folder, a fixed clock and scripted answers, and its startAndExit() takes a Session
 * through start, frame opening and finish. Most tests write a settings file, run one or two
 * sessions and then read the folder again. Those that need other paths, or a look between the
 * stages, build the Session themselves and must keep the same order of calls.
 */
#include "DiskFull.h"
#include "data/Database.h"
#include "data/Records.h"
#include "platform/Clock.h"
#include "platform/FileChooser.h"
#include "platform/ProfileFile.h"
#include "platform/Prompter.h"
#include "shell/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kenby;

namespace {

const Date kToday = Dates::fromMdy(6, 15, 2026);

// The folder, clock and prompter outlive a single session, so calling startAndExit() twice on one
// Run acts as two starts of the program on the same files. Messages add up across them unless the
// test clears the prompter.
struct Run {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    FixedClock clock{kToday, Times::fromHms(9, 0)};

    Session::Paths paths() const { return Session::Paths::in(QDir(dir.path())); }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Replaces the whole file. It is closed on return, so the text is on disk before a session
    // started afterwards reads it.
    void writeIni(const QByteArray& text) const
    {
        QFile f(file("Kenby.INI"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Reads the disk at the moment of the call; a copy taken earlier does not follow later
    // changes.
    ProfileFile ini() const
    {
        ProfileFile p(file("Kenby.INI"));
        p.load();
        return p;
    }
    // Start, open the frame, close it, exit.
    bool startAndExit(const std::function<void(AppContext&)>& during = {})
    {
        Session s(paths(), prompter, files, clock);
        if (!s.start())
            return false;
        Session::frameOpening(s.context());
        if (during)
            during(s.context());
        s.finish();
        return true;
    }
};

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstRunWritesSwitchesAndBacksUp();
    void secondRunMakesNoBackup();
    void backupSwitch_data();
    void backupSwitch();
    void switchesReadAsIntended();
    void failedBackupKeepsOlderCopyAndDate();
    void damagedSettingsStillStart();
    void nudgesWrittenBack();
    void foreignDataFileIsFatalAndUntouched();
    void unsavableSettingsAreReported();
    void unreadableSettingsAreSaidAtStart();
    void settingsLostToAFullDiskAreSavedAtExit();
};

// Starts in an empty folder. Switches that are not there become "On" and are written out, and a
// missing backup date counts as due, so the very first exit makes a copy and sets the next date 30
// days on.
void TestSession::firstRunWritesSwitchesAndBacksUp()
{
    Run r;
    QVERIFY(r.startAndExit([](AppContext& c) {
        People p;
        p.LastName = "Lee";
        QVERIFY(c.db.insert(p));
    }));
    const ProfileFile ini = r.ini();
    QCOMPARE(ini.read("Preferences", "ActivateBirthdays"), QStringLiteral("On"));
    QCOMPARE(ini.read("Preferences", "ActivateAnniversaries"), QStringLiteral("On"));
    QCOMPARE(ini.read("Preferences", "ActivateEmail"), QStringLiteral("On"));
    QCOMPARE(ini.read("AutoBackup", "Enable30D_BKUP"), QStringLiteral("On"));
    QCOMPARE(ini.readInt("AutoBackup", "DateofNextBKUP"), kToday + 30);

    QCOMPARE(r.prompter.titles(), QStringList{QStringLiteral("Automatic 30 Day Backup")});
    QCOMPARE(r.prompter.lastText(),
             QStringLiteral(" Kenby data has been copied to Kenby_BKUP.TPS. | | The next automatic "
                            "backup process will take place | in approximately one month. "));
    // The copy is a complete data file of its own.
    auto backup = Database::open(r.file("Kenby_BKUP.tps"));
    QVERIFY2(backup.db, qPrintable(backup.error));
    QCOMPARE(backup.db->count(People::table()), 1);
    QCOMPARE(QDir(r.dir.path()).entryList({"*.tmp-*"}), QStringList());
}

// The first run sets the next date to day 30, and the second takes place on day 29, one day too
// early. The first copy is deleted in between, so that a new one could not be missed.
void TestSession::secondRunMakesNoBackup()
{
    Run r;
    QVERIFY(r.startAndExit());
    r.prompter.clear();
    QFile::remove(r.file("Kenby_BKUP.tps"));
    r.clock.set(kToday + 29);
    QVERIFY(r.startAndExit());
    QVERIFY(r.prompter.asked().isEmpty());
    QVERIFY(!QFile::exists(r.file("Kenby_BKUP.tps")));
}

void TestSession::backupSwitch_data()
{
    QTest::addColumn<QString>("enable");
    QTest::addColumn<int>("next");
    QTest::addColumn<bool>("backsUp");
    QTest::newRow("off") << "Off" << 0 << false;
    QTest::newRow("on in lower case") << "on" << 0 << false;
    QTest::newRow("due today") << "On" << int(kToday) << true;
    QTest::newRow("overdue") << "On" << int(kToday - 100) << true;
    QTest::newRow("tomorrow") << "On" << int(kToday + 1) << false;
    // -1 is a mark for backupSwitch(), which then writes the word "soon". Such a date reads as 0,
    // long past, so the backup is due.
    QTest::newRow("date not a number") << "On" << -1 << true;
}

void TestSession::backupSwitch()
{
    QFETCH(QString, enable);
    QFETCH(int, next);
    QFETCH(bool, backsUp);
    Run r;
    const QByteArray date = next < 0 ? QByteArray("soon") : QByteArray::number(next);
    r.writeIni("[AutoBackup]\nEnable30D_BKUP=" + enable.toUtf8() + "\nDateofNextBKUP=" + date +
               "\n");
    QVERIFY(r.startAndExit());
    QCOMPARE(QFile::exists(r.file("Kenby_BKUP.tps")), backsUp);
    // After a backup the date is today plus 30; otherwise it stays as written, for example kToday
    // + 1 in the row "tomorrow".
    QCOMPARE(r.ini().readInt("AutoBackup", "DateofNextBKUP"),
             backsUp ? kToday + 30 : qMax(next, 0));
    // The switch keeps its own spelling: "on" does not start a backup, but it is not corrected
    // either.
    QCOMPARE(r.ini().read("AutoBackup", "Enable30D_BKUP"), enable);
}

// Section and key names are found whatever their case, and "on" still counts as on for e-mail,
// unlike the backup switch. The anniversary key is left out to show that a missing switch means
// on.
void TestSession::switchesReadAsIntended()
{
    Run r;
    r.writeIni("[preferences]\nactivateemail=on\nActivateBirthdays=Off\nCategory=Work\n");
    QVERIFY(r.startAndExit([](AppContext& c) {
        QVERIFY(c.globals.emailOn()); // only "Off" hides the mail buttons
        QVERIFY(!c.globals.birthdaysOn());
        QVERIFY(c.globals.anniversariesOn());
        QCOMPARE(c.globals.GloDefaultCategory.str(), QStringLiteral("Work"));
        QCOMPARE(c.globals.GloAlarmShowing.str(), QStringLiteral("No"));
    }));
    // Only missing switches are filled in at opening; one that has a value keeps it, letter for
    // letter.
    QCOMPARE(r.ini().read("Preferences", "ActivateEmail"), QStringLiteral("on"));
}

void TestSession::failedBackupKeepsOlderCopyAndDate()
{
    Run r;
    r.writeIni("[AutoBackup]\nEnable30D_BKUP=On\nDateofNextBKUP=100\n");
    // Something that cannot be replaced stands where the backup goes.
    QVERIFY(QDir(r.dir.path()).mkpath("Kenby_BKUP.tps/older"));
    QVERIFY(r.startAndExit());
    // The date stays in the past, so the backup is still due at the next exit.
    QCOMPARE(r.ini().readInt("AutoBackup", "DateofNextBKUP"), 100);
    QVERIFY(QFileInfo(r.file("Kenby_BKUP.tps/older")).isDir());
    QCOMPARE(r.prompter.titles(), QStringList{QStringLiteral("Automatic 30 Day Backup")});
    QVERIFY(r.prompter.lastText().startsWith(QStringLiteral("Kenby data could not be copied to ")));
    QVERIFY(r.prompter.lastText().contains(QStringLiteral("Kenby_BKUP.tps")));
    QCOMPARE(QDir(r.dir.path()).entryList({"*.tmp-*"}), QStringList());
}

// 131 is odd, so i * 131 % 256 runs through all 256 byte values before it repeats: 0, 131, 6, 137
// and so on. The 2000 bytes therefore hold zeros, line ends and brackets, and the session must
// still start with its defaults.
void TestSession::damagedSettingsStillStart()
{
    Run r;
    QByteArray junk(2000, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 131) % 256);
    r.writeIni(junk);
    QVERIFY(r.startAndExit([](AppContext& c) {
        QVERIFY(c.globals.emailOn());
        QCOMPARE(c.globals.VarHorizRpt1, 0);
    }));
}

// Text that is no number reads as 0. The value set during the session is saved at exit, and the
// one left alone comes back unchanged.
void TestSession::nudgesWrittenBack()
{
    Run r;
    r.writeIni("[Preserved]\nVarHorizRpt1=abc\nVarVertRpt1=-25\n");
    QVERIFY(r.startAndExit([](AppContext& c) {
        QCOMPARE(c.globals.VarHorizRpt1, 0);
        QCOMPARE(c.globals.VarVertRpt1, -25);
        c.globals.VarHorizRpt1 = 40;
    }));
    QCOMPARE(r.ini().read("Preserved", "VarHorizRpt1"), QStringLiteral("40"));
    QCOMPARE(r.ini().read("Preserved", "VarVertRpt1"), QStringLiteral("-25"));
}

// The file is closed before the session starts, so its text is really on disk. start() must fail
// with one message and leave the file as it was.
void TestSession::foreignDataFileIsFatalAndUntouched()
{
    Run r;
    {
        QFile f(r.file("Kenby.tps"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Dear diary, today I kept my contacts in a text file.\n");
    }
    QVERIFY(!r.startAndExit());
    QCOMPARE(r.prompter.titles(), QStringList{QStringLiteral("File Access Error")});
    QVERIFY(r.prompter.lastText().endsWith(QStringLiteral("Error: it is not a Kenby data file.")));
    QFile f(r.file("Kenby.tps"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("Dear diary"));
}

void TestSession::unsavableSettingsAreReported()
{
    Run r;
    Session::Paths paths = r.paths();
    {
        // A plain file stands where the settings path needs a folder, so nothing can be created
        // below it.
        QFile blocker(r.file("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    paths.settings = r.file("blocker/Kenby.INI");
    Session s(paths, r.prompter, r.files, r.clock);
    QVERIFY(s.start());
    Session::frameOpening(s.context());
    QVERIFY(s.context().globals.backupOn()); // the defaults hold in memory
    s.finish();
    // Looks for the title among all messages, since the backup is on by default and may report at
    // the same exit.
    QVERIFY(r.prompter.titles().contains(QStringLiteral("Settings Not Saved")));
}

// Settings that cannot be read are said at once, not only at exit: they may name the team's
// server, and the program works on the data file of the folder instead.
void TestSession::unreadableSettingsAreSaidAtStart()
{
    Run r;
    // A folder with the name of the settings file exists but cannot be read as a file, which
    // differs from having no settings at all.
    QVERIFY(QDir(r.dir.path()).mkdir(QStringLiteral("Kenby.INI")));
    Session s(r.paths(), r.prompter, r.files, r.clock);
    QVERIFY(s.start());
    QCOMPARE(r.prompter.titles(), QStringList{QStringLiteral("Settings Not Read")});
    QVERIFY(r.prompter.lastText().contains(QDir::toNativeSeparators(r.file("Kenby.INI"))));
    QVERIFY(r.prompter.lastText().contains(QDir::toNativeSeparators(r.file("Kenby.tps"))));
    Session::frameOpening(s.context());
    s.finish();
    QVERIFY(QFileInfo(r.file("Kenby.INI")).isDir());
}

// The first run fills in the settings, so the second has nothing else to report. The failed write
// returns false but keeps its value in memory. The full disk lasts only as long as the callback,
// so finish() can save the value, and no message is due.
void TestSession::settingsLostToAFullDiskAreSavedAtExit()
{
    Run r;
    r.writeIni("[AutoBackup]\nEnable30D_BKUP=Off\n");
    QVERIFY(r.startAndExit());
    r.prompter.clear();
    const QByteArray before = [&] {
        QFile f(r.file("Kenby.INI"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(r.startAndExit([&](AppContext& c) {
        kenby::test::DiskFull full;
        QVERIFY(!c.ini.write("Main", "XPos", "7"));
        QFile f(r.file("Kenby.INI"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before); // not emptied
    }));
    QVERIFY(r.prompter.asked().isEmpty());
    QCOMPARE(r.ini().read("Main", "XPos"), QStringLiteral("7"));
}

// No window is created here and all questions go to the scripted prompter, so a QCoreApplication
// without a display is enough.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
