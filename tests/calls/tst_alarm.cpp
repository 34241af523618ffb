/*
 * Checks the birthday and anniversary reminders at three levels: the day bounds and colours,
 * AlarmState driven tick by tick without a window, and AlarmList with records in a test database,
 * alone or inside the main frame. Each test gets a fresh TestContext from init(), with its clock,
 * database, settings and prompter, and cleanup() drops it. Tests move time on by setting the clock
 * or calling tick(). A reply to a message box is queued before the step that raises it.
 */
#include "calls/AlarmList.h"

#include "TestSupport.h"
#include "data/Derived.h"
#include "shell/Main.h"
#include "widgets/BrowseModel.h"
#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kenby;
using test::TestContext;

namespace {

Date mdy(int m, int d, int y)
{
    return Dates::fromMdy(m, d, y);
}

// A person born on `birthday` (any year), saved in `savedIn`.
People born(const QString& last, Date birthday, int savedIn = 2026, Date anniversary = 0)
{
    People p;
    p.LastName = last;
    p.FirstName = QStringLiteral("Pat");
    p.Birthday = birthday;
    p.Anniversary = anniversary;
    // Runs after both dates are set, because the day numbers are derived from the record as it
    // stands.
    Derived::daysOfYear(p, Dates::fromMdy(1, 1, savedIn));
    return p;
}

// Reads field 0 of the rows from the top down, so a comparison checks the order as well as the
// names.
QStringList lastNames(const AlarmList& w)
{
    QStringList out;
    for (int r = 0; r < w.listed(); ++r)
        out << w.list()->browseModel()->fieldsAt(r).value(0).toString();
    return out;
}

// For the selection roles of BrowseModel, read as a plain QColor. Column 2 is the date column, the
// one that is coloured.
QColor cellColour(const AlarmList& w, int row, int role)
{
    return w.list()->model()->index(row, 2).data(role).value<QColor>();
}

// For Qt's own foreground and background roles, read as a QBrush.
QColor brushColour(const AlarmList& w, int row, int role)
{
    return w.list()->model()->index(row, 2).data(role).value<QBrush>().color();
}

const int kOk = AlarmList::ReminderOk;
const int kSnooze = AlarmList::ReminderSnooze;

} // namespace

class TestAlarm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void bounds_data();
    void bounds();
    void urgency();

    void snoozeComesBackOnTheEleventhTick();
    void okSilencesUntilTheNextDay();
    void newDayRemindsAgain();
    void switchedOffHidesAndStaysQuiet();
    void nothingListedNeverReminds();
    void oneReminderAtATime();

    void listing_data();
    void listing();
    void coloursByDay();
    void anniversaryWindow();
    void windowOpensHiddenAndShowsAtTick();
    void reminderMessage();
    void closeAsksAndStartsANewCopy_data();
    void closeAsksAndStartsANewCopy();
    void frameClosingClosesSilently();
    void inTheFrame();

private:
    std::unique_ptr<AlarmList> openBirthdays();
    AlarmState state(qint32 Globals::*snooze = &Globals::GloBDaySnooze);

    std::unique_ptr<TestContext> m_test;
};

void TestAlarm::init()
{
    m_test = std::make_unique<TestContext>();
    // Day 69 of the year (31 + 28 + 10), which the expectations count from unless a test sets
    // another date.
    m_test->clock().set(mdy(3, 10, 2026));
}

void TestAlarm::cleanup()
{
    m_test.reset();
}

std::unique_ptr<AlarmList> TestAlarm::openBirthdays()
{
    return std::make_unique<AlarmList>(m_test->ctx(), birthdayDesign());
}

// Takes the birthday switches but lets the caller choose the counter in Globals, so that two
// states in one test need not count in the same field.
AlarmState TestAlarm::state(qint32 Globals::*snooze)
{
    AlarmSwitches s = birthdayDesign().switches;
    s.snooze = snooze;
    return AlarmState(m_test->ctx().globals, m_test->clock(), s);
}

// The rows expect low three days before today but not under 1, and high six days after today
// without a cut at the year's end: day 69 gives 66 to 75, and 27 December, day 361, gives 358 to
// 367.
void TestAlarm::bounds_data()
{
    QTest::addColumn<Date>("today");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<QList<int>>("listed");
    QTest::addColumn<QList<int>>("notListed");

    QTest::newRow("2 January") << mdy(1, 2, 2026) << 1 << 8 << QList<int>{1, 2, 5, 8}
                               << QList<int>{0, 9, 364, 365};
    QTest::newRow("3 January: never before 1 January")
        << mdy(1, 3, 2026) << 1 << 9 << QList<int>{1, 9} << QList<int>{0, 10, 365};
    QTest::newRow("4 January: three days back")
        << mdy(1, 4, 2026) << 1 << 10 << QList<int>{1, 10} << QList<int>{11};
    QTest::newRow("10 March") << mdy(3, 10, 2026) << 66 << 75 << QList<int>{66, 69, 75}
                              << QList<int>{1, 65, 76};
    // Here high already passes 365 by two, yet days 1 and 5 stay out: January is let in only from
    // the next day on.
    QTest::newRow("27 December") << mdy(12, 27, 2026) << 358 << 367 << QList<int>{358, 365}
                                 << QList<int>{0, 1, 5, 357};
    // High passes the year's end by three, yet January days up to 5 are admitted: the January part
    // is a fixed range and does not follow from high.
    QTest::newRow("28 December, non-leap year: 359 to 365 and 1 to 5 January")
        << mdy(12, 28, 2026) << 359 << 368 << QList<int>{359, 362, 365, 1, 5}
        << QList<int>{0, 6, 358};
    // Today is day 366, so high passes the year's end by six, and still day 6 stays out.
    QTest::newRow("31 December, leap year")
        << mdy(12, 31, 2028) << 363 << 372 << QList<int>{363, 366, 1, 5} << QList<int>{0, 6, 362};
}

void TestAlarm::bounds()
{
    QFETCH(Date, today);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(QList<int>, listed);
    QFETCH(QList<int>, notListed);
    const AlarmBounds b = AlarmBounds::on(today);
    QCOMPARE(b.low, low);
    QCOMPARE(b.high, high);
    // The day is given as the message, since a failure inside the loop would not tell which one it
    // was.
    for (int day : listed)
        QVERIFY2(b.admits(day), qPrintable(QString::number(day)));
    for (int day : notListed)
        QVERIFY2(!b.admits(day), qPrintable(QString::number(day)));
}

void TestAlarm::urgency()
{
    const AlarmBounds b = AlarmBounds::on(mdy(3, 10, 2026)); // day 69
    // Days up to today are due, the day after is tomorrow and anything beyond is later; with today
    // at 69 the edges are 69, 70 and 71.
    QCOMPARE(alarmUrgency(66, b), AlarmUrgency::Due);
    QCOMPARE(alarmUrgency(69, b), AlarmUrgency::Due);
    QCOMPARE(alarmUrgency(70, b), AlarmUrgency::Tomorrow);
    QCOMPARE(alarmUrgency(71, b), AlarmUrgency::Later);
    // From 28 December the January days compare as numbers: due.
    QCOMPARE(alarmUrgency(3, AlarmBounds::on(mdy(12, 28, 2026))), AlarmUrgency::Due);

    // A due row looks the same whether selected or not, while tomorrow's row swaps its blue and
    // yellow when selected.
    const RowColours due = alarmColours(AlarmUrgency::Due);
    QCOMPARE(due.text, QColor(Qt::blue));
    QCOMPARE(due.background, QColor(Qt::red));
    QCOMPARE(due.selectedText, QColor(Qt::blue));
    QCOMPARE(due.selectedBackground, QColor(Qt::red));
    const RowColours tomorrow = alarmColours(AlarmUrgency::Tomorrow);
    QCOMPARE(tomorrow.text, QColor(Qt::blue));
    QCOMPARE(tomorrow.background, QColor(Qt::yellow));
    QCOMPARE(tomorrow.selectedText, QColor(Qt::yellow));
    QCOMPARE(tomorrow.selectedBackground, QColor(Qt::blue));
    const RowColours later = alarmColours(AlarmUrgency::Later);
    // Invalid colours mean that the row has none of its own.
    QVERIFY(!later.text.isValid() && !later.background.isValid());
}

// Snooze sets the counter to 10 and ten quiet ticks use it up, so the reminder returns on the one
// after them.
void TestAlarm::snoozeComesBackOnTheEleventhTick()
{
    AlarmState s = state();
    s.open(2);
    AlarmState::Tick first = s.tick(2);
    QVERIFY(first.remind);
    QCOMPARE(first.show, AlarmState::Show::Show);
    // This flag is shared by the reminders and stays "Yes" until answer() is called; meanwhile
    // another reminder has to wait.
    QCOMPARE(m_test->ctx().globals.GloAlarmShowing.str(), QStringLiteral("Yes"));
    s.answer(AlarmState::Answer::Snooze);
    QCOMPARE(m_test->ctx().globals.GloAlarmShowing.str(), QStringLiteral("No"));
    QCOMPARE(s.snooze(), 10);
    for (int i = 1; i <= 10; ++i) {
        const AlarmState::Tick t = s.tick(2);
        QVERIFY2(!t.remind, qPrintable(QString::number(i)));
        QCOMPARE(t.show, AlarmState::Show::Keep); // snoozed: the window is left as it is
    }
    QVERIFY(s.tick(2).remind);
}

void TestAlarm::okSilencesUntilTheNextDay()
{
    AlarmState s = state();
    s.open(1);
    QVERIFY(s.tick(1).remind);
    s.answer(AlarmState::Answer::Ok);
    // OK moves the alarm date to tomorrow instead of setting a counter.
    QCOMPARE(s.alarmDate(), mdy(3, 11, 2026));
    // Far more ticks than a snooze lasts, so the silence must come from the date.
    for (int i = 0; i < 50; ++i)
        QVERIFY(!s.tick(3).remind);
    // A person added meanwhile is listed, but the list hides only when it empties.
    QCOMPARE(s.tick(3).show, AlarmState::Show::Keep);
    // An emptied list hides the window even on a day already acknowledged.
    QCOMPARE(s.tick(0).show, AlarmState::Show::Hide);
    m_test->clock().set(mdy(3, 11, 2026));
    const AlarmState::Tick t = s.tick(3);
    QVERIFY(t.remind);
    QCOMPARE(t.show, AlarmState::Show::Show);
}

void TestAlarm::newDayRemindsAgain()
{
    // Snoozed late in the evening, or nothing listed all day: the next day reminds again.
    AlarmState s = state();
    s.open(1);
    QVERIFY(s.tick(1).remind);
    s.answer(AlarmState::Answer::Snooze);
    // Only one of the ten snoozed ticks has passed, so the reminder below comes from the new date
    // and not from the counter.
    QVERIFY(!s.tick(1).remind);
    m_test->clock().set(mdy(3, 11, 2026));
    QVERIFY(s.tick(1).remind);
    QCOMPARE(s.alarmDate(), mdy(3, 11, 2026));

    // Counts in the other field, so the ticks of the first state leave its counter alone.
    AlarmState quiet = state(&Globals::GloAnnivSnooze);
    quiet.open(0);
    // The reminder raised just above was not answered, so the flag still says "Yes"; left that
    // way, it would hold this state back too.
    m_test->ctx().globals.GloAlarmShowing = QStringLiteral("No");
    QCOMPARE(quiet.tick(0).show, AlarmState::Show::Hide);
    // Days go by (the machine slept over two of them): the first tick with someone listed
    // reminds.
    m_test->clock().set(mdy(3, 14, 2026));
    // Its last tick was three days ago, so a new day must be noticed even when the dates do not
    // follow one another.
    QVERIFY(quiet.tick(2).remind);
}

void TestAlarm::switchedOffHidesAndStaysQuiet()
{
    Globals& g = m_test->ctx().globals;
    AlarmState s = state();
    g.GloActivateBirthdays = QStringLiteral("Off");
    // Three people are listed, but the switch outweighs them.
    QVERIFY(s.open(3).hide);
    for (int i = 0; i < 3; ++i) {
        const AlarmState::Tick t = s.tick(3);
        QCOMPARE(t.show, AlarmState::Show::Hide);
        QVERIFY(!t.remind);
    }
    // A reminder that is switched off must not hold the shared flag, or it would keep the other
    // one waiting.
    QCOMPARE(g.GloAlarmShowing.str(), QStringLiteral("No"));
    // Any value but "Off" is on: the next tick shows it and reminds.
    g.GloActivateBirthdays = QStringLiteral("on");
    // No second open() is needed, as the switch is read at each tick.
    const AlarmState::Tick t = s.tick(3);
    QCOMPARE(t.show, AlarmState::Show::Show);
    QVERIFY(t.remind);
}

void TestAlarm::nothingListedNeverReminds()
{
    AlarmState s = state();
    QVERIFY(s.open(0).hide);
    for (int i = 0; i < 5; ++i) {
        const AlarmState::Tick t = s.tick(0);
        QVERIFY(!t.remind);
        QCOMPARE(t.show, AlarmState::Show::Hide);
    }
    // The counter ran on meanwhile; a person listed later still reminds at once.
    QVERIFY(s.snooze() < 0);
    // A counter below 0 counts as run out; a check for exactly 0 would have missed its moment.
    QVERIFY(s.tick(1).remind);
}

// Both states work on the same Globals: each has its own counter, but GloAlarmShowing is common to
// them and lets one message up at a time.
void TestAlarm::oneReminderAtATime()
{
    AlarmState birthdays = state();
    AlarmSwitches as = anniversaryDesign().switches;
    AlarmState anniversaries(m_test->ctx().globals, m_test->clock(), as);
    birthdays.open(1);
    anniversaries.open(1);
    QVERIFY(birthdays.tick(1).remind);
    // While the birthday message is up the other window waits, its counter running below 0.
    for (int i = 0; i < 3; ++i)
        QVERIFY(!anniversaries.tick(1).remind);
    // It starts at 0 and each of the three waiting ticks takes one off.
    QCOMPARE(m_test->ctx().globals.GloAnnivSnooze, -3);
    birthdays.answer(AlarmState::Answer::Ok);
    // The answer cleared the flag, and with the counter already run out the very next tick
    // reminds.
    QVERIFY(anniversaries.tick(1).remind);
    QVERIFY(!birthdays.tick(1).remind);
}

void TestAlarm::listing_data()
{
    QTest::addColumn<Date>("today");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("2 January") << mdy(1, 2, 2027)
                               << QStringList{"Jan1", "Jan2", "Jan5", "Jan6", "Jan8"};
    QTest::newRow("27 December") << mdy(12, 27, 2026)
                                 << QStringList{"Dec24", "Dec25", "Dec30", "Dec31"};
    // January comes first because the list is ordered by day number and not by which day is
    // nearer. Dec24, day 358, lies under the low bound of 359, and Jan6 is past the five January
    // days.
    QTest::newRow("28 December") << mdy(12, 28, 2026)
                                 << QStringList{"Jan1", "Jan2", "Jan5", "Dec25", "Dec30", "Dec31"};
}

void TestAlarm::listing()
{
    QFETCH(Date, today);
    QFETCH(QStringList, listed);
    Database& db = m_test->db();
    // Dec24 was born in a leap year, where that date is day 359; it must be counted as 358, in the
    // year of saving, to be missing on 28 December. Nobody has no birthday and is expected on none
    // of the days.
    QList<People> people = {
        born("Jan1", mdy(1, 1, 1970)),
        born("Jan2", mdy(1, 2, 1980)),
        born("Jan5", mdy(1, 5, 1990)),
        born("Jan6", mdy(1, 6, 1990)),
        born("Jan8", mdy(1, 8, 1990)),
        born("Jan9", mdy(1, 9, 1990)),
        born("Dec24", mdy(12, 24, 1960)),
        born("Dec25", mdy(12, 25, 1960)),
        born("Dec30", mdy(12, 30, 1975)),
        born("Dec31", mdy(12, 31, 1975)),
        born("Nobody", 0),
    };
    for (People& p : people)
        QVERIFY(db.insert(p));
    // Set before the window is made, because the names are compared without a tick in between.
    m_test->clock().set(today);
    auto w = openBirthdays();
    QCOMPARE(lastNames(*w), listed);
    QCOMPARE(w->findChild<QLabel*>(QStringLiteral("BDayCount"))->text(),
             QString::number(listed.size()));
}

void TestAlarm::coloursByDay()
{
    Database& db = m_test->db();
    // Days 67, 69, 70 and 72, all within the bounds 66 to 75 of day 69, so the four rows differ in
    // colour only by urgency.
    QList<People> people = {born("Past", mdy(3, 8, 1970)), born("Today", mdy(3, 10, 1980)),
                            born("Tomorrow", mdy(3, 11, 1990)), born("Later", mdy(3, 13, 1990))};
    for (People& p : people)
        QVERIFY(db.insert(p));
    auto w = openBirthdays();
    QCOMPARE(lastNames(*w), (QStringList{"Past", "Today", "Tomorrow", "Later"}));
    for (int row : {0, 1}) {
        QCOMPARE(brushColour(*w, row, Qt::ForegroundRole), QColor(Qt::blue));
        QCOMPARE(brushColour(*w, row, Qt::BackgroundRole), QColor(Qt::red));
        QCOMPARE(cellColour(*w, row, BrowseModel::SelectedBackgroundRole), QColor(Qt::red));
    }
    QCOMPARE(brushColour(*w, 2, Qt::BackgroundRole), QColor(Qt::yellow));
    QCOMPARE(cellColour(*w, 2, BrowseModel::SelectedTextRole), QColor(Qt::yellow));
    QCOMPARE(cellColour(*w, 2, BrowseModel::SelectedBackgroundRole), QColor(Qt::blue));
    // A later day gives no value at all for the role, so the view paints the cell in its usual
    // colours.
    QVERIFY(!w->list()->model()->index(3, 2).data(Qt::BackgroundRole).isValid());
    // Only the date column carries colours.
    QVERIFY(!w->list()->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
}

void TestAlarm::anniversaryWindow()
{
    // Wed has an anniversary within the bounds but a birthday far outside them, and Single has a
    // birthday today and no anniversary. A list that went by the wrong date would show the wrong
    // one of the two.
    People married = born("Wed", mdy(7, 1, 1970), 2026, mdy(3, 12, 2001));
    People single = born("Single", mdy(3, 10, 1970));
    QVERIFY(m_test->db().insert(married));
    QVERIFY(m_test->db().insert(single));
    AlarmList w(m_test->ctx(), anniversaryDesign());
    QCOMPARE(w.windowTitle(), QStringLiteral("Anniversary List"));
    QCOMPARE(lastNames(w), QStringList{"Wed"});
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("AnnivCount"))->text(), QStringLiteral("1"));
    QCOMPARE(w.timer()->interval(), 153330);
    QCOMPARE(openBirthdays()->timer()->interval(), 130000);
}

// The timer's 130 seconds do not pass within the test, so it calls tick() itself.
void TestAlarm::windowOpensHiddenAndShowsAtTick()
{
    auto w = openBirthdays();
    w->show();
    // Nothing listed: it hides at its first tick, and stays running.
    w->tick();
    QVERIFY(w->isOffScreen());
    People p = born("Soon", mdy(3, 12, 1970));
    QVERIFY(m_test->db().insert(p));
    m_test->prompter().answer(kOk);
    // The person was added after the window opened, so this tick has to read the list again before
    // it decides to show and remind.
    w->tick();
    QCOMPARE(w->listed(), 1);
    QVERIFY(!w->isOffScreen());
    QCOMPARE(m_test->prompter().asked().size(), 1);
}

void TestAlarm::reminderMessage()
{
    People p = born("Soon", mdy(3, 12, 1970));
    QVERIFY(m_test->db().insert(p));
    auto w = openBirthdays();
    // Opening sets the alarm date to today, which makes the first tick remind.
    QCOMPARE(w->state().alarmDate(), mdy(3, 10, 2026));
    // No reminder before the first tick.
    QVERIFY(m_test->prompter().asked().isEmpty());
    m_test->prompter().answer(kSnooze);
    w->tick();
    QCOMPARE(m_test->prompter().asked().size(), 1);
    const Message& m = m_test->prompter().asked().first();
    QCOMPARE(m.title, QStringLiteral("Kenby Birthdays"));
    QCOMPARE(m.text, QStringLiteral("         New Birthdays to review...|  |         Please "
                                    "acknowledge or postpone..."));
    QCOMPARE(m.customButtons, (QStringList{"&OK", "&Snooze (10)"}));
    QCOMPARE(m.defaultButton, kOk);
    // A picture that cannot be loaded gives a null pixmap of width 0, so a wrong path fails here.
    QVERIFY(QPixmap(m.iconPicture).width() > 0);
    QCOMPARE(m_test->ctx().globals.GloBDaySnooze, 10);
    QCOMPARE(m_test->ctx().globals.GloAlarmShowing.str(), QStringLiteral("No"));
    // The snooze of 10 is used up here without a second message; the tick after the loop brings
    // it.
    for (int i = 0; i < 10; ++i)
        w->tick();
    QCOMPARE(m_test->prompter().asked().size(), 1);
    m_test->prompter().answer(kOk);
    w->tick();
    QCOMPARE(m_test->prompter().asked().size(), 2);
    QCOMPARE(w->state().alarmDate(), mdy(3, 11, 2026));
    QVERIFY(!w->isOffScreen());
    // Acknowledged until 11 March, the window stays in view but asks no more.
    w->tick();
    QCOMPARE(m_test->prompter().asked().size(), 2);
}

void TestAlarm::closeAsksAndStartsANewCopy_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("minimize");
    QTest::newRow("OK") << int(AlarmList::CloseOk) << 0;
    QTest::newRow("Minimize") << int(AlarmList::CloseMinimize) << 1;
}

void TestAlarm::closeAsksAndStartsANewCopy()
{
    QFETCH(int, answer);
    QFETCH(int, minimize);
    Globals& g = m_test->ctx().globals;
    // Starts at the opposite of the expected value, 1 for OK and 0 for Minimize, so the check
    // below proves that closing wrote it.
    g.GloBDayMinimize = 1 - minimize;
    auto w = openBirthdays();
    w->show();
    m_test->prompter().answer(answer);
    // The close is accepted in spite of the message's wording: this window does go, and a new copy
    // takes its place.
    QVERIFY(w->close());
    QCOMPARE(m_test->prompter().titles(), QStringList{"Alarms Window"});
    const Message& m = m_test->prompter().asked().first();
    QCOMPARE(m.customButtons, (QStringList{"&OK", "&Minimize"}));
    QVERIFY(m.text.startsWith("         The Birthday list window can not be closed.|  |"));
    QCOMPARE(g.GloBDayMinimize, minimize);
    // The start comes only once the event loop runs, hence the wait. The test's starter just notes
    // the name, so the copy is built by hand below.
    QTRY_COMPARE(m_test->starter().started, QStringList{"BirthdayList"});

    // The new copy opens minimized when the user asked for it.
    People p = born("Soon", mdy(3, 12, 1970));
    // Someone has to be listed, since an empty list would hide the copy.
    QVERIFY(m_test->db().insert(p));
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    auto* copy = new AlarmList(m_test->ctx(), birthdayDesign());
    QMdiSubWindow* sub = area.addSubWindow(copy);
    sub->show();
    // Waits because the copy may be minimized only after it has been shown.
    QTRY_COMPARE(sub->isMinimized(), minimize == 1);
}

void TestAlarm::frameClosingClosesSilently()
{
    auto w = openBirthdays();
    w->show();
    // Must be set before close(), which decides by it whether to ask and start again.
    m_test->ctx().frameClosing = true;
    QVERIFY(w->close());
    QVERIFY(m_test->prompter().asked().isEmpty());
    // Gives a delayed start time to show up; checked at once, the list would be empty either way.
    QTest::qWait(10);
    QVERIFY(m_test->starter().started.isEmpty());
}

void TestAlarm::inTheFrame()
{
    People p = born("Soon", mdy(3, 12, 1970));
    QVERIFY(m_test->db().insert(p));
    // A frame with room for the reminders' designed places.
    m_test->ini().write(QStringLiteral("Main"), QStringLiteral("Width"), QStringLiteral("1200"));
    m_test->ini().write(QStringLiteral("Main"), QStringLiteral("Height"), QStringLiteral("900"));
    Main frame(m_test->ctx());
    frame.setStartupProcedures({"BirthdayList", "AnniversaryList"});
    frame.open();
    // Collects the windows anew at each call, as closing and restarting changes them. The area
    // lists them in order of creation, so the birthday window is first at the start and its new
    // copy is last after the restart.
    auto alarms = [&frame] {
        QList<QMdiSubWindow*> out;
        for (QMdiSubWindow* sub : frame.area()->subWindowList())
            if (qobject_cast<AlarmList*>(sub->widget()))
                out << sub;
        return out;
    };
    // The startup procedures may open only once the event loop runs.
    QTRY_COMPARE(alarms().size(), 2);
    QMdiSubWindow* birthdays = alarms().first();
    // Listed: shown at the place it was designed for; nothing listed: hidden.
    QVERIFY(birthdays->isVisible());
    const DialogUnits du(Fonts::standard());
    // The designed place is in dialog units, which depend on the font, so it is converted with the
    // standard font before comparing.
    QCOMPARE(birthdays->pos(), du.point(1, 220));
    QVERIFY(!alarms().last()->isVisible());
    // A window without an icon of its own reports the application's, so differing keys show that
    // one was set.
    QVERIFY(birthdays->windowIcon().cacheKey() != QApplication::windowIcon().cacheKey());

    // Closed by the user: the message, then a new, minimized copy in its place.
    m_test->prompter().answer(AlarmList::CloseMinimize);
    birthdays->close();
    QCOMPARE(m_test->prompter().titles(), QStringList{"Alarms Window"});
    QTRY_COMPARE(alarms().size(), 2);
    // There were two windows before the close as well, so the count alone proves little; the
    // minimized state and the name below tell that the last one is the new copy.
    QTRY_VERIFY(alarms().last()->isMinimized());
    QCOMPARE(alarms().last()->widget()->objectName(), QStringLiteral("BirthdayList"));

    // The frame closes: the reminders go with it, without a word and without new copies.
    m_test->prompter().clear();
    // The earlier message was cleared first, so anything found in the prompter afterwards comes
    // from closing the frame.
    QVERIFY(frame.close());
    QVERIFY(m_test->prompter().asked().isEmpty());
    // Long enough for a delayed start to run, so that a new copy would be seen in the check that
    // follows.
    QTest::qWait(20);
    QVERIFY(alarms().isEmpty());
}

QTEST_MAIN(TestAlarm)
#include "tst_alarm.moc"
