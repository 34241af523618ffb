/*
 * Drives the preferences window as a user would and checks where each value ends up: in the
 * widgets, in the shared Globals or in the settings file on disk. A fresh TestContext before every
 * test supplies the globals, database, clock, prompter and settings file; open() builds the window
 * on that context and replaces its category list with a scripted answer. The tests turn on one
 * distinction: some controls change the globals at once, others wait for OK, and the settings file
 * is written later still. Globals are therefore read directly, while key() reloads the file to see
 * what was really saved.
 */
#include "shell/Preferences.h"

#include "FormTesting.h"
#include "TestSupport.h"
#include "names/BrowsePeople2.h"
#include "platform/Picture.h"
#include "shell/Backup.h"
#include "shell/Settings.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace kenby;
using test::TestContext;

namespace {

// The test context's clock has to stand on this date when a test begins:
// backupOffRestartsTheCount() expects it as "today" without setting the clock first.
const Date kToday = Dates::fromMdy(6, 15, 2026);

QCheckBox* box(QWidget* w, const char* name)
{
    return test::control<QCheckBox>(w, QString::fromLatin1(name));
}

QLineEdit* entry(QWidget* w, const char* name)
{
    return test::control<QLineEdit>(w, QString::fromLatin1(name));
}

// Clicks in code rather than with mouse events, so it also works on a window that was never shown,
// as in backupOffRestartsTheCount().
void pressOk(QWidget* w)
{
    test::control<QPushButton>(w, QStringLiteral("OK"))->click();
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so the six
// rows of nudges() each start from untouched globals and an empty settings file.
class TestPreferences : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opens();
    void nextBackupOnlyWhileTheBackupIsOn();
    void okWritesEveryKey();
    void backupOffRestartsTheCount();
    void closeBoxKeepsOnlyTheInPlaceValues();
    void nudges_data();
    void nudges();
    void categoryLookup();
    void emailOffHidesTheMailButton();

private:
    std::unique_ptr<Preferences> open();
    QString key(const char* section, const char* name)
    {
        ProfileFile again(m_test->ini().path());
        again.load();
        return again.read(QString::fromLatin1(section), QString::fromLatin1(name), "<none>");
    }

    std::unique_ptr<TestContext> m_test;
    // The category handed to each scripted lookup, in call order; its size tells whether the list
    // was opened at all.
    QList<QString> m_lookups;
    // What the scripted lookup chooses. Empty means that the user cancels.
    QString m_pick;
};

// LastBackup is put 16 days after kToday, so a test can tell a date that was left alone (July 1)
// from one that was reset to today (June 15).
void TestPreferences::init()
{
    m_test = std::make_unique<TestContext>();
    // As the frame leaves them after loading a settings file that held only the switches.
    Globals& g = m_test->ctx().globals;
    g.GloDefaultCategory = QStringLiteral("Friends");
    g.GloActivateBirthdays = QStringLiteral("On");
    g.GloActivateAnniversaries = QStringLiteral("On");
    g.GlobalEmailOn = QStringLiteral("On");
    g.EnableBKUP = QStringLiteral("On");
    g.LastBackup = Dates::fromMdy(7, 1, 2026);
    m_lookups.clear();
    m_pick.clear();
}

void TestPreferences::cleanup()
{
    m_test.reset();
}

// The lookup notes the category it was given before it decides, so cancelled calls are counted
// too. With a pick it overwrites the buffer and reports Completed; without one it leaves the
// buffer as it came. The callback reads m_pick when it runs, so a test may change the pick while
// the window is open.
std::unique_ptr<Preferences> TestPreferences::open()
{
    auto w = std::make_unique<Preferences>(m_test->ctx());
    w->setCategoryLookup([this](Category& buffer) {
        m_lookups << buffer.Category.str();
        if (m_pick.isEmpty())
            return Response::Cancelled;
        buffer.Category = m_pick;
        return Response::Completed;
    });
    return w;
}

void TestPreferences::opens()
{
    auto w = open();
    QCOMPARE(w->windowTitle(), QStringLiteral("Kenby Preferences"));
    QCOMPARE(w->statusTip(), QStringLiteral("Configuration Preferences"));
    QCOMPARE(entry(w.get(), "DefaultCategoryMem")->text(), QStringLiteral("Friends"));
    QCOMPARE(entry(w.get(), "DefaultCategoryMem")->maxLength(), 25);
    struct Check {
        const char* name;
        const char* text;
        const char* tip;
    };
    // All four boxes are expected ticked because init() set the four globals behind them to "On".
    for (const Check& c : {Check{"ActiveBDayAlarmsMem", "Birthday Reminders", "Birthdays"},
                           Check{"ActiveAnnivAlarmsMem", "Anniversary Reminders", "Anniversaries"},
                           Check{"GlobalEmailOn", "Enable e-mailing", "Email"},
                           Check{"EnableBKUP", "Enable Montly Backup", "Enable Backup"}}) {
        QCheckBox* b = box(w.get(), c.name);
        QCOMPARE(b->text(), QString::fromLatin1(c.text));
        QCOMPARE(b->toolTip(), QString::fromLatin1(c.tip));
        QVERIFY(b->isChecked());
    }
    QCOMPARE(entry(w.get(), "VarHorizRpt1")->text(), QStringLiteral("0"));
    QCOMPARE(entry(w.get(), "VarHorizRpt1")->toolTip(), QStringLiteral("Nudge Label Layout"));
    // No Cancel: OK is the only button besides the lookup.
    QVERIFY(!w->findChild<QPushButton*>(QStringLiteral("Cancel")));
    QVERIFY(w->findChild<QPushButton*>(QStringLiteral("OK"))->isDefault());
}

// A child widget counts as visible only while its window is shown. Without show() the first checks
// would fail and the last two would pass for the wrong reason.
void TestPreferences::nextBackupOnlyWhileTheBackupIsOn()
{
    {
        auto w = open();
        w->show();
        QLabel* date = test::control<QLabel>(w.get(), QStringLiteral("LastBackup"));
        QVERIFY(date->isVisible());
        QVERIFY(test::control<QLabel>(w.get(), QStringLiteral("NextBackupPrompt"))->isVisible());
        QCOMPARE(date->text(),
                 Picture::format(QVariant(Dates::fromMdy(7, 1, 2026)), QStringLiteral("@D17B"))
                     .trimmed());
        // Clearing the box while the window is open leaves the date shown.
        box(w.get(), "EnableBKUP")->setChecked(false);
        QVERIFY(date->isVisible());
    }
    // Set directly, so that what the second window shows depends on the stored switch alone and
    // not on the click above.
    m_test->ctx().globals.EnableBKUP = QStringLiteral("Off");
    auto w = open();
    w->show();
    QVERIFY(!test::control<QLabel>(w.get(), QStringLiteral("LastBackup"))->isVisible());
    QVERIFY(!test::control<QLabel>(w.get(), QStringLiteral("NextBackupPrompt"))->isVisible());
}

void TestPreferences::okWritesEveryKey()
{
    auto w = open();
    // The window has to be active before typing: the entries take over their text when focus
    // leaves them, and focus moves only in an active window.
    QVERIFY(test::showActive(w.get()));
    test::typeAndLeave(entry(w.get(), "DefaultCategoryMem"), QStringLiteral("Clients"));
    box(w.get(), "ActiveBDayAlarmsMem")->setChecked(false);
    box(w.get(), "GlobalEmailOn")->setChecked(false);
    // Changed in place: the e-mail switch holds at once; the reminders wait for OK.
    QCOMPARE(m_test->ctx().globals.GlobalEmailOn.str(), QStringLiteral("Off"));
    QCOMPARE(m_test->ctx().globals.GloActivateBirthdays.str(), QStringLiteral("On"));
    pressOk(w.get());
    QVERIFY(w->isHidden());
    QCOMPARE(w->response(), Response::Completed);

    const Globals& g = m_test->ctx().globals;
    QCOMPARE(g.GloDefaultCategory.str(), QStringLiteral("Clients"));
    QCOMPARE(g.GloActivateBirthdays.str(), QStringLiteral("Off"));
    QCOMPARE(g.GloActivateAnniversaries.str(), QStringLiteral("On"));
    // Unchanged values are written along with changed ones: the anniversary switch was not
    // touched, yet its key is there as "On".
    QCOMPARE(key("Preferences", "Category"), QStringLiteral("Clients"));
    QCOMPARE(key("Preferences", "ActivateBirthdays"), QStringLiteral("Off"));
    QCOMPARE(key("Preferences", "ActivateAnniversaries"), QStringLiteral("On"));
    QCOMPARE(key("Preferences", "ActivateEmail"), QStringLiteral("Off"));
    QCOMPARE(key("AutoBackup", "Enable30D_BKUP"), QStringLiteral("On"));
    // The backup stayed on: its date is not touched; the nudges wait for the program's exit.
    QCOMPARE(key("AutoBackup", "DateofNextBKUP"), QStringLiteral("<none>"));
    QCOMPARE(key("Preserved", "VarHorizRpt1"), QStringLiteral("<none>"));
    QVERIFY(m_test->prompter().asked().isEmpty());
}

// LastBackup holds the date of the next backup, despite its name. Pressing OK with the backup off
// sets it to today, and switching on again does not move it. Here it becomes June 15, the clock
// goes on to June 20, and the date is then five days past, so the check at exit finds a backup
// due.
void TestPreferences::backupOffRestartsTheCount()
{
    {
        auto w = open();
        box(w.get(), "EnableBKUP")->setChecked(false);
        pressOk(w.get());
    }
    Globals& g = m_test->ctx().globals;
    QCOMPARE(g.LastBackup, kToday);
    QCOMPARE(key("AutoBackup", "DateofNextBKUP"), QString::number(kToday));
    QCOMPARE(key("AutoBackup", "Enable30D_BKUP"), QStringLiteral("Off"));

    // Switched on again later: the first exit after it makes a backup.
    m_test->clock().set(kToday + 5);
    {
        auto w = open();
        w->show();
        QVERIFY(!test::control<QLabel>(w.get(), QStringLiteral("LastBackup"))->isVisible());
        box(w.get(), "EnableBKUP")->setChecked(true);
        pressOk(w.get());
    }
    QCOMPARE(g.LastBackup, kToday);
    QCOMPARE(key("AutoBackup", "Enable30D_BKUP"), QStringLiteral("On"));
    // The check is called directly in place of a program exit; Done together with the new file
    // shows that the copy was really made.
    const QString data = m_test->path(QStringLiteral("Kenby.tps"));
    const QString copy = m_test->path(QStringLiteral("Kenby_BKUP.tps"));
    QCOMPARE(Backup::check(g, m_test->ini(), m_test->clock(), data, copy, m_test->prompter()),
             Backup::Outcome::Done);
    QVERIFY(QFile::exists(copy));
}

// Changes both kinds of value and then closes without OK. The e-mail switch, the backup switch and
// the nudge stay changed in the globals; the category and the anniversary switch go back to what
// they were, since they wait for OK.
void TestPreferences::closeBoxKeepsOnlyTheInPlaceValues()
{
    auto w = open();
    QVERIFY(test::showActive(w.get()));
    test::typeAndLeave(entry(w.get(), "DefaultCategoryMem"), QStringLiteral("Clients"));
    box(w.get(), "ActiveAnnivAlarmsMem")->setChecked(false);
    box(w.get(), "GlobalEmailOn")->setChecked(false);
    box(w.get(), "EnableBKUP")->setChecked(false);
    test::typeAndLeave(entry(w.get(), "VarVertRpt1"), QStringLiteral("150"));
    QVERIFY(w->close());
    QVERIFY(m_test->prompter().asked().isEmpty());
    QCOMPARE(w->response(), Response::Cancelled);

    const Globals& g = m_test->ctx().globals;
    QCOMPARE(g.GloDefaultCategory.str(), QStringLiteral("Friends"));
    QCOMPARE(g.GloActivateAnniversaries.str(), QStringLiteral("On"));
    QCOMPARE(g.GlobalEmailOn.str(), QStringLiteral("Off"));
    QCOMPARE(g.EnableBKUP.str(), QStringLiteral("Off"));
    QCOMPARE(g.VarVertRpt1, qint16(150));
    // Nothing reached the settings file; the date of the next backup is left as it was.
    for (const char* name : {"Category", "ActivateAnniversaries", "ActivateEmail"})
        QCOMPARE(key("Preferences", name), QStringLiteral("<none>"));
    QCOMPARE(key("AutoBackup", "Enable30D_BKUP"), QStringLiteral("<none>"));
    // The switch is off, but resetting the date belongs to OK, so July 1 stands.
    QCOMPARE(g.LastBackup, Dates::fromMdy(7, 1, 2026));
}

// Both limits are allowed, so the rows sit on them and just past the lower one. A refused row
// expects 0, the default that is put back. 70000 does not fit the 16-bit field and must be
// refused, not cut down to fit.
void TestPreferences::nudges_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("value");
    QTest::newRow("-1000") << "-1000" << false << -1000;
    QTest::newRow("2000") << "2000" << false << 2000;
    QTest::newRow("-1001") << "-1001" << true << 0;
    QTest::newRow("2500") << "2500" << true << 0;
    QTest::newRow("beyond a 16-bit number") << "70000" << true << 0;
    QTest::newRow("not a number") << "far" << true << 0;
}

void TestPreferences::nudges()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    QFETCH(int, value);
    auto w = open();
    QVERIFY(test::showActive(w.get()));
    for (const char* name : {"VarHorizRpt1", "VarVertRpt1"}) {
        // Emptied for each entry, so that exactly one message is expected from the second entry as
        // well, not two in a row.
        m_test->prompter().clear();
        test::typeAndLeave(entry(w.get(), name), typed);
        if (refused) {
            QCOMPARE(m_test->prompter().titles(), QStringList{"Invalid Nudge Value"});
            QCOMPARE(m_test->prompter().lastText(),
                     QStringLiteral("Value must be between -1,000 and 2,000.|  |Default of 0 has "
                                    "been restored."));
            QCOMPARE(m_test->prompter().asked().first().customButtons, QStringList());
            QCOMPARE(entry(w.get(), name)->text(), QStringLiteral("0"));
        } else {
            QVERIFY(m_test->prompter().asked().isEmpty());
        }
    }
    QCOMPARE(m_test->ctx().globals.VarHorizRpt1, qint16(value));
    QCOMPARE(m_test->ctx().globals.VarVertRpt1, qint16(value));
    // The nudges reach the settings file at exit, as they stand.
    Settings::savePreserved(m_test->ini(), m_test->ctx().globals);
    QCOMPARE(key("Preserved", "VarHorizRpt1"), QString::number(value));
}

// Only "Friends" exists in the database. "Family" comes from the scripted pick and is never
// inserted, which makes it the unknown category for the later steps.
void TestPreferences::categoryLookup()
{
    Category known;
    known.Category = QStringLiteral("Friends");
    QVERIFY(m_test->db().insert(known));
    auto w = open();
    QVERIFY(test::showActive(w.get()));
    QLineEdit* category = entry(w.get(), "DefaultCategoryMem");

    // The button starts the list at the entry's category; a pick replaces it.
    m_pick = QStringLiteral("Family");
    auto* lookup = test::control<QPushButton>(w.get(), QStringLiteral("LookupCategory"));
    lookup->click();
    QCOMPARE(m_lookups, QStringList{"Friends"});
    QCOMPARE(category->text(), QStringLiteral("Family"));

    // Tabbing into the entry opens the list only for a category that does not exist; a cancelled
    // lookup keeps the typed text, which OK then keeps.
    m_pick.clear();
    // Focus is put on the button first so that Shift+Tab moves back into the entry, which relies
    // on the entry coming just before the button in the tab order.
    lookup->setFocus();
    QTest::keyClick(lookup, Qt::Key_Backtab, Qt::ShiftModifier);
    // The lookup may open only after the key event has been handled, so the count is polled: one
    // call from the click, a second for the unknown "Family".
    QTRY_COMPARE(m_lookups.size(), 2);
    QCOMPARE(m_lookups.last(), QStringLiteral("Family"));
    QCOMPARE(category->text(), QStringLiteral("Family"));
    category->setText(QStringLiteral("Friends"));
    lookup->setFocus();
    QTest::keyClick(lookup, Qt::Key_Backtab, Qt::ShiftModifier);
    // That nothing happens cannot be polled for. The event loop gets a short time in which a
    // delayed lookup would show itself, and the count must still be 2.
    QTest::qWait(20);
    QCOMPARE(m_lookups.size(), 2);

    // OK does not insist on a known category: the text is stored as it stands.
    category->setText(QStringLiteral("Nowhere"));
    pressOk(w.get());
    QCOMPARE(m_test->ctx().globals.GloDefaultCategory.str(), QStringLiteral("Nowhere"));
}

// The person has an address, so the switch is what differs between the two lists. The second list
// is built after OK, with the new setting in force.
void TestPreferences::emailOffHidesTheMailButton()
{
    People p;
    p.LastName = QStringLiteral("Mailer");
    p.EmailAddress = QStringLiteral("mailer@example.com");
    QVERIFY(m_test->db().insert(p));
    {
        BrowsePeople2 before(m_test->ctx());
        QVERIFY(before.mailButtonShown());
    }
    {
        auto w = open();
        box(w.get(), "GlobalEmailOn")->setChecked(false);
        pressOk(w.get());
    }
    BrowsePeople2 after(m_test->ctx());
    QVERIFY(!after.mailButtonShown());
    QCOMPARE(key("Preferences", "ActivateEmail"), QStringLiteral("Off"));
}

// The windows need a full QApplication, which this macro sets up in a widgets build. The moc file
// has to be included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
