/*
 * Drives a browse list and the window around it with simulated keys, mouse, scroll bars and
 * toolbar calls, and checks the rows, the highlight and the commands that result. Each test gets a
 * new TestContext, fills its database through the insert helpers, then builds a Harness, a
 * LongList or a bare BrowseList over it. Rows must be inserted before a list reloads, or it does
 * not show them. Results are read through the whole list's model, whose row numbers count from the
 * list's first row, while the view works on a RowWindow whose rows are offset by first().
 */
#include "TestSupport.h"

#include "data/Records.h"
#include "widgets/BrowseDelegate.h"
#include "widgets/BrowseWindow.h"
#include "widgets/DialogUnits.h"
#include "widgets/RowWindow.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

using namespace kenby;

namespace {

// Inserts the whole batch in one transaction, in the order given, so any sorting the tests see
// comes from the key. A QVERIFY that fails in a helper returns from the helper alone: the failure
// is recorded, but the calling test runs on with fewer rows.
void addCategories(Database& db, const QStringList& names)
{
    Transaction t(db);
    for (const QString& n : names) {
        Category c;
        c.Category = n;
        QVERIFY(db.insert(c));
    }
    QVERIFY(t.commit());
}

// Company and category default to empty text, which matters to the optional key test: a person
// with every key field empty is a case of its own there.
People person(const QString& last, const QString& company = {}, const QString& category = {})
{
    People p;
    p.LastName = last;
    p.CompanyName = company;
    p.Category = category;
    return p;
}

// The list is taken by value because insert writes into the record it is given, such as the new
// id; the caller's people stay as they were.
void addPeople(Database& db, QList<People> people)
{
    for (People& p : people)
        QVERIFY(db.insert(p));
}

// Takes a row of the whole list and asks the list's own model, not the view's. Row 777 can thus be
// read while the view's window holds other rows. A row past the end gives an invalid index and so
// an empty string.
QString cell(BrowseList* list, int row, int column = 0)
{
    return list->browseModel()->index(row, column).data().toString();
}

QString current(BrowseList* list)
{
    return list->currentRow() < 0 ? QStringLiteral("<none>") : cell(list, list->currentRow());
}

// Returns the first column in list order. Tests that compare the result unsorted therefore check
// the key's order as well as which rows there are.
QStringList all(BrowseList* list)
{
    QStringList out;
    for (int r = 0; r < list->count(); ++r)
        out << cell(list, r);
    return out;
}

// Chosen for the search tests: mixed case, accented letters in both cases, and the characters a
// LIKE pattern treats specially (percent, underscore, backslash). The order here is not the key's:
// sorted, "100% Cotton" comes first and "under_score" last. Tests that name rows by number or text
// depend on that order and on the count of 11.
const QStringList kCategories{
    QStringLiteral("Alpha"),       QStringLiteral("beta"),        QStringLiteral("Beta Two"),
    QStringLiteral("Gamma"),       QStringLiteral("delta"),       QStringLiteral("100% Cotton"),
    QStringLiteral("under_score"), QStringLiteral("back\\slash"), QStringLiteral("Éclair"),
    QStringLiteral("éte"),         QStringLiteral("Fun 50%"),
};

// A browse over the categories whose four buttons, all hidden, write down what they were asked.
struct Harness {
    // The window must be declared before the testers, since members are built in declaration order
    // and both testers take their models from its list. One tester watches the model of the whole
    // list, the other the window of rows the view is given; a broken model signal from either
    // fails the running test.
    Harness(test::TestContext& tc, Request request = Request::None)
        : window(tc.ctx(), QStringLiteral("TestBrowse"), request)
        , tester(window.list()->browseModel(),
                 QAbstractItemModelTester::FailureReportingMode::QtTest)
        , windowTester(window.list()->rowWindow(),
                       QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
        list()->setView({&Category::table(), Schema::key(QStringLiteral("CAT:KeyCategory"))});
        list()->setFormat(QStringLiteral("80L(2)|M~Category~L(2)@s25@"));
        const QList<QPair<BrowseCommand, QString>> commands{
            {BrowseCommand::Insert, QStringLiteral("insert")},
            {BrowseCommand::Change, QStringLiteral("change")},
            {BrowseCommand::Delete, QStringLiteral("delete")},
            {BrowseCommand::Select, QStringLiteral("select")},
        };
        // The name is copied into the lambda under a new name because a structured binding cannot
        // be captured directly before C++20, and because the binding refers to a list that is gone
        // when the constructor ends.
        for (const auto& [command, name] : commands)
            window.addCommandButton(
                command, name, QLatin1Char('&') + name, [this, n = name] { calls << n; }, false);
        list()->reload();
        window.show();
    }
    BrowseList* list() { return window.list(); }
    BrowseWindow window;
    QAbstractItemModelTester tester;
    QAbstractItemModelTester windowTester;
    QStringList calls;
};

// A list of many categories, C00000 on, whose view holds a window of 100 rows and shows 10.
struct LongList {
    // The capacity is set before the reload so that the first rows already arrive in a window of
    // 100. The list must also be shown and its events processed here, as shown() and the scroll
    // bar tests measure real geometry.
    LongList(Database& db, int rows)
        : list(db)
        , tester(list.rowWindow(), QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
        QStringList names;
        // Zero padding makes text order equal number order, so the number in a name is also its
        // row: row 42 is C00042. The tests lean on this to tell from a cell's text which row was
        // really read.
        for (int i = 0; i < rows; ++i)
            names << name(i);
        addCategories(db, names);
        list.rowWindow()->setCapacity(100);
        list.setView({&Category::table(), Schema::key(QStringLiteral("CAT:KeyCategory"))});
        list.setFormat(QStringLiteral("80L(2)|M~Category~L(2)@s25@"));
        list.reload();
        list.horizontalHeader()->hide();
        // Ten default row heights plus the frame on both sides, with the header hidden, leave a
        // viewport of exactly ten whole rows. Page steps of 10 and a scroll maximum of rows minus
        // 10 follow from this height.
        list.resize(200, 10 * list.verticalHeader()->defaultSectionSize() + 2 * list.frameWidth());
        list.show();
        list.setFocus();
        QCoreApplication::processEvents();
    }
    static QString name(int row) { return QStringLiteral("C%1").arg(row, 5, 10, QLatin1Char('0')); }
    // The rows the view shows whole, as rows of the list.
    QPair<int, int> shown()
    {
        // Looks at the window's rows and adds its first row to get list rows: with first() at 900,
        // window rows 90 to 99 give 990 and 999. A row cut off by the viewport's edge does not
        // count, and without a whole row the result is -1 for both.
        const int first = list.rowWindow()->first();
        const QRect area = list.viewport()->rect();
        int top = -1;
        int bottom = -1;
        for (int r = 0; r < list.rowWindow()->rowCount(); ++r)
            if (area.contains(list.visualRect(list.rowWindow()->index(r, 0)))) {
                top = top < 0 ? first + r : top;
                bottom = first + r;
            }
        return {top, bottom};
    }
    // What the view highlights, as a row of the list (-1 for none).
    int highlighted()
    {
        // Selection indexes belong to the window, so first() turns them into list rows. The answer
        // is also -1 if more than one row is selected. The list's currentRow() can be valid while
        // this is -1, when the current row lies outside the window.
        const QModelIndexList rows = list.selectionModel()->selectedRows();
        return rows.size() == 1 ? list.rowWindow()->first() + rows.first().row() : -1;
    }
    BrowseList list;
    QAbstractItemModelTester tester;
};

// Sends typed text as key events carrying that text (letters outside ASCII included).
void typeText(QWidget* w, const QString& text)
{
    // The key code is 0 and only the text is filled in, so the list has to go by the event's text.
    // That allows letters such as é, for which there may be no key to simulate. sendEvent returns
    // after the event is handled, so each character takes effect before the next.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

void backspace(QWidget* w, int times = 1)
{
    // Zero times sends nothing, which the data rows without backspaces rely on.
    for (int i = 0; i < times; ++i)
        QTest::keyClick(w, Qt::Key_Backspace);
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and, for those with a _data slot,
// around each data row. No rows carry over from one to the next, which is why tests can compare
// counts with exactly what they inserted.
class TestBrowse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { m_tc = std::make_unique<test::TestContext>(); }
    // By now the test function has returned and its lists and windows, all locals, are destroyed,
    // so nothing still uses the context when it goes.
    void cleanup() { m_tc.reset(); }

    void selectedColouredTextStaysReadable_data();
    void selectedColouredTextStaysReadable();
    void emptyListKeys_data();
    void emptyListKeys();
    void keyRouting_data();
    void keyRouting();
    void disallowedCommandDoesNothing();
    void homeAndEndMoveBetweenRows_data();
    void homeAndEndMoveBetweenRows();
    void escapeKeepsAListWindowOpen();
    void fixedColumnsStayInPlace();
    void selectButtonRules();

    void stepLocator_data();
    void stepLocator();
    void incrementalLocator_data();
    void incrementalLocator();
    void locatorLimitAndBackspace();
    void substringLocator_data();
    void substringLocator();
    void substringOverPeopleSearch_data();
    void substringOverPeopleSearch();

    void searchShowsRowsAsItFindsThem();
    void pagingOverManyRows();
    void thumbAtTheEndShowsTheLastRows();
    void keysCrossTheWindowsEdge_data();
    void keysCrossTheWindowsEdge();
    void keyAtTheEndShowsTheHighlight_data();
    void keyAtTheEndShowsTheHighlight();
    void currentRowKeptWhileScrolledAway();
    void windowFollowsItsSource();
    void reloadKeepsCurrentRecord();
    void rangeFilterAndOptionalKey();
    void formatIconsAndColours();
    void toolbarHandOn();
    void contextMenu();

private:
    std::unique_ptr<test::TestContext> m_tc;
};

void TestBrowse::emptyListKeys_data()
{
    QTest::addColumn<bool>("selecting");
    QTest::newRow("maintain") << false;
    QTest::newRow("select") << true;
}

void TestBrowse::emptyListKeys()
{
    QFETCH(bool, selecting);
    Harness h(*m_tc, selecting ? Request::Select : Request::None);
    QCOMPARE(h.list()->count(), 0);
    // On an empty list these keys and the double-click have no record to act on, so none may reach
    // a button's action, in either mode.
    QTest::keyClick(h.list(), Qt::Key_Delete);
    QTest::keyClick(h.list(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(h.list(), Qt::Key_Return);
    QTest::mouseDClick(h.list()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    QVERIFY(h.calls.isEmpty());
    QVERIFY(!h.window.buttons()->isEnabled(BrowseCommand::Select));
    QVERIFY(!h.window.buttons()->isEnabled(BrowseCommand::Change));
    QVERIFY(!h.window.buttons()->isEnabled(BrowseCommand::Delete));
    // The harness's select action only logs, so a closed window here would mean that the list or
    // the window had closed it on its own.
    QVERIFY(h.window.isVisible());
    // Insert is the one thing an empty list offers.
    QTest::keyClick(h.list(), Qt::Key_Insert);
    QCOMPARE(h.calls, QStringList{QStringLiteral("insert")});
}

// Key and modifiers are stored as plain ints and cast back in the test. A key of -1 stands for a
// double-click, which leaves the modifiers unused. The keypad's Enter comes with KeypadModifier
// set, so its row checks that the extra flag does not stop Ctrl+Enter from meaning change.
void TestBrowse::keyRouting_data()
{
    QTest::addColumn<bool>("selecting");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected"); // "" for nothing
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("Insert") << false << int(Qt::Key_Insert) << none << "insert";
    QTest::newRow("Delete") << false << int(Qt::Key_Delete) << none << "delete";
    QTest::newRow("Ctrl+Return") << false << int(Qt::Key_Return) << ctrl << "change";
    QTest::newRow("Ctrl+Enter (keypad)")
        << false << int(Qt::Key_Enter) << (ctrl | int(Qt::KeypadModifier)) << "change";
    QTest::newRow("Return, maintaining") << false << int(Qt::Key_Return) << none << "";
    QTest::newRow("Return, selecting") << true << int(Qt::Key_Return) << none << "select";
    QTest::newRow("Ctrl+Return, selecting") << true << int(Qt::Key_Return) << ctrl << "change";
    QTest::newRow("double-click, maintaining") << false << -1 << none << "change";
    QTest::newRow("double-click, selecting") << true << -1 << none << "select";
}

void TestBrowse::keyRouting()
{
    QFETCH(bool, selecting);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    addCategories(m_tc->db(), kCategories);
    Harness h(*m_tc, selecting ? Request::Select : Request::None);
    h.list()->setFocus();
    // The double-click goes to row 1 because row 0 is current after a reload; landing on row 1
    // shows that the click moved the current row before the command ran.
    if (key < 0) {
        const QRect r = h.list()->visualRect(h.list()->model()->index(1, 0));
        QTest::mouseDClick(h.list()->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(h.list()->currentRow(), 1);
    } else {
        QTest::keyClick(h.list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    // Comparing the whole log also catches a key that fires its command twice or sets off a second
    // one.
    QCOMPARE(h.calls, expected.isEmpty() ? QStringList() : QStringList{expected});
}

void TestBrowse::disallowedCommandDoesNothing()
{
    addCategories(m_tc->db(), kCategories);
    Harness h(*m_tc);
    // The list has rows and a current one, so Delete would work here if it were allowed. With the
    // permission taken away the key does nothing, and press() reports the refusal by returning
    // false.
    h.window.buttons()->setAllowed(BrowseCommand::Delete, false);
    h.window.buttons()->setAllowed(BrowseCommand::Insert, false);
    QTest::keyClick(h.list(), Qt::Key_Delete);
    QTest::keyClick(h.list(), Qt::Key_Insert);
    QVERIFY(h.calls.isEmpty());
    QVERIFY(!h.window.buttons()->press(BrowseCommand::Delete));
}

void TestBrowse::homeAndEndMoveBetweenRows_data()
{
    // Each starting row differs from the expected one, so a key that does nothing fails the row.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("expected"); // -1: the last row
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("Home") << int(Qt::Key_Home) << none << 5 << 0;
    QTest::newRow("End") << int(Qt::Key_End) << none << 2 << -1;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << ctrl << 7 << 0;
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << ctrl << 0 << -1;
}

void TestBrowse::homeAndEndMoveBetweenRows()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, from);
    QFETCH(int, expected);
    addCategories(m_tc->db(), kCategories);
    Harness h(*m_tc);
    // Two columns, so that the table's own Home and End would move sideways instead.
    h.list()->setFormat(QStringLiteral("80L(2)|M~Category~L(2)@s25@80L(2)|M~Again~L(2)@s25@#1#"));
    h.list()->reload();
    h.list()->setFocus();
    h.list()->setCurrentRow(from);
    QTest::keyClick(h.list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // An expected -1 becomes count() - 1, which is row 10 with the 11 categories.
    QCOMPARE(h.list()->currentRow(), expected < 0 ? int(h.list()->count() - 1) : expected);
    QVERIFY(h.calls.isEmpty());
}

void TestBrowse::escapeKeepsAListWindowOpen()
{
    addCategories(m_tc->db(), kCategories);
    Harness h(*m_tc);
    h.list()->setFocus();
    QTest::keyClick(h.list(), Qt::Key_Escape);
    QVERIFY(h.window.isVisible());

    // Called modally to select, Escape cancels as in any dialog.
    BrowseWindow picker(m_tc->ctx(), QStringLiteral("TestPick"), Request::Select);
    picker.list()->setView({&Category::table(), Schema::key(QStringLiteral("CAT:KeyCategory"))});
    picker.list()->setFormat(QStringLiteral("80L(2)|M~Category~L(2)@s25@"));
    picker.list()->reload();
    bool stuck = false;
    // run() blocks until the window closes, so the key must be queued beforehand; a zero timer
    // fires once run()'s event loop is turning. Naming picker as the context object ties both
    // timers to its lifetime.
    QTimer::singleShot(0, &picker, [&picker] { QTest::keyClick(picker.list(), Qt::Key_Escape); });
    // Keeps a picker that ignores Escape from hanging the whole run. The late reject() would also
    // end in Cancelled, so the response alone could not tell the two apart; the stuck flag can.
    QTimer::singleShot(5000, &picker, [&picker, &stuck] {
        stuck = picker.isVisible();
        picker.reject();
    });
    QCOMPARE(picker.run(), Response::Cancelled);
    QVERIFY(!stuck);
}

void TestBrowse::fixedColumnsStayInPlace()
{
    addCategories(m_tc->db(), kCategories);
    Harness h(*m_tc);
    BrowseList* l = h.list();
    // The F flag on the first two columns makes them fixed. The widths add up to 40 + 60 + 200 +
    // 200 = 500 dialog units, so a list 200 units wide must scroll sideways, and the 600 units at
    // the end of the test hold everything.
    l->setFormat(QStringLiteral("40L(2)|F~First~@s25@60L(2)|FM~Second~@s25@#1#"
                                "200L(2)|M~Third~@s25@#1#200L(2)|M~Fourth~@s25@#1#"));
    l->reload();
    l->resize(DialogUnits(l->font()).size(200, 120));
    QCOMPARE(l->fixedColumns(), 2);
    // The scroll range follows from a layout that may wait for the event loop, so the check is
    // repeated until it holds or times out.
    QTRY_VERIFY(l->horizontalScrollBar()->maximum() > 0);
    // At the left edge the list shows them itself.
    QVERIFY(!l->fixedView() || !l->fixedView()->isVisible());
    l->horizontalScrollBar()->setValue(1);
    QTRY_VERIFY(l->fixedView() && l->fixedView()->isVisible());
    // This pointer is used through all the later steps, after scrolling back and after a new
    // format. The list must therefore keep the same fixed view and show or hide it, not delete it
    // and make another.
    QTableView* fixed = l->fixedView();
    QCOMPARE(fixed->width(), l->columnWidth(0) + l->columnWidth(1));
    QVERIFY(!fixed->isColumnHidden(0) && !fixed->isColumnHidden(1));
    // The fixed view has the same column numbers as the list, with the scrolling columns hidden;
    // its width is the sum of the two fixed ones, so no strip of a third can show.
    QVERIFY(fixed->isColumnHidden(2) && fixed->isColumnHidden(3));
    l->horizontalScrollBar()->setValue(0);
    QVERIFY(!fixed->isVisible());

    // Scrolled all the way right, the fixed columns are still what shows at the left edge.
    l->setFocus();
    l->horizontalScrollBar()->setValue(l->horizontalScrollBar()->maximum());
    // The key moves to the last row. The sideways position must not change with it, although
    // making a cell visible in a table can scroll both ways.
    QTest::keyClick(l, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(l->horizontalScrollBar()->value(), l->horizontalScrollBar()->maximum());
    const QPoint left = l->viewport()->mapTo(l, QPoint(5, 5));
    // Asks which widget is on top at the left edge. The point is mapped because childAt() counts
    // from the list's corner, not its viewport's.
    QCOMPARE(l->childAt(left), fixed->viewport());
    const int last = int(l->count() - 1);
    // Both views must scroll vertically as one, or a row's fixed cells would stand beside another
    // row's scrolling cells.
    QCOMPARE(fixed->verticalScrollBar()->value(), l->verticalScrollBar()->value());
    QVERIFY(fixed->visualRect(fixed->model()->index(last, 1)).isValid());
    QVERIFY(
        fixed->viewport()->rect().intersects(fixed->visualRect(fixed->model()->index(last, 1))));

    // A row picked in the fixed columns is the list's current row, and the list stays where it
    // was scrolled; a double-click changes it.
    const QRect second = fixed->visualRect(fixed->model()->index(last - 1, 1));
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(l->currentRow(), last - 1);
    QCOMPARE(l->horizontalScrollBar()->value(), l->horizontalScrollBar()->maximum());
    QTest::mouseDClick(fixed->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(l->currentRow(), last - 1);
    QCOMPARE(h.calls, QStringList{QStringLiteral("change")});

    // A new format applies to the fixed columns shown.
    l->setFormat(QStringLiteral("40L(2)|F~First~@s25@60L(2)|M~Second~@s25@#1#"
                                "200L(2)|M~Third~@s25@#1#200L(2)|M~Fourth~@s25@#1#"));
    // The bar is set to its maximum again because the new format may have changed the scroll
    // range.
    l->horizontalScrollBar()->setValue(l->horizontalScrollBar()->maximum());
    QTRY_VERIFY(fixed->isVisible());
    QCOMPARE(l->fixedColumns(), 1);
    QVERIFY(!fixed->isColumnHidden(0) && fixed->isColumnHidden(1));
    QCOMPARE(fixed->width(), l->columnWidth(0));

    // Wide enough for every column: nothing is laid over the list.
    l->resize(DialogUnits(l->font()).size(600, 120));
    QTRY_VERIFY(!fixed->isVisible());
}

void TestBrowse::selectButtonRules()
{
    addCategories(m_tc->db(), kCategories);
    // The harness adds every button with the same flag, hidden, in both modes. What differs below
    // comes from the request: maintaining leaves Select hidden, disabled and not the default,
    // while selecting shows and enables it and makes it the default.
    Harness maintain(*m_tc);
    QPushButton* select = maintain.window.buttons()->button(BrowseCommand::Select);
    QVERIFY(!select->isVisible());
    QVERIFY(!select->isEnabled());
    QVERIFY(!select->isDefault());

    Harness picking(*m_tc, Request::Select);
    select = picking.window.buttons()->button(BrowseCommand::Select);
    QVERIFY(select->isVisible());
    QVERIFY(select->isEnabled());
    QVERIFY(select->isDefault());

    // The usual select action closes the window with the highlighted record.
    picking.list()->setCurrentRow(2);
    const qint64 id = picking.list()->currentId();
    // The harness's own action only logs, so selectCurrent has to be bound before Return is
    // pressed. The id is read first, since by the time of the comparison the window has closed.
    picking.window.buttons()->bind(BrowseCommand::Select, select,
                                   [&picking] { picking.window.selectCurrent(); });
    QTest::keyClick(picking.list(), Qt::Key_Return);
    QCOMPARE(picking.window.response(), Response::Completed);
    QCOMPARE(picking.window.selectedId(), id);
    QVERIFY(!picking.window.isVisible());
}

void TestBrowse::stepLocator_data()
{
    // A step locator looks at one character at a time. For "ed" it goes to a name in e and then,
    // starting anew with d, to "delta"; it does not look for "ed". A character without a match
    // leaves the current row alone, so "gz" stays on "Gamma". Both cases of b lead to
    // "back\slash", the first b in key order.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lower b") << "b"
                             << "back\\slash";
    QTest::newRow("upper B") << "B"
                             << "back\\slash";
    QTest::newRow("g") << "g"
                       << "Gamma";
    QTest::newRow("digit") << "1"
                           << "100% Cotton";
    QTest::newRow("e then d") << "ed"
                              << "delta";
    QTest::newRow("é finds É") << "é"
                               << "Éclair";
    QTest::newRow("no match stays") << "gz"
                                    << "Gamma";
}

void TestBrowse::stepLocator()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    addCategories(m_tc->db(), kCategories);
    Harness h(*m_tc);
    h.list()->setLocator(Locator::Kind::Step, QStringLiteral("Category"));
    typeText(h.list(), typed);
    QCOMPARE(current(h.list()), expected);
}

void TestBrowse::incrementalLocator_data()
{
    // The text builds up, and the list goes to the first row at or after it. No name starts with
    // c, so "c" lands on "delta"; "zz" lies past the end and gives the last row. "bex" less one
    // character is "be", which finds "beta", and taking back the only character returns to the
    // first row.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("expected");
    QTest::newRow("be") << "be" << 0 << "beta";
    QTest::newRow("BETA T") << "BETA T" << 0 << "Beta Two";
    QTest::newRow("between two") << "c" << 0 << "delta";
    QTest::newRow("É beside its base letter") << "ec" << 0 << "Éclair";
    QTest::newRow("é and É alike") << "ÉT" << 0 << "éte";
    QTest::newRow("past the end") << "zz" << 0 << "under_score";
    QTest::newRow("backspace") << "bex" << 1 << "beta";
    QTest::newRow("back to empty") << "g" << 1 << "100% Cotton";
}

void TestBrowse::incrementalLocator()
{
    QFETCH(QString, typed);
    QFETCH(int, backspaces);
    QFETCH(QString, expected);
    addCategories(m_tc->db(), kCategories);
    Harness h(*m_tc);
    h.list()->setLocator(Locator::Kind::Incremental, QStringLiteral("Category"));
    QSignalSpy shown(h.list(), &BrowseList::locatorTextChanged);
    typeText(h.list(), typed);
    backspace(h.list(), backspaces);
    QCOMPARE(current(h.list()), expected);
    // The signal must report the text left after the backspaces, not what was typed: for "bex"
    // with one backspace the last value is "be".
    QCOMPARE(shown.last().at(0).toString(), typed.left(typed.size() - backspaces));
    QCOMPARE(h.list()->count(), kCategories.size()); // nothing is filtered out
}

void TestBrowse::locatorLimitAndBackspace()
{
    addCategories(m_tc->db(), kCategories);
    Harness h(*m_tc);
    h.list()->setLocator(Locator::Kind::Substring, QStringLiteral("Category"));
    // Letters beyond the limit are dropped, so exactly kMaxLength remain of the 45. The 45
    // backspaces need not match the letters kept; those that arrive on an empty text leave it
    // empty, and the full list is back.
    typeText(h.list(), QString(45, QLatin1Char('a')));
    QCOMPARE(h.list()->locator().text().size(), Locator::kMaxLength);
    QCOMPARE(h.list()->count(), 0);
    backspace(h.list(), 45);
    QCOMPARE(h.list()->locator().text(), QString());
    QCOMPARE(h.list()->count(), kCategories.size());
    // Keys with Ctrl are not typed text.
    QTest::keyClick(h.list(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(h.list()->locator().text(), QString());
}

void TestBrowse::substringLocator_data()
{
    // The typed text is matched literally, so percent finds the two names that contain it and not
    // all eleven. Case is ignored but accents are not: "é" finds "Éclair" and "éte" and leaves out
    // "beta", although the incremental locator reaches "Éclair" from a plain e. Expected rows are
    // in key order, because the test does not sort them.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("percent") << "%" << QStringList{"100% Cotton", "Fun 50%"};
    QTest::newRow("underscore") << "_" << QStringList{"under_score"};
    QTest::newRow("backslash") << "\\" << QStringList{"back\\slash"};
    QTest::newRow("é") << "é" << QStringList{"Éclair", "éte"};
    QTest::newRow("É") << "É" << QStringList{"Éclair", "éte"};
    QTest::newRow("space included") << "a t" << QStringList{"Beta Two"};
    QTest::newRow("case") << "ETA" << QStringList{"beta", "Beta Two"};
    QTest::newRow("nothing") << "xyz" << QStringList{};
}

void TestBrowse::substringLocator()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    addCategories(m_tc->db(), kCategories);
    Harness h(*m_tc);
    h.list()->setLocator(Locator::Kind::Substring, QStringLiteral("Category"));
    QSignalSpy counted(h.list(), &BrowseList::countChanged);
    typeText(h.list(), typed);
    QCOMPARE(all(h.list()), expected);
    QCOMPARE(counted.last().at(0).toLongLong(), qint64(expected.size()));
    // After a search the first match is current, and a search without matches leaves no current
    // row.
    QCOMPARE(h.list()->currentRow(), expected.isEmpty() ? -1 : 0);
    backspace(h.list(), int(typed.size()));
    QCOMPARE(h.list()->count(), kCategories.size());
}

void TestBrowse::substringOverPeopleSearch_data()
{
    // The field searched need not be the one shown: "ni" in CompanyName matches "Nikon", while the
    // row displays "Jones". With one backspace "mi" becomes "m", which adds "émeric" to the four
    // names already found.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("mi") << "LastName"
                        << "mi" << 0 << QStringList{"Amis", "Miller", "Smith", "Émile"};
    QTest::newRow("mi, backspace")
        << "LastName"
        << "mi" << 1 << QStringList{"Amis", "émeric", "Émile", "Miller", "Smith"};
    QTest::newRow("é finds É") << "LastName"
                               << "é" << 0 << QStringList{"émeric", "Émile"};
    QTest::newRow("percent") << "LastName"
                             << "%" << 0 << QStringList{"O%Neil"};
    QTest::newRow("company only") << "CompanyName"
                                  << "ni" << 0 << QStringList{"Jones"};
}

void TestBrowse::substringOverPeopleSearch()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, backspaces);
    QFETCH(QStringList, expected);
    addPeople(m_tc->db(),
              {person("Smith"), person("Amis"), person("Miller"), person("Jones", "Nikon"),
               person("Émile"), person("émeric"), person("O%Neil")});
    BrowseList list(m_tc->db());
    list.setView({&People::table(), Schema::key(QStringLiteral("PEO:KeyLastName"))});
    list.setFormat(QStringLiteral("80L(2)|M~Name~@s35@"));
    list.setRecordFiller<People>([](const People& p) { return QVariantList{p.LastName.str()}; });
    list.setLocator(Locator::Kind::Substring, field);
    list.reload();
    // Both sides go through the same sort before they are compared, so this test checks which rows
    // are found and how often, but not their order.
    auto sorted = [](QStringList names) {
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.localeAwareCompare(b) < 0; });
        return names;
    };
    typeText(&list, typed);
    backspace(&list, backspaces);
    QCOMPARE(sorted(all(&list)), sorted(expected));

    // Once a keystroke has been shown, the next ones search the folded texts read into memory;
    // they must find the same rows.
    list.clearLocator();
    // The typing is split so that the first character is searched before the texts are in memory.
    // The wait runs the event loop until they are, and the remaining characters and backspaces
    // then take the other path.
    typeText(&list, typed.left(1));
    QTRY_VERIFY(list.browseModel()->searchInMemory());
    typeText(&list, typed.mid(1));
    backspace(&list, backspaces);
    QCOMPARE(sorted(all(&list)), sorted(expected));
}

void TestBrowse::searchShowsRowsAsItFindsThem()
{
    QList<People> people;
    QStringList withE;
    // Odd numbers become Lee and even ones Kim, so 150 of the 300 names contain an e. In key order
    // all the Kims come first: a search has to pass 150 rows without a match before it finds
    // Lee001.
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("%1%2")
                                 .arg(i % 2 ? QStringLiteral("Lee") : QStringLiteral("Kim"))
                                 .arg(i, 3, 10, QLatin1Char('0'));
        people << person(name);
        if (i % 2)
            withE << name;
    }
    addPeople(m_tc->db(), people);
    BrowseList list(m_tc->db());
    QAbstractItemModelTester tester(list.browseModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.setView({&People::table(), Schema::key(QStringLiteral("PEO:KeyLastName"))});
    list.setFormat(QStringLiteral("80L(2)|M~Name~@s35@"));
    list.setRecordFiller<People>([](const People& p) { return QVariantList{p.LastName.str()}; });
    list.setLocator(Locator::Kind::Substring, QStringLiteral("LastName"));
    // A keystroke that finds nothing in its time: the rows come while the list waits.
    list.browseModel()->setSearchBudget(0);
    list.browseModel()->setServerStretch(2); // a server reads a stretch of its index at least
    list.reload();
    QSignalSpy counted(&list, &BrowseList::countChanged);
    typeText(&list, QStringLiteral("e"));
    // Checked straight after the keystroke, before the event loop has run: the search is
    // unfinished and has no row to highlight. The rest is found during the wait that follows.
    QVERIFY(!list.browseModel()->counted());
    QCOMPARE(list.currentRow(), -1);
    QTRY_VERIFY(list.browseModel()->counted());
    QCOMPARE(all(&list), withE);
    QCOMPARE(counted.last().at(0).toLongLong(), qint64(withE.size()));
    // The first row found is highlighted once it comes.
    QCOMPARE(current(&list), withE.first());

    // End goes to the last row found in the end, not to the last found so far.
    list.clearLocator();
    // "Zo" contains no e, so the expected rows are still the same 150.
    addPeople(m_tc->db(), {person("Zo")}); // the runs are read again
    typeText(&list, QStringLiteral("e"));
    QVERIFY(!list.browseModel()->counted());
    QTest::keyClick(&list, Qt::Key_End);
    // There is no waiting between the key and this check: End has to finish the search itself
    // before it can know which row is the last.
    QVERIFY(list.browseModel()->counted());
    QCOMPARE(current(&list), withE.last());
}

void TestBrowse::pagingOverManyRows()
{
    // More rows than the pages kept, so that pages are dropped and read again.
    const int n = 4500;
    QStringList names;
    // Inserted from the highest number down, so rows that come out ascending must have been sorted
    // by the key.
    for (int i = n - 1; i >= 0; --i)
        names << QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
    addCategories(m_tc->db(), names);
    BrowseList list(m_tc->db());
    QAbstractItemModelTester tester(list.browseModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.setView({&Category::table(), Schema::key(QStringLiteral("CAT:KeyCategory"))});
    list.setFormat(QStringLiteral("80L(2)|M~Category~L(2)@s25@"));
    QSignalSpy counted(&list, &BrowseList::countChanged);
    list.reload();
    // A server's list shows its first rows before the count, which follows.
    QTRY_VERIFY(!counted.isEmpty());
    QCOMPARE(counted.last().at(0).toLongLong(), qint64(n));
    // The first pass reads each row in turn. The second starts again at row 0, whose page may have
    // been dropped by then, and goes in steps of 7 up to row 4494, meeting the pages at other
    // offsets.
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < n; r += (pass ? 7 : 1))
            QCOMPARE(cell(&list, r), QStringLiteral("C%1").arg(r, 5, 10, QLatin1Char('0')));
    // Reading cells all over the list is not moving in it, so the current row is still the first.
    QCOMPARE(list.currentRow(), 0);
    QCOMPARE(cell(&list, n), QString());
}

void TestBrowse::thumbAtTheEndShowsTheLastRows()
{
    LongList l(m_tc->db(), 1000);
    QScrollBar* bar = l.list.rowScrollBar();
    QVERIFY(bar->isVisible());
    // The bar counts rows of the list, not of the 100 in the window. Its maximum is the top row
    // that leaves the last ten in view: 1000 - 10 = 990.
    QCOMPARE(bar->maximum(), 1000 - 10);
    QCOMPARE(bar->pageStep(), 10);
    QCOMPARE(l.shown(), qMakePair(0, 9));
    // The positions take in both ends, a far jump and 95, whose rows 95 to 104 do not fit in a
    // window that starts at row 0 and ends at 99.
    for (int to : {bar->maximum(), 500, 95, 0, bar->maximum()}) {
        bar->setValue(to);
        QCOMPARE(l.shown(), qMakePair(to, to + 9));
        QCOMPARE(l.list.topRow(), to);
        QCOMPARE(cell(&l.list, l.shown().second), LongList::name(to + 9));
    }
    QCOMPARE(l.list.rowWindow()->first(), 1000 - 100);
    // Scrolling is not moving: the first row is still the current one.
    QCOMPARE(l.list.currentRow(), 0);
    // The wheel goes on from where the bar is, across the window's edge.
    bar->setValue(l.list.rowWindow()->first() + 3);
    for (int i = 0; i < 4; ++i) {
        QWheelEvent wheel(QPointF(20, 20), l.list.viewport()->mapToGlobal(QPointF(20, 20)), {},
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(l.list.viewport(), &wheel);
    }
    QVERIFY(bar->value() < 900);
    QCOMPARE(l.shown().first, bar->value());
}

void TestBrowse::keysCrossTheWindowsEdge_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("step");
    QTest::newRow("Down") << int(Qt::Key_Down) << 0 << 1;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0 << 10;
    QTest::newRow("Up") << int(Qt::Key_Up) << 999 << -1;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 999 << -10;
}

void TestBrowse::keysCrossTheWindowsEdge()
{
    QFETCH(int, key);
    QFETCH(int, start);
    QFETCH(int, step);
    LongList l(m_tc->db(), 1000);
    l.list.setCurrentRow(start);
    // Created after the first setCurrentRow, so the signals counted at the end come from the keys
    // alone.
    QSignalSpy moves(&l.list, &BrowseList::currentRowChanged);
    int row = start;
    // Across two windows' worth of rows: each key moves as far as in a short list, and the row
    // it moves to is shown, highlighted and current.
    for (int i = 0; i < 250 / std::abs(step); ++i) {
        // The number of presses is 250 divided by the step, so Down is pressed 250 times and Page
        // Down 25. Both end 250 rows from the start, at 250 or 749, well outside the window of 100
        // they began in.
        QTest::keyClick(&l.list, Qt::Key(key));
        row += step;
        QCOMPARE(l.list.currentRow(), row);
        QCOMPARE(l.highlighted(), row);
        const auto [top, bottom] = l.shown();
        QVERIFY2(top <= row && row <= bottom, qPrintable(QString::number(row)));
        QCOMPARE(current(&l.list), LongList::name(row));
    }
    QCOMPARE(moves.size(), 250 / std::abs(step));
    QCOMPARE(moves.last().at(0).toInt(), row);
    // Confirms that the window really moved, without which the test would not have crossed an
    // edge.
    QVERIFY(!l.list.rowWindow()->holds(start));
}

// The bar dragged away from the highlight at either end of the list: a key that cannot move it
// further still brings it into view, as a key that moves it does.
void TestBrowse::keyAtTheEndShowsTheHighlight_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("dragTo");
    QTest::newRow("Down at the last") << int(Qt::Key_Down) << 999 << 400;
    QTest::newRow("Page Down at the last") << int(Qt::Key_PageDown) << 999 << 400;
    QTest::newRow("Up at the first") << int(Qt::Key_Up) << 0 << 600;
    QTest::newRow("Page Up at the first") << int(Qt::Key_PageUp) << 0 << 600;
}

void TestBrowse::keyAtTheEndShowsTheHighlight()
{
    QFETCH(int, key);
    QFETCH(int, row);
    QFETCH(int, dragTo);
    LongList l(m_tc->db(), 1000);
    l.list.setCurrentRow(row);
    l.list.rowScrollBar()->setValue(dragTo);
    // The row is not just out of sight but out of the window, so the view has no index for it. The
    // key has to move the window first, although the current row does not change.
    QVERIFY(!l.list.rowWindow()->holds(row));
    QTest::keyClick(&l.list, Qt::Key(key));
    QCOMPARE(l.list.currentRow(), row);
    QCOMPARE(l.highlighted(), row);
    const auto [top, bottom] = l.shown();
    QVERIFY2(top <= row && row <= bottom, qPrintable(QStringLiteral("%1-%2").arg(top).arg(bottom)));
    QCOMPARE(current(&l.list), LongList::name(row));
}

void TestBrowse::currentRowKeptWhileScrolledAway()
{
    LongList l(m_tc->db(), 1000);
    l.list.setCurrentRow(5);
    QSignalSpy moves(&l.list, &BrowseList::currentRowChanged);
    // Dragged far away and back: the window moves twice, the highlight stays on its row.
    l.list.rowScrollBar()->setValue(600);
    QVERIFY(!l.list.rowWindow()->holds(5));
    QCOMPARE(l.list.currentRow(), 5);
    // The current record can still be read, because it comes from the whole list's model and not
    // from the window.
    QCOMPARE(current(&l.list), LongList::name(5));
    l.list.rowScrollBar()->setValue(2);
    QCOMPARE(l.shown(), qMakePair(2, 11));
    QCOMPARE(l.highlighted(), 5);
    QVERIFY(moves.isEmpty());
    // Moved away again, a key goes on from the current row and shows it.
    l.list.rowScrollBar()->setValue(700);
    QTest::keyClick(&l.list, Qt::Key_Down);
    QCOMPARE(l.list.currentRow(), 6);
    QCOMPARE(l.highlighted(), 6);
    QVERIFY(l.shown().first <= 6 && 6 <= l.shown().second);
    // A row picked far away (as the locator does) is reached at once; a reload keeps it.
    l.list.setCurrentRow(777);
    QCOMPARE(l.highlighted(), 777);
    QVERIFY(l.shown().first <= 777 && 777 <= l.shown().second);
    l.list.reload();
    QCOMPARE(l.list.currentRow(), 777);
    QCOMPARE(l.highlighted(), 777);
    // Three signals in all: the Down key, the pick of row 777 and one that comes with the reload,
    // though the row number stays the same. Dragging the bar adds none.
    QCOMPARE(moves.size(), 3);
    // End and Home.
    QTest::keyClick(&l.list, Qt::Key_End);
    QCOMPARE(l.shown(), qMakePair(990, 999));
    QCOMPARE(l.highlighted(), 999);
    QTest::keyClick(&l.list, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(l.shown(), qMakePair(0, 9));
    QCOMPARE(l.highlighted(), 0);
}

void TestBrowse::windowFollowsItsSource()
{
    QStandardItemModel source(0, 1);
    const auto append = [&source](int rows) {
        // Each row's text is its number at the time it was added. Once rows are removed, the texts
        // still tell which of the original rows the window shows.
        for (int i = 0; i < rows; ++i)
            source.appendRow(new QStandardItem(QString::number(source.rowCount())));
    };
    append(2);
    RowWindow window(&source);
    QAbstractItemModelTester tester(&window,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    window.setCapacity(4);
    const auto rows = [&window] {
        QStringList out;
        for (int r = 0; r < window.rowCount(); ++r)
            out << window.index(r, 0).data().toString();
        return out.join(u' ');
    };
    QSignalSpy moved(&window, &RowWindow::moved);
    QSignalSpy inserted(&window, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&window, &QAbstractItemModel::rowsRemoved);

    // Rows added at the end fill the window, then only the list grows.
    append(3);
    QCOMPARE(rows(), QStringLiteral("0 1 2 3"));
    QCOMPARE(inserted.size(), 2);
    append(6);
    QCOMPARE(rows(), QStringLiteral("0 1 2 3"));
    QCOMPARE(inserted.size(), 2);
    // Moved past the end, it stops at the last rows.
    QVERIFY(window.moveTo(20));
    QCOMPARE(window.first(), 7);
    QCOMPARE(rows(), QStringLiteral("7 8 9 10"));
    QVERIFY(!window.moveTo(9));
    // A change of the list's rows shows in the window's.
    source.item(8)->setText(QStringLiteral("eight"));
    QCOMPARE(window.index(1, 0).data().toString(), QStringLiteral("eight"));
    // Rows removed at the end take the window's last rows with them; rows removed before the
    // window move it back.
    source.removeRows(9, 2);
    QCOMPARE(rows(), QStringLiteral("7 eight"));
    QCOMPARE(removed.size(), 1);
    // Five rows before the window go and four remain in all. They fit the capacity of 4, so the
    // window starts at 0 and shows them all, rather than staying at 7 - 5 = 2.
    source.removeRows(0, 5);
    QCOMPARE(window.first(), 0);
    QCOMPARE(rows(), QStringLiteral("5 6 7 eight"));
    QCOMPARE(moved.size(), 2); // the move and the removal before the window
}

void TestBrowse::reloadKeepsCurrentRecord()
{
    addCategories(m_tc->db(), {"Bb", "Dd", "Mm", "Tt"});
    Harness h(*m_tc);
    h.list()->setCurrentRow(2);
    QCOMPARE(current(h.list()), QStringLiteral("Mm"));
    // The three new names sort before the others, so "Mm" moves from row 2 to row 5. The reload
    // has to find it by its record, not by its old row number.
    addCategories(m_tc->db(), {"Aa", "Ab", "Ac"});
    h.list()->reload();
    QCOMPARE(current(h.list()), QStringLiteral("Mm"));
    QCOMPARE(h.list()->currentRow(), 5);

    // Gone: the highlight stays on the same row, now the next record.
    auto mm = h.list()->current<Category>();
    QVERIFY(mm);
    // The list still shows the deleted record until it reloads. "Mm" was on row 5 and "Tt" moves
    // up to that row. When "Tt" goes too, row 5 no longer exists and row 4, "Dd", takes the
    // highlight.
    QVERIFY(m_tc->db().remove(*mm));
    h.list()->reload();
    QCOMPARE(current(h.list()), QStringLiteral("Tt"));
    // The last one gone: the highlight moves up.
    QVERIFY(m_tc->db().remove(*h.list()->current<Category>()));
    h.list()->reload();
    QCOMPARE(current(h.list()), QStringLiteral("Dd"));

    // A record named by the caller (one just added) becomes the current one.
    Category added;
    added.Category = "Ba";
    QVERIFY(m_tc->db().insert(added));
    // The insert has filled in the new record's id, and passing it overrides the rule of staying
    // on the current record.
    h.list()->reload(added.pos.id);
    QCOMPARE(current(h.list()), QStringLiteral("Ba"));
}

void TestBrowse::rangeFilterAndOptionalKey()
{
    People ann = person("Lee", "Acme", "friends");
    ann.FirstName = "Ann";
    People bob = person("Adams", "Acme", "Friends");
    bob.FirstName = "Bob";
    addPeople(m_tc->db(),
              {ann, bob, person("Zed", {}, "Family"), person({}, {}, {}), person("Cole", {}, {})});
    BrowseList list(m_tc->db());
    list.setFormat(QStringLiteral("80L(2)|M~Name~@s35@"));
    list.setRecordFiller<People>([](const People& p) { return QVariantList{p.LastName.str()}; });
    const KeyDef* byCategory = Schema::key(QStringLiteral("PEO:KeyCategory"));

    // An optional key leaves out the person whose key fields are all empty.
    list.setView({&People::table(), byCategory});
    list.reload();
    // Cole has no category but does have a last name, so not every key field is empty and he
    // stays, sorted first. "Friends" and "friends" count as equal, so within them the last name
    // decides and Adams comes before Lee.
    QCOMPARE(all(&list), (QStringList{"Cole", "Zed", "Adams", "Lee"}));

    BrowseView v(&People::table(), byCategory);
    // The range value is compared without regard to case as well: "FRIENDS" takes in both
    // spellings.
    v.range = {QStringLiteral("FRIENDS")};
    list.setView(v);
    list.reload();
    QCOMPARE(all(&list), (QStringList{"Adams", "Lee"}));

    // The filter narrows the range further, and each question mark takes its value from
    // filterValues. The two have to be changed together, which is why both are cleared below.
    v.filter = QStringLiteral("t.FirstName = ?");
    v.filterValues = {QStringLiteral("Ann")};
    list.setView(v);
    list.reload();
    QCOMPARE(all(&list), QStringList{"Lee"});

    // An incremental locator on a field after the range.
    v.filter.clear();
    v.filterValues.clear();
    list.setView(v);
    list.reload();
    list.setLocator(Locator::Kind::Incremental, QStringLiteral("LastName"));
    // The search stays inside the range: Adams sorts before b, so Lee is the first row at or after
    // it. Cole, outside the range, is not considered.
    typeText(&list, QStringLiteral("b"));
    QCOMPARE(current(&list), QStringLiteral("Lee"));
}

void TestBrowse::formatIconsAndColours()
{
    People due = person("Lee", "Acme");
    due.NextCall = Dates::fromMdy(6, 15, 2026);
    addPeople(m_tc->db(), {due, person("Moss")});
    BrowseList list(m_tc->db());
    BrowseView view(&People::table(), Schema::key(QStringLiteral("PEO:KeyLastName")));
    view.fields = QStringList{"NextCall", "LastName"}; // the only fields the rows need
    list.setView(view);
    QVERIFY(list.setFormat(QStringLiteral("12L(7)|FJ@d2@80R(2)|M*~Name~C(0)@s3@")));
    QStringList companies;
    // Returns three values for two columns. The J flag makes the first column take two, the date
    // and an icon number, so the name goes to the second column. The companies list records what
    // CompanyName held each time a record was filled.
    list.setRecordFiller<People>([&companies](const People& p) {
        companies << p.CompanyName.str();
        return QVariantList{p.NextCall, p.NextCall ? 1 : 0, p.LastName.str()};
    });
    QIcon phone(QPixmap(8, 8));
    list.setIcons([&phone](int n) { return n == 1 ? phone : QIcon(); });
    // Receives the same values the filler returned, so f.at(1) is the icon number. Lowest byte is
    // red here: 0x0000FF comes out as red for the person with a date, and -1 means no colour of
    // its own.
    list.setColours([](const QVariantList& f) {
        RowColours c;
        c.text = RowColours::fromBgr(f.at(1).toInt() ? 0x0000FF : -1);
        return c;
    });
    list.reload();
    QAbstractItemModel* m = list.model();
    QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("06/15/2026"));
    QVERIFY(!m->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(m->index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QCOMPARE(m->index(1, 0).data().toString(), QString());             // no date shows blank
    QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("Mos")); // the picture cuts
    // The alignment may carry a vertical part too, so only the horizontal bits are compared. The
    // letter before the bar aligns the cells, here R, and the one after the heading aligns the
    // heading, here C.
    QCOMPARE(m->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    // Colours reach only the '*' column.
    QCOMPARE(m->index(0, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    QVERIFY(!m->index(0, 0).data(Qt::ForegroundRole).isValid());
    QVERIFY(!m->index(1, 1).data(Qt::ForegroundRole).isValid());
    // Widths come from dialog units of the list's font.
    QCOMPARE(list.horizontalHeader()->sectionSize(1), DialogUnits(list.font()).x(80));
    // The M flag is what lets the user resize a column; the first column lacks it and is fixed.
    QCOMPARE(list.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(list.horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
    QVERIFY(!list.setFormat(QStringLiteral("not a format")));
    // CompanyName is not among the view's fields, so it was empty for both rows. Two entries also
    // mean that each record was filled once, however often its cells were asked for. The current
    // record, by contrast, comes with all its fields.
    QCOMPARE(companies, (QStringList{QString(), QString()})); // not read
    QCOMPARE(list.current<People>()->CompanyName.str(), QStringLiteral("Acme"));
}

void TestBrowse::toolbarHandOn()
{
    Harness h(*m_tc);
    // With no rows there is nothing to move to, change or delete, so Insert is all that is
    // offered. The reload after rows are added must announce the window again, so that a toolbar
    // can enable the rest.
    QCOMPARE(h.window.toolbarActions(), ToolbarActions(ToolbarAction::Insert));
    QSignalSpy announced(&ToolbarHub::instance(), &ToolbarHub::changed);
    addCategories(m_tc->db(), kCategories);
    h.list()->reload();
    QVERIFY(!announced.isEmpty());
    QCOMPARE(announced.last().at(0).value<QWidget*>(), &h.window);
    const ToolbarActions a = h.window.toolbarActions();
    QVERIFY(a.testFlag(ToolbarAction::Last) && a.testFlag(ToolbarAction::Change) &&
            a.testFlag(ToolbarAction::Delete) && !a.testFlag(ToolbarAction::Select));

    h.window.toolbarAction(ToolbarAction::Last);
    QCOMPARE(h.list()->currentRow(), kCategories.size() - 1);
    h.window.toolbarAction(ToolbarAction::Next);
    // Next on the last row stays where it is and does not wrap round to the first.
    QCOMPARE(h.list()->currentRow(), kCategories.size() - 1);
    h.window.toolbarAction(ToolbarAction::Prior);
    QCOMPARE(h.list()->currentRow(), kCategories.size() - 2);
    h.window.toolbarAction(ToolbarAction::PriorPage);
    // How far a page goes depends on the height of the list, so only the direction is checked.
    QVERIFY(h.list()->currentRow() < kCategories.size() - 2);
    h.window.toolbarAction(ToolbarAction::First);
    QCOMPARE(h.list()->currentRow(), 0);
    h.window.toolbarAction(ToolbarAction::Change);
    h.window.toolbarAction(ToolbarAction::Select); // hidden and disabled when not selecting
    QCOMPARE(h.calls, QStringList{"change"});
}

void TestBrowse::contextMenu()
{
    Harness h(*m_tc);
    QAction extra(QStringLiteral("D&uplicate"));
    h.window.buttons()->addMenuAction(&extra);
    h.window.buttons()->addMenuSeparator();
    auto entries = [&h] {
        // The menu is created without a parent, so the unique_ptr owns it. Deleting it leaves the
        // extra action alone, as a QMenu does not own an action passed to addAction(), and later
        // menus can include it again.
        std::unique_ptr<QMenu> menu(h.window.buttons()->createMenu(nullptr));
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-")
                                     : a->text() + (a->isEnabled() ? "" : " (off)"));
        return out;
    };
    // Buttons the harness keeps hidden still appear in the menu, disabled while the list is empty.
    // Select is left out when the window was not opened to select. A menu shows the state at its
    // creation, so a new one is made after the reload.
    QCOMPARE(entries(),
             (QStringList{"&insert", "&change (off)", "&delete (off)", "D&uplicate", "-"}));
    addCategories(m_tc->db(), kCategories);
    h.list()->reload();
    QCOMPARE(entries(), (QStringList{"&insert", "&change", "&delete", "D&uplicate", "-"}));
    std::unique_ptr<QMenu> menu(h.window.buttons()->createMenu(nullptr));
    // Entry 2 is delete, after insert and change. Triggering it must run the same action as the
    // button.
    menu->actions().at(2)->trigger();
    QCOMPARE(h.calls, QStringList{"delete"});
}

void TestBrowse::selectedColouredTextStaysReadable_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("highlight");
    // True where the pair already reaches the contrast the test demands, so the highlight has to
    // come back unchanged; false where it has to be altered.
    QTest::addColumn<bool>("kept");
    const QColor fusion(0x30, 0x8c, 0xc6);
    QTest::newRow("overdue red") << QColor(Qt::red) << fusion << false;
    QTest::newRow("later green") << QColor(0, 0x80, 0) << fusion << false;
    QTest::newRow("red on a red highlight") << QColor(Qt::red) << QColor(0xe0, 0x20, 0x20) << false;
    QTest::newRow("light text on a light highlight")
        << QColor(Qt::yellow) << QColor(0xf0, 0xf0, 0xa0) << false;
    QTest::newRow("white reads already") << QColor(Qt::white) << fusion << true;
    QTest::newRow("yellow on blue reads already") << QColor(Qt::yellow) << QColor(Qt::blue) << true;
}

// A row's own text colour stays readable on the selection: the highlight is tinted only as much
// as that takes, and left alone where the text reads on it.
void TestBrowse::selectedColouredTextStaysReadable()
{
    QFETCH(QColor, text);
    QFETCH(QColor, highlight);
    QFETCH(bool, kept);
    const QColor drawn = BrowseDelegate::readableHighlight(text, highlight);
    QVERIFY2(BrowseDelegate::contrast(text, drawn) >= 3.0, qPrintable(drawn.name()));
    // Works in both directions: a highlight that needed no change must not be touched, and one
    // that did must not come back as it was.
    QCOMPARE(drawn == highlight, kept);
    // Still a selection: not plain white or black.
    if (!kept)
        QVERIFY(drawn != QColor(Qt::white) && drawn != QColor(Qt::black));
}

QTEST_MAIN(TestBrowse)
#include "tst_browse.moc"
