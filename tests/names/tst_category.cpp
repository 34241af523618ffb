/*
 * Drives the category windows (the edit form, the browse list and the picker) with synthetic keys
 * and clicks, then checks the outcome in the database as well as on screen. Before a test body
 * runs, a new test context is built, which supplies the database, the ini file and a prompter that
 * records the messages shown and hands back queued answers. The small helpers seed rows, read them
 * back as plain string lists and reach controls by object name. A modal window blocks the call
 * that opens it, so its handler, like a prompter answer, has to be queued before the key or click
 * that needs it.
 */
#include "ModalAnswerer.h"
#include "TestSupport.h"

#include "context/ProcedureRegistry.h"
#include "data/Schema.h"
#include "names/BrowseCategory.h"
#include "names/SelectCategory.h"
#include "names/UpdateCategory.h"
#include "shell/ChildWindow.h"
#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace kenby;

namespace {

// A failing QVERIFY in here returns from this helper only. The test that called it is marked as
// failed but carries on with whatever rows were inserted.
void addCategories(Database& db, const QStringList& names)
{
    for (const QString& n : names) {
        Category c;
        c.Category = n;
        QVERIFY(db.insert(c));
    }
}

// Inserts one person per entry, named "Person 1", "Person 2" and so on in list order. The text
// goes in as given and needs no matching category row, so a test can store a spelling such as
// "friends" beside "Friends".
void addPeople(Database& db, const QStringList& categories)
{
    int i = 0;
    for (const QString& c : categories) {
        People p;
        p.LastName = QStringLiteral("Person %1").arg(++i);
        p.Category = c;
        QVERIFY(db.insert(p));
    }
}

// No sort key is passed, yet callers compare the result position by position with the order given
// to addPeople(), so they depend on the default order being that of insertion.
QStringList peoplesCategories(Database& db)
{
    QStringList out;
    for (const People& p : db.select<People>())
        out << p.Category.str();
    return out;
}

QStringList categories(Database& db)
{
    QStringList out;
    // Read in the order of the category key, so expected lists must be written in sorted order and
    // not in the order of insertion.
    for (const Category& c : db.select<Category>({}, {}, Schema::key("CAT:KeyCategory")))
        out << c.Category.str();
    return out;
}

QString current(BrowseWindow& w)
{
    const int row = w.list()->currentRow();
    // Without a highlighted row this gives an empty string, so a comparison with a category name
    // fails plainly instead of reading a cell at row -1.
    return row < 0 ? QString() : w.list()->model()->index(row, 0).data().toString();
}

// Looks a control up by type and object name at any depth below w. The result is null when w is
// null or nothing matches; a caller that dereferences it relies on the control being there, while
// the picker test uses the null itself to show that a button does not exist.
template <class T> T* child(QWidget* w, const char* name)
{
    return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// Takes a plain QWidget so that it serves both a form built by the test and one handed over by
// answerNextModal. The text replaces what the entry held, so a rename needs no clearing first.
void typeAndOk(QWidget* form, const QString& text)
{
    auto* entry = child<QLineEdit>(form, "CAT:Category");
    QVERIFY(entry);
    entry->setText(text);
    QTest::mouseClick(child<QPushButton>(form, "OK"), Qt::LeftButton);
}

} // namespace

// Holds the category tests. Qt Test calls the slots one by one and runs a slot once per row of its
// "_data" partner, with init() and cleanup() around every such run, so no row sees the records or
// settings of another.
class TestCategory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { m_tc = std::make_unique<test::TestContext>(); }
    void cleanup() { m_tc.reset(); }

    void add();
    void duplicateAdd_data();
    void duplicateAdd();
    void emptyNameRefused();
    void renameCarriesIntoPeople();
    void renameOntoExisting_data();
    void renameOntoExisting();
    void deleteLeavesPeople_data();
    void deleteLeavesPeople();
    void browseKeysCallTheForm();
    void goneElsewhere_data();
    void goneElsewhere();
    void selectButtonOnlyWhenSelecting();
    void emptyListSelectsNothing();
    void selectApis();
    void placementUnderSections();
    void lookupKeepsItsOwnPlacement();
    void closesItsChildWindow_data();
    void closesItsChildWindow();

private:
    // Set only while a test runs. Because cleanup() comes after the test function has returned,
    // windows built on the stack are destroyed before the context they were given.
    std::unique_ptr<test::TestContext> m_tc;
};

// Follows an insert from the blank form to the stored row, including what the caller's buffer
// holds afterwards.
void TestCategory::add()
{
    Category buffer;
    buffer.Category = "left over"; // an insert starts from an empty buffer
    UpdateCategory form(m_tc->ctx(), Request::Insert, buffer);
    QCOMPARE(form.windowTitle(), QStringLiteral("Adding a New Category"));
    QCOMPARE(form.entry()->text(), QString());
    QCOMPARE(form.entry()->maxLength(), 25);
    form.show();
    typeAndOk(&form, QStringLiteral("Friends"));
    QCOMPARE(form.response(), Response::Completed);
    QCOMPARE(buffer.Category.str(), QStringLiteral("Friends"));
    // The form hands the new record back through the caller's buffer, position included, so the
    // caller can find the row again without searching for it.
    QVERIFY(buffer.pos.id > 0);
    QCOMPARE(categories(m_tc->db()), QStringList{"Friends"});
}

// All three spellings must collide with the stored "Friends": the unique key disregards letter
// case and trailing spaces.
void TestCategory::duplicateAdd_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("same") << "Friends";
    QTest::newRow("case only") << "fRIENDS";
    QTest::newRow("trailing spaces") << "Friends   ";
}

// A refused insert must cost the user nothing. The form stays open with the text exactly as typed,
// trailing spaces included, and the table still holds the single original row.
void TestCategory::duplicateAdd()
{
    QFETCH(QString, typed);
    addCategories(m_tc->db(), {"Friends"});
    Category buffer;
    UpdateCategory form(m_tc->ctx(), Request::Insert, buffer);
    form.show();
    typeAndOk(&form, typed);
    QCOMPARE(m_tc->prompter().titles(), QStringList{"Duplicate Key Error"});
    QCOMPARE(
        m_tc->prompter().lastText(),
        QStringLiteral("Adding this record creates a duplicate entry for the key: Categories"));
    QVERIFY(form.isVisible());
    QCOMPARE(form.entry()->text(), typed);
    QCOMPARE(categories(m_tc->db()), QStringList{"Friends"});
}

// Three spaces count as no name at all. The refusal comes as an entry error with the form still
// open, and no row reaches the table.
void TestCategory::emptyNameRefused()
{
    Category buffer;
    UpdateCategory form(m_tc->ctx(), Request::Insert, buffer);
    form.show();
    typeAndOk(&form, QStringLiteral("   "));
    QCOMPARE(m_tc->prompter().titles(), QStringList{"Invalid Entry"});
    QVERIFY(form.isVisible());
    QCOMPARE(m_tc->db().count(Category::table()), qint64(0));
}

// Renaming a category rewrites the people who carry it, matched without regard to case: Friends,
// Family, friends, Friends becomes Pals, Family, Pals, Pals.
void TestCategory::renameCarriesIntoPeople()
{
    addCategories(m_tc->db(), {"Family", "Friends"});
    addPeople(m_tc->db(), {"Friends", "Family", "friends", "Friends"});
    // Fetching the stored row gives the buffer its position as well as its name, which a change
    // needs to address an existing record. The result is dereferenced unchecked, so the category
    // must have been added first.
    Category buffer = *m_tc->db().fetchByKey<Category>(*Schema::key("CAT:KeyCategory"),
                                                       {QStringLiteral("Friends")});
    UpdateCategory form(m_tc->ctx(), Request::Change, buffer);
    QCOMPARE(form.windowTitle(), QStringLiteral("Changing a Category"));
    QCOMPARE(form.entry()->text(), QStringLiteral("Friends"));
    form.show();
    typeAndOk(&form, QStringLiteral("Pals"));
    QCOMPARE(form.response(), Response::Completed);
    QCOMPARE(categories(m_tc->db()), (QStringList{"Family", "Pals"}));
    QCOMPARE(peoplesCategories(m_tc->db()), (QStringList{"Pals", "Family", "Pals", "Pals"}));
}

// Here "questions" counts rounds of two messages, not single messages. Answering Yes repeats the
// write, which collides again and brings a second round; the Cancel queued after it ends the loop
// with the form open.
void TestCategory::renameOntoExisting_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("questions");
    QTest::newRow("No closes without saving") << QList<int>{ButtonNo} << false << 1;
    QTest::newRow("Cancel returns to the form") << QList<int>{ButtonCancel} << true << 1;
    QTest::newRow("Yes writes again") << QList<int>{ButtonYes, ButtonCancel} << true << 2;
}

void TestCategory::renameOntoExisting()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, open);
    QFETCH(int, questions);
    addCategories(m_tc->db(), {"Family", "Friends"});
    addPeople(m_tc->db(), {"Friends", "Family"});
    Category buffer = *m_tc->db().fetchByKey<Category>(*Schema::key("CAT:KeyCategory"),
                                                       {QStringLiteral("Friends")});
    UpdateCategory form(m_tc->ctx(), Request::Change, buffer);
    form.show();
    // A failed write shows two messages in turn, so the answers must be queued in pairs. For Yes
    // then Cancel the queue is Ok, Yes, Ok, Cancel; leaving out an Ok would hand each later answer
    // to the wrong message.
    for (int a : answers) {
        m_tc->prompter().answer(ButtonOk); // "Record was not updated"
        m_tc->prompter().answer(a);        // "Record Update Error"
    }
    // Differs from the stored "Family" in case only, which is enough to collide with it.
    typeAndOk(&form, QStringLiteral("family"));
    QStringList expected;
    // With two questions this builds four titles, the pair twice over, so a missing or additional
    // message fails the comparison.
    for (int i = 0; i < questions; ++i)
        expected << "Record was not updated"
                 << "Record Update Error";
    QCOMPARE(m_tc->prompter().titles(), expected);
    QVERIFY(m_tc->prompter().asked().first().text.contains("Creates Duplicate Key"));
    QCOMPARE(form.isVisible(), open);
    if (open)
        QCOMPARE(form.entry()->text(), QStringLiteral("family"));
    else
        QCOMPARE(form.response(), Response::Cancelled);
    // The rename and its effect on people stand or fall together: after the refusal neither table
    // shows any trace of it.
    QCOMPARE(categories(m_tc->db()), (QStringList{"Family", "Friends"}));
    QCOMPARE(peoplesCategories(m_tc->db()), (QStringList{"Friends", "Family"}));
}

void TestCategory::deleteLeavesPeople_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("yes") << int(ButtonYes) << QStringList{"Family"};
    QTest::newRow("no") << int(ButtonNo) << QStringList{"Family", "Friends"};
}

// Deleting a category, unlike renaming one, does not reach into the people. Whichever answer is
// given, the person filed under "Friends" keeps that text.
void TestCategory::deleteLeavesPeople()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    addCategories(m_tc->db(), {"Family", "Friends"});
    addPeople(m_tc->db(), {"Friends", "Family"});
    BrowseCategory browse(m_tc->ctx());
    browse.show();
    QTest::keyClick(browse.list(), Qt::Key_F); // the step locator: the first F
    // Both names begin with F and the locator stops at the first, Family, so one step down is
    // needed to reach Friends.
    QTest::keyClick(browse.list(), Qt::Key_Down);
    QCOMPARE(current(browse), QStringLiteral("Friends"));
    m_tc->prompter().answer(answer);
    QTest::keyClick(browse.list(), Qt::Key_Delete);
    QCOMPARE(m_tc->prompter().titles(), QStringList{"Confirm Delete"});
    QCOMPARE(categories(m_tc->db()), left);
    QCOMPARE(browse.list()->count(), left.size());
    QCOMPARE(peoplesCategories(m_tc->db()), (QStringList{"Friends", "Family"}));
}

// Runs the insert, change and cancel paths from the list itself, and checks that the highlight
// follows the record just saved.
void TestCategory::browseKeysCallTheForm()
{
    addCategories(m_tc->db(), {"Family", "Friends"});
    BrowseCategory browse(m_tc->ctx());
    browse.show();

    QString caption;
    // The lambda writes to locals of this test by reference. That works because the modal form
    // opens and closes inside the key press below, while those locals are still alive.
    test::answerNextModal([&caption](QWidget* form) {
        caption = form->windowTitle();
        typeAndOk(form, QStringLiteral("Clients"));
    });
    QTest::keyClick(browse.list(), Qt::Key_Insert);
    QCOMPARE(caption, QStringLiteral("Adding a New Category"));
    QCOMPARE(current(browse), QStringLiteral("Clients"));

    // The list now reads Clients, Family, Friends, so row 2 is Friends.
    browse.list()->setCurrentRow(2);
    QString shown;
    test::answerNextModal([&shown](QWidget* form) {
        shown = child<QLineEdit>(form, "CAT:Category")->text();
        typeAndOk(form, QStringLiteral("Acquaintances"));
    });
    // visualRect() answers in viewport coordinates, which is why the double click is sent to the
    // viewport and not to the list widget.
    const QRect r = browse.list()->visualRect(browse.list()->model()->index(2, 0));
    QTest::mouseDClick(browse.list()->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(shown, QStringLiteral("Friends"));
    // The new name sorts first, so the record moves from row 2 to row 0 and the highlight has to
    // move with it.
    QCOMPARE(current(browse), QStringLiteral("Acquaintances"));
    QCOMPARE(categories(m_tc->db()), (QStringList{"Acquaintances", "Clients", "Family"}));

    // A cancelled form changes nothing.
    test::answerNextModal([](QWidget* form) {
        QTest::mouseClick(child<QPushButton>(form, "Cancel"), Qt::LeftButton);
    });
    QTest::keyClick(browse.list(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(categories(m_tc->db()), (QStringList{"Acquaintances", "Clients", "Family"}));
}

void TestCategory::goneElsewhere_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier);
    QTest::newRow("change") << int(Qt::Key_Return) << int(Qt::ControlModifier);
}

// The list still shows a category another station has deleted since it was read: a change or a
// delete of it says so and shows the list as it now stands, instead of doing nothing at all.
void TestCategory::goneElsewhere()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    addCategories(m_tc->db(), {"Family", "Friends"});
    BrowseCategory browse(m_tc->ctx());
    browse.show();
    browse.list()->setCurrentRow(1);
    QCOMPARE(current(browse), QStringLiteral("Friends"));
    {
        // A second connection plays the other station. It goes out of scope before the key is
        // pressed, leaving the browse with a row that no longer exists in the table.
        auto other = m_tc->openAgain();
        auto gone = other->fetchByKey<Category>(*Schema::key(QStringLiteral("CAT:KeyCategory")),
                                                {QStringLiteral("Friends")});
        QVERIFY(gone);
        QVERIFY(other->remove(*gone));
    }
    // No form may open over it: one that did is closed at once, and noted.
    bool formOpened = false;
    // A form opened by mistake would hold up the key press in its own event loop and hang the
    // test. The timer still fires inside that loop, closes the form and leaves a flag, so the test
    // fails instead.
    QTimer guard;
    guard.setInterval(20);
    connect(&guard, &QTimer::timeout, [&formOpened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            formOpened = true;
            modal->close();
        }
    });
    guard.start();
    QTest::keyClick(browse.list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    guard.stop();
    QVERIFY(!formOpened);
    QCOMPARE(m_tc->prompter().titles(), QStringList{"Record Was Not Updated"});
    QCOMPARE(browse.list()->count(), 1);
    QCOMPARE(current(browse), QStringLiteral("Family"));
    QCOMPARE(categories(m_tc->db()), QStringList{"Family"});
}

// Compares three ways of showing the categories: the window made from the procedure registry, the
// same class opened to select, and the separate picker. They differ in which buttons are present,
// visible, enabled or default.
void TestCategory::selectButtonOnlyWhenSelecting()
{
    addCategories(m_tc->db(), {"Family"});
    const ProcedureInfo* info = ProcedureRegistry::find(QStringLiteral("BrowseCategory"));
    QVERIFY(info && info->mdiChild);
    // create() returns a bare pointer to a window without a parent here, so the unique_ptr takes
    // over deleting it.
    std::unique_ptr<QWidget> fromMenu(info->create(m_tc->ctx()));
    fromMenu->show();
    QCOMPARE(fromMenu->windowTitle(), QStringLiteral("Categories"));
    // The buttons exist but are hidden, so they are looked up first and then tested; passing the
    // name to QVERIFY2 shows which one was visible.
    for (const char* hidden : {"Insert:2", "Change:2", "Delete:2", "Select"})
        QVERIFY2(!child<QPushButton>(fromMenu.get(), hidden)->isVisible(), hidden);
    QVERIFY(!child<QPushButton>(fromMenu.get(), "Select")->isEnabled());
    QVERIFY(child<QPushButton>(fromMenu.get(), "Close")->isVisible());

    BrowseCategory lookup(m_tc->ctx(), Request::Select);
    lookup.show();
    auto* select = child<QPushButton>(&lookup, "Select");
    QVERIFY(select->isVisible() && select->isEnabled() && select->isDefault());
    QCOMPARE(select->toolTip(), QStringLiteral("Select a Category for this Record"));

    SelectCategory picker(m_tc->ctx());
    picker.show();
    QCOMPARE(picker.windowTitle(), QStringLiteral("Select a Category "));
    QVERIFY(child<QPushButton>(&picker, "Select:2")->isDefault());
    // Unlike the browse, which hides its Insert button, the picker has none at all, so the lookup
    // itself must come back null.
    QVERIFY(!child<QPushButton>(&picker, "Insert:2"));
    QTest::keyClick(picker.list(), Qt::Key_Insert); // nothing to call: no window opens
    QVERIFY(!QApplication::activeModalWidget());
}

// With no row to act on, Enter must not complete the selection and Delete must not ask for
// confirmation. The window stays until Close, and the caller then sees a cancelled request.
void TestCategory::emptyListSelectsNothing()
{
    BrowseCategory lookup(m_tc->ctx(), Request::Select);
    lookup.show();
    QVERIFY(!child<QPushButton>(&lookup, "Select")->isEnabled());
    QTest::keyClick(lookup.list(), Qt::Key_Return);
    QTest::keyClick(lookup.list(), Qt::Key_Delete);
    QVERIFY(lookup.isVisible());
    QVERIFY(m_tc->prompter().asked().isEmpty());
    QTest::mouseClick(child<QPushButton>(&lookup, "Close"), Qt::LeftButton);
    QVERIFY(!lookup.isVisible());
    QCOMPARE(lookup.response(), Response::Cancelled);
}

// Checks the static select() calls that run a window modally and return the choice through the
// buffer. The starting row comes from a prefix matched without regard to case: "fr" begins at
// Friends.
void TestCategory::selectApis()
{
    addCategories(m_tc->db(), {"Family", "Friends", "Work"});
    Category buffer;
    buffer.Category = "fr";
    QString startedAt;
    test::answerNextModal([&startedAt](QWidget* w) {
        auto* browse = qobject_cast<BrowseWindow*>(w);
        startedAt = current(*browse);
        // Row 2 is Work. Moving away from the starting row proves that the buffer receives the row
        // chosen and not the one first highlighted.
        browse->list()->setCurrentRow(2);
        QTest::keyClick(browse->list(), Qt::Key_Return);
    });
    QCOMPARE(BrowseCategory::select(m_tc->ctx(), buffer), Response::Completed);
    QCOMPARE(startedAt, QStringLiteral("Friends"));
    QCOMPARE(buffer.Category.str(), QStringLiteral("Work"));

    test::answerNextModal([&startedAt](QWidget* w) {
        auto* browse = qobject_cast<BrowseWindow*>(w);
        startedAt = current(*browse);
        const QRect r = browse->list()->visualRect(browse->list()->model()->index(0, 0));
        QTest::mouseDClick(browse->list()->viewport(), Qt::LeftButton, {}, r.center());
    });
    // This form takes the starting text as an argument of its own. The list opens at Work, and the
    // double click on row 0 then returns Family.
    QCOMPARE(SelectCategory::select(m_tc->ctx(), buffer, QStringLiteral("WO")),
             Response::Completed);
    QCOMPARE(startedAt, QStringLiteral("Work"));
    QCOMPARE(buffer.Category.str(), QStringLiteral("Family"));

    // Escape must leave the buffer as the previous choice set it, so it still holds Family.
    test::answerNextModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    QCOMPARE(SelectCategory::select(m_tc->ctx(), buffer), Response::Cancelled);
    QCOMPARE(buffer.Category.str(), QStringLiteral("Family"));
}

// A window's size is kept in the ini file under a section of its own. The browse saved at 300 by
// 280 opens at that size again, while the picker ignores it and takes its default of 155 by 155
// dialog units.
void TestCategory::placementUnderSections()
{
    {
        BrowseCategory browse(m_tc->ctx());
        browse.show();
        browse.resize(300, 280);
        // Closing explicitly makes the window save its placement, which the read after this block
        // depends on.
        browse.closeWindow();
    }
    QCOMPARE(m_tc->ini().read(QStringLiteral("BrowseCategory"), QStringLiteral("Width")),
             QStringLiteral("300"));
    SelectCategory picker(m_tc->ctx());
    picker.show();
    QCOMPARE(picker.size(), DialogUnits(picker.font()).size(155, 155));
    BrowseCategory again(m_tc->ctx());
    again.show();
    QCOMPARE(again.size(), QSize(300, 280));
}

void TestCategory::lookupKeepsItsOwnPlacement()
{
    // The categories child window's place inside the frame.
    ProfileFile& ini = m_tc->ini();
    ini.write(QStringLiteral("BrowseCategory"), QStringLiteral("XPos"), QStringLiteral("300"));
    ini.write(QStringLiteral("BrowseCategory"), QStringLiteral("YPos"), QStringLiteral("40"));
    {
        BrowseCategory lookup(m_tc->ctx(), Request::Select);
        lookup.show();
        // The stored position belongs to the child window inside the frame. A lookup is a window
        // of its own, so it must not open at 300, 40.
        QVERIFY(lookup.pos() != QPoint(300, 40));
        lookup.move(120, 90);
        lookup.reject();
    }
    // Moving and leaving the lookup writes to the section with the ":Select" suffix, so the child
    // window's 300 survives beside the lookup's 120.
    QCOMPARE(ini.read(QStringLiteral("BrowseCategory"), QStringLiteral("XPos")),
             QStringLiteral("300"));
    QCOMPARE(ini.read(QStringLiteral("BrowseCategory:Select"), QStringLiteral("XPos")),
             QStringLiteral("120"));
    BrowseCategory again(m_tc->ctx(), Request::Select);
    again.show();
    QCOMPARE(again.pos(), QPoint(120, 90));
    again.reject();
}

void TestCategory::closesItsChildWindow_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Close button") << "button";
    QTest::newRow("Escape leaves it open") << "escape";
    QTest::newRow("the child window's own close") << "frame";
}

// Whichever way it is closed, the frame must be deleted and must have saved where it stood. The
// Escape row first shows that the key leaves the window open, then closes it through the frame so
// that the same final checks apply.
void TestCategory::closesItsChildWindow()
{
    QFETCH(QString, how);
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    auto* browse = new BrowseCategory(m_tc->ctx());
    auto* frame = new ChildWindow(QStringLiteral("BrowseCategory"), browse, &m_tc->ini());
    area.addSubWindow(frame);
    frame->show();
    frame->move(30, 40);
    // A QPointer turns null when its object is destroyed, which lets the test observe the deletion
    // without touching a dangling pointer.
    QPointer<QWidget> gone = frame;
    if (how == QLatin1String("button"))
        QTest::mouseClick(child<QPushButton>(browse, "Close"), Qt::LeftButton);
    else if (how == QLatin1String("escape")) {
        // Escape has no role in a list window of its own: the window and its search stay.
        QTest::keyClick(browse->list(), Qt::Key_Escape);
        // Gives a close that was merely posted the chance to happen before the window is checked
        // to be still there.
        QCoreApplication::processEvents();
        QVERIFY(gone);
        QVERIFY(frame->isVisible());
        frame->close();
    } else
        frame->close();
    // Deletion may wait for the event loop, so this keeps processing events until the frame is
    // gone or the time runs out.
    QTRY_VERIFY(!gone);
    QCOMPARE(m_tc->ini().read(QStringLiteral("BrowseCategory"), QStringLiteral("XPos")),
             QStringLiteral("30"));
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestCategory)
#include "tst_category.moc"
