/*
 * Tests the CallList window against a test database and a clock the tests can set. Records go in
 * through due() and add(), the window is built on the context, and names() and shown() read back
 * what it displays. The list holds people whose next call falls on or before a bound three days
 * after today, overdue ones included. It reads the database when built, at each timer tick and
 * after a form call, so a change made elsewhere appears only with the next tick. The clock and the
 * records must be in place before the window is built, unless the test is about the timer.
 */
#include "calls/CallList.h"

#include "TestSupport.h"
#include "widgets/BrowseModel.h"

#include <QBrush>
#include <QLabel>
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

// Makes a person with just the fields the list needs. A nextCall of 0 means that no call is
// planned. LastName and FullName are the same, so one name identifies the row.
People due(const QString& last, Date nextCall, const QString& purpose = {})
{
    People p;
    p.LastName = last;
    p.FullName = last;
    p.NextCall = nextCall;
    p.CallPurpose = purpose;
    p.CompanyName = QStringLiteral("Acme");
    return p;
}

// Reads the first field of each row in display order, so comparing the result checks both which
// calls are listed and how they are sorted.
QStringList names(const CallList& w)
{
    QStringList out;
    for (int r = 0; r < w.callCount(); ++r)
        out << w.list()->browseModel()->fieldsAt(r).value(0).toString();
    return out;
}

QString shown(const CallList& w, const char* name)
{
    return w.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(w, Qt::Key(key), mods);
}

} // namespace

class TestCallList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void listedAndColoured();
    void emptyList();
    void followsChangesAtTheTimer();
    void changeOpensTheNameForm();
    void insertAndDeleteDoNothing();
    void window();

private:
    void add(QList<People> people);
    std::unique_ptr<TestContext> m_test;
};

// Gives each test a new context with today set to 10 March 2026, which puts the bound at 13 March.
void TestCallList::init()
{
    m_test = std::make_unique<TestContext>();
    m_test->clock().set(mdy(3, 10, 2026));
}

void TestCallList::cleanup()
{
    m_test.reset();
}

// Works on its own copy of the list, so what insert() writes into a record does not reach the
// caller. A failed QVERIFY here leaves only this function; the test goes on with the failure
// recorded.
void TestCallList::add(QList<People> people)
{
    for (People& p : people)
        QVERIFY(m_test->db().insert(p));
}

void TestCallList::listedAndColoured()
{
    // Absent is one day past the bound and Never has no date, so both stay out. Red is more than a
    // year overdue and still listed: there is no lower limit besides having a date.
    add({due("Green", mdy(3, 13, 2026), "Renewal"), due("Absent", mdy(3, 14, 2026)),
         due("Black", mdy(3, 10, 2026)), due("Red", mdy(1, 1, 2025), "Overdue since last year"),
         due("Never", 0, "no date"), due("Adams", mdy(3, 10, 2026))});
    CallList w(m_test->ctx());
    QCOMPARE(w.varCallEnd(), mdy(3, 13, 2026));
    // Next call first, then last name.
    QCOMPARE(names(w), (QStringList{"Red", "Adams", "Black", "Green"}));
    QCOMPARE(shown(w, "CallCount"), QStringLiteral("4"));
    auto colour = [&w](int row) {
        return w.list()->model()->index(row, 1).data(Qt::ForegroundRole).value<QBrush>().color();
    };
    // Red marks a call before today and dark green one after today. A call due today has no colour
    // of its own, so the model returns an invalid value and the view keeps its normal text colour.
    QCOMPARE(colour(0), QColor(Qt::red));
    QVERIFY(!w.list()->model()->index(1, 1).data(Qt::ForegroundRole).isValid());
    QCOMPARE(colour(3), QColor(0, 0x80, 0));
    // The highlighted row takes its text colour from a separate role, which must carry the same
    // green or the colour would be lost on selection.
    QCOMPARE(w.list()->model()->index(3, 1).data(BrowseModel::SelectedTextRole).value<QColor>(),
             QColor(0, 0x80, 0));
    // Only the Next Call column is coloured.
    QVERIFY(!w.list()->model()->index(0, 0).data(Qt::ForegroundRole).isValid());
    QCOMPARE(w.list()->model()->index(3, 1).data().toString().trimmed(),
             QStringLiteral("03/13/2026"));

    // The purpose of the highlighted call is shown below the list.
    QCOMPARE(shown(w, "PEO:CallPurpose"), QStringLiteral("Overdue since last year"));
    // The purpose follows the highlight, not only the first row shown when the window opens.
    w.list()->setCurrentRow(3);
    QCOMPARE(shown(w, "PEO:CallPurpose"), QStringLiteral("Renewal"));
}

void TestCallList::emptyList()
{
    // 1 April is past the bound and 0 is no date, so records exist but none is listed. The purpose
    // must then be blank.
    add({due("Later", mdy(4, 1, 2026)), due("Never", 0)});
    CallList w(m_test->ctx());
    QCOMPARE(w.callCount(), 0);
    QCOMPARE(shown(w, "CallCount"), QStringLiteral("0"));
    QCOMPARE(shown(w, "PEO:CallPurpose"), QString());
}

void TestCallList::followsChangesAtTheTimer()
{
    People moved = due("Moved", mdy(3, 11, 2026));
    add({moved});
    // Reads the stored record back, because add() inserted a copy and update() needs to know which
    // row to change.
    moved = m_test->db().select<People>().first();
    CallList w(m_test->ctx());
    QCOMPARE(w.timer()->interval(), 10000);
    QVERIFY(w.timer()->isActive());
    QCOMPARE(names(w), QStringList{"Moved"});

    // Another window moves the call away and adds one: the next tick shows it.
    moved.NextCall = mdy(5, 1, 2026);
    QVERIFY(m_test->db().update(moved));
    add({due("New", mdy(3, 12, 2026))});
    // No tick has come yet, so the list still shows the old state.
    QCOMPARE(names(w), QStringList{"Moved"});
    // The timer's own tick, made short so that the test need not wait ten seconds.
    w.timer()->start(1);
    // Waits in the event loop, without which the timer could not fire. It keeps the short
    // interval, so the second wait below needs no new start.
    QTRY_COMPARE(names(w), QStringList{"New"});
    QCOMPARE(shown(w, "CallCount"), QStringLiteral("1"));

    // Midnight passes: the bound moves with the day.
    add({due("Friday", mdy(3, 16, 2026))});
    // With today on the 13th the bound moves to the 16th. New, due on the 12th, is now overdue but
    // stays listed.
    m_test->clock().set(mdy(3, 13, 2026));
    QTRY_COMPARE(names(w), (QStringList{"New", "Friday"}));
    QCOMPARE(w.varCallEnd(), mdy(3, 16, 2026));
}

void TestCallList::changeOpensTheNameForm()
{
    add({due("First", mdy(3, 9, 2026)), due("Second", mdy(3, 10, 2026))});
    CallList w(m_test->ctx());
    QList<QPair<Request, QString>> calls;
    // Stands in for the real form: it notes the request and the person it was given, then updates
    // the record as the form would.
    w.formCall = [&](AppContext& ctx, Request r, People& buffer, QWidget*, bool) {
        calls.append({r, buffer.LastName.str()});
        // The call is done: the user clears the date.
        buffer.NextCall = 0;
        return ctx.db.update(buffer) ? Response::Completed : Response::Cancelled;
    };
    w.list()->setCurrentRow(1);
    press(w.list(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().first, Request::Change);
    // Row 1 is the later of the two calls, so this shows that the highlighted person was passed
    // on, not the first one.
    QCOMPARE(calls.first().second, QStringLiteral("Second"));
    // The list is read again at once, and its timer runs again.
    QCOMPARE(names(w), QStringList{"First"});
    QVERIFY(w.timer()->isActive());
}

void TestCallList::insertAndDeleteDoNothing()
{
    add({due("Only", mdy(3, 10, 2026))});
    CallList w(m_test->ctx());
    bool called = false;
    w.formCall = [&](AppContext&, Request, People&, QWidget*, bool) {
        called = true;
        return Response::Completed;
    };
    press(w.list(), Qt::Key_Insert);
    press(w.list(), Qt::Key_Delete);
    QVERIFY(!called);
    // Delete must not even ask for confirmation, so no question may have been recorded.
    QVERIFY(m_test->prompter().asked().isEmpty());
    QCOMPARE(m_test->db().count(People::table()), 1);
    // The keys, the buttons and the toolbar have to agree: only Change is offered.
    QVERIFY(!w.buttons()->isEnabled(BrowseCommand::Insert));
    QVERIFY(!w.buttons()->isEnabled(BrowseCommand::Delete));
    QVERIFY(w.buttons()->isEnabled(BrowseCommand::Change));
    const ToolbarActions a = w.toolbarActions();
    QVERIFY(!a.testFlag(ToolbarAction::Insert) && !a.testFlag(ToolbarAction::Delete));
    QVERIFY(a.testFlag(ToolbarAction::Change));
}

void TestCallList::window()
{
    CallList w(m_test->ctx());
    QCOMPARE(w.windowTitle(), QStringLiteral("Call List"));
    QCOMPARE(w.list()->objectName(), QStringLiteral("Browse:1"));
    QCOMPARE(w.list()->statusTip(), QStringLiteral("Upcoming Calls"));
    QCOMPARE(w.list()->toolTip().split(QLatin1Char('\n')).size(), 5);
    // The window is never shown, so isVisible() would be false for everything. isVisibleTo() tells
    // whether a button would appear once the window does. Change has no visible button here,
    // though the command stays enabled.
    for (const char* name : {"Insert", "Change", "Delete"})
        QVERIFY(!w.findChild<QWidget*>(QString::fromLatin1(name))->isVisibleTo(&w));
    QVERIFY(w.findChild<QWidget*>(QStringLiteral("Close"))->isVisibleTo(&w));
    QCOMPARE(w.list()->model()->columnCount(), 5);
    QCOMPARE(w.list()->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("Next Call"));
    QLabel* purpose = w.findChild<QLabel*>(QStringLiteral("PEO:CallPurpose"));
    QVERIFY(purpose->font().bold());
    QCOMPARE(purpose->palette().color(QPalette::WindowText), QColor(Qt::blue));
}

QTEST_MAIN(TestCallList)
#include "tst_calllist.moc"
