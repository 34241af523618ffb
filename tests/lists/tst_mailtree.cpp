/*
 * Drives the mailing list tree window and its model with simulated keys, clicks and modal forms,
 * then checks nodes, highlight, member count and database rows. Each test gets a fresh TestContext
 * from init(); those that need data call fill() before window(), which builds the window on its
 * first call and returns the same one afterwards. A key press that opens a form returns only when
 * the form is closed, so answers for forms and prompts are queued before the key. Rows written
 * straight to the database stand for changes made elsewhere, which the tree shows only after it
 * rereads.
 */
#include "lists/SelectListMembers.h"
#include "lists/UltraTreeMailList.h"
#include "lists/UpdateListName.h"
#include "lists/UpdateMembers.h"

#include "FormTesting.h"
#include "FrameTesting.h"
#include "ModalAnswerer.h"
#include "TestSupport.h"
#include "context/ProcedureRegistry.h"
#include "data/Derived.h"
#include "widgets/BrowseModel.h"
#include "widgets/DialogUnits.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

using namespace kenby;
using test::control;
using Level = MailTreeModel::Level;
using Command = UltraTreeMailList::Command;

namespace {

People addPerson(Database& db, int number, const QString& last, const QString& first,
                 const QString& company = {}, const QString& office = {})
{
    People p;
    p.CustomerNumber = number;
    p.LastName = last;
    p.FirstName = first;
    p.CompanyName = company;
    p.OfficePhone = office;
    p.EmailAddress = last.toLower() + QStringLiteral("@example.com");
    // Runs once the name fields are set and before the insert, so that whatever it works out from
    // them is stored with the row.
    Derived::names(p);
    if (!db.insert(p))
        qWarning("person not added");
    return p;
}

// The id is read from the record that was handed to insert, so it means something only when the
// insert succeeded.
qint64 addList(Database& db, const QString& name)
{
    List l;
    l.ListName = name;
    if (!db.insert(l))
        qWarning("list not added");
    return l.pos.id;
}

// Copies the person's names and company into the membership row and links it by customer number.
// The row goes straight to the database, so an open window does not learn of it until it reads the
// list again.
qint64 addMember(Database& db, const QString& list, const People& p)
{
    Members m;
    m.ListName = list;
    m.CustomerNum = p.CustomerNumber;
    m.LastName = p.LastName;
    m.FirstName = p.FirstName;
    m.CompanyName = p.CompanyName;
    if (!db.insert(m))
        qWarning("member not added");
    return m.pos.id;
}

void clickOk(QWidget* w)
{
    QTest::mouseClick(control<QPushButton>(w, QStringLiteral("OK")), Qt::LeftButton);
}

// Asks only for rows the model already holds and never calls fetchMore, so a list whose members
// are unread gives an empty result.
QStringList childTexts(const QAbstractItemModel* m, const QModelIndex& parent, int column = 0)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(parent); ++r)
        out << m->index(r, column, parent).data().toString();
    return out;
}

} // namespace

class TestMailTree : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Called on the class and not on a form, so that values entered in one test are not
        // remembered in the next.
        FormFields::forgetHistories();
        m_tc = std::make_unique<test::TestContext>();
        // QtTest runs all the test functions on one object, so a test that switches the tester off
        // would otherwise switch it off for those after it.
        m_withTester = true;
    }
    void cleanup()
    {
        // The order matters: the tester watches the window's model, and the window works on the
        // context, so each goes before the thing it depends on.
        m_tester.reset();
        m_window.reset();
        m_tc.reset();
    }

    void emptyShowsRootAndInsertAddsFirstList();
    void lazyReadingAndCount();
    void columnsColoursAndIcons();
    void modelPassesTester();
    void insertMemberHighlightsIt();
    void duplicateMemberAddsNoNode();
    void changeListKeepsHighlight();
    void deleteListTakesMembers();
    void deleteMemberCancelledOrDone();
    void rootChangeDeleteDoNothing();
    void expandCollapseKeys();
    void levelMoves();
    void popupMenu();
    void registered();
    void opensAtItsSizeInFrame();

private:
    // The window is built late so that a test can first fill the database and set m_withTester;
    // changes to that flag after the first call have no effect.
    UltraTreeMailList& window()
    {
        if (!m_window) {
            m_window = std::make_unique<UltraTreeMailList>(m_tc->ctx());
            // Every change the window makes to its tree is checked as it happens (the tester reads
            // every node, so a test of the lazy reading goes without it).
            if (m_withTester)
                m_tester = std::make_unique<QAbstractItemModelTester>(
                    m_window->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            test::showActive(m_window.get());
        }
        return *m_window;
    }
    // Row counted among the lists below the root: after fill(), 0 is Friends and 1 is Work. Tests
    // ask again after a rename, insert or reread, because the row of a list can change and an old
    // index may no longer hold.
    QModelIndex list(int row) { return model()->index(row, 0, model()->rootIndex()); }
    MailTreeModel* model() { return window().model(); }
    // Sends the key to the tree, building the window if need be. A modal form opened by the key
    // runs inside this call, so the checks after it see the finished result.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(window().tree(), Qt::Key(k), mods);
    }
    void select(const QModelIndex& i) { window().tree()->setCurrentIndex(i); }
    // Two lists: Friends with three members, Work with none.
    void fill();

    std::unique_ptr<test::TestContext> m_tc;
    std::unique_ptr<UltraTreeMailList> m_window;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    bool m_withTester = true;
    // Replaced by each fill(). Positions 0 to 3 hold customers 1 to 4; the last belongs to no
    // list, which leaves a person for tests to add.
    QList<People> m_people;
};

// Uses the context's database directly and does not touch window(), so the rows are in place
// before the window exists.
void TestMailTree::fill()
{
    Database& db = m_tc->db();
    // The names exercise the sorting: lower-case adams must come before Smith, the two Smiths are
    // told apart by first name (Al before Zoe), and Young has no first name, so the node reads
    // "Young" without a comma.
    m_people = {
        addPerson(db, 1, QStringLiteral("Smith"), QStringLiteral("Zoe"), QStringLiteral("Acme"),
                  QStringLiteral("555-0101")),
        addPerson(db, 2, QStringLiteral("adams"), QStringLiteral("Ann")),
        addPerson(db, 3, QStringLiteral("Smith"), QStringLiteral("Al"), QStringLiteral("Zenith")),
        addPerson(db, 4, QStringLiteral("Young"), QString())};
    // Work goes in before Friends, so finding Friends first in the tree proves that lists are
    // sorted and not shown in the order they were added.
    addList(db, QStringLiteral("Work"));
    addList(db, QStringLiteral("Friends"));
    for (int i : {0, 1, 2})
        addMember(db, QStringLiteral("Friends"), m_people[i]);
}

void TestMailTree::emptyShowsRootAndInsertAddsFirstList()
{
    QCOMPARE(window().windowTitle(), QStringLiteral("Maintain Mailing Lists"));
    QCOMPARE(model()->rowCount(), 1);
    QCOMPARE(model()->rootIndex().data().toString(), QStringLiteral("Mailing Lists"));
    QCOMPARE(model()->rowCount(model()->rootIndex()), 0);
    QCOMPARE(window().tree()->currentIndex(), model()->rootIndex());
    // Queued before the key press, which does not return until the form is closed. With the root
    // highlighted Insert adds a list; with a list or member highlighted it adds a member.
    test::answerNextModal([](QWidget* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Adding a Mailing List"));
        control(w, QStringLiteral("LIS:ListName"))->setText(QStringLiteral("Friends"));
        clickOk(w);
    });
    key(Qt::Key_Insert);
    QCOMPARE(childTexts(model(), model()->rootIndex()), QStringList{QStringLiteral("Friends")});
    QCOMPARE(window().tree()->currentIndex(), list(0));
}

void TestMailTree::lazyReadingAndCount()
{
    // Has to come before the first window() call, where the flag is read.
    m_withTester = false;
    fill();
    QCOMPARE(childTexts(model(), model()->rootIndex()),
             (QStringList{QStringLiteral("Friends"), QStringLiteral("Work")}));
    // A plain index is enough here: opening and folding change only the rows below a list, while
    // the lists themselves stay where they are.
    const QModelIndex friends = list(0);
    // An unread list claims to have children although its row count is 0. Without that claim the
    // tree would offer no way to open it, and the members would never be read.
    QVERIFY(!model()->membersRead(friends));
    QVERIFY(model()->hasChildren(friends));
    QCOMPARE(model()->rowCount(friends), 0);
    QCOMPARE(control(&window(), QStringLiteral("VarCountListMembers"))->text(),
             QStringLiteral("0"));

    // Expanding is what reads the members: the row count goes from 0 to 3 and the count on the
    // window follows.
    window().tree()->expand(friends);
    QVERIFY(model()->membersRead(friends));
    QCOMPARE(childTexts(model(), friends),
             (QStringList{QStringLiteral("adams, Ann"), QStringLiteral("Smith, Al"),
                          QStringLiteral("Smith, Zoe")}));
    QCOMPARE(window().countListMembers(), 3);
    QCOMPARE(control(&window(), QStringLiteral("VarCountListMembers"))->text(),
             QStringLiteral("3"));

    // An empty list expands to nothing; the count is the list read last.
    const QModelIndex work = list(1);
    // Once the read finds no members, hasChildren turns false. The count falls from the 3 of
    // Friends to 0, because it belongs to the last list read and is not a total.
    window().tree()->expand(work);
    QVERIFY(model()->membersRead(work));
    QVERIFY(!model()->hasChildren(work));
    QCOMPARE(window().countListMembers(), 0);
    window().tree()->collapse(work);
    QCOMPARE(window().countListMembers(), 0);

    // A member added elsewhere shows when the list is folded and opened again.
    addMember(m_tc->db(), QStringLiteral("Friends"), m_people[3]);
    // Folding drops the members that were read, so the next expand queries the database again and
    // finds 3 + 1 = 4, with Young last in name order.
    window().tree()->collapse(friends);
    QCOMPARE(window().countListMembers(), 0);
    QVERIFY(!model()->membersRead(friends));
    window().tree()->expand(friends);
    QCOMPARE(window().countListMembers(), 4);
    QCOMPARE(model()->index(3, 0, friends).data().toString(), QStringLiteral("Young"));
}

void TestMailTree::columnsColoursAndIcons()
{
    fill();
    const QModelIndex friends = list(0);
    window().tree()->expand(friends);
    // Row 2 is Zoe Smith, after Ann adams and Al Smith. She is the one person from fill() with
    // both a company and an office phone.
    const QModelIndex zoe = model()->index(2, 0, friends);
    QCOMPARE(model()->columnCount(), 5);
    QCOMPARE(model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("List Names & Members"));
    QCOMPARE(model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Email"));
    QCOMPARE(zoe.siblingAtColumn(1).data().toString(), QStringLiteral("Acme"));
    QCOMPARE(zoe.siblingAtColumn(2).data().toString(), QStringLiteral("555-0101"));
    QCOMPARE(zoe.siblingAtColumn(4).data().toString(), QStringLiteral("smith@example.com"));
    QVERIFY(zoe.siblingAtColumn(2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
            Qt::AlignRight);
    QCOMPARE(friends.siblingAtColumn(1).data().toString(), QString());

    struct Expect {
        QModelIndex index;
        // An invalid colour in back means that the model must give no background at all, as for
        // the root.
        QColor text, back, selText, selBack;
    };
    const QColor maroon(128, 0, 0), navy(0, 0, 128), green(0, 64, 0), white(Qt::white),
        yellow(255, 255, 0);
    for (const Expect& e :
         {Expect{model()->rootIndex(), maroon, QColor(), yellow, navy},
          Expect{friends, navy, white, white, navy}, Expect{zoe, green, white, white, navy}}) {
        // The colours have to hold in all five columns so that the whole row is painted alike,
        // while the icon belongs to the first column only.
        for (int c = 0; c < 5; ++c) {
            const QModelIndex i = e.index.siblingAtColumn(c);
            QCOMPARE(i.data(Qt::ForegroundRole).value<QBrush>().color(), e.text);
            if (e.back.isValid())
                QCOMPARE(i.data(Qt::BackgroundRole).value<QBrush>().color(), e.back);
            else
                QVERIFY(!i.data(Qt::BackgroundRole).isValid());
            QCOMPARE(i.data(BrowseModel::SelectedTextRole).value<QColor>(), e.selText);
            QCOMPARE(i.data(BrowseModel::SelectedBackgroundRole).value<QColor>(), e.selBack);
        }
        QVERIFY(!e.index.data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!e.index.siblingAtColumn(1).data(Qt::DecorationRole).isValid());
    }
    // QIcon has no comparison operator, so both icons are drawn at 16 pixels and compared as
    // images.
    const QImage listIcon = friends.data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
    const QImage memberIcon = zoe.data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
    QVERIFY(listIcon != memberIcon);
}

void TestMailTree::modelPassesTester()
{
    fill();
    // A separate model without a view, so reading and removing happen only where the test asks for
    // them, with the tester checking the signals of each step.
    MailTreeModel m(m_tc->db());
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex root = m.rootIndex();
    // Does by hand what expanding the node does in the window: reads the three members of Friends.
    m.fetchMore(m.index(0, 0, root));
    QCOMPARE(m.rowCount(m.index(0, 0, root)), 3);
    // Takes out Al Smith, at row 1, from the tree alone: 3 - 1 = 2 nodes.
    m.removeNode(m.index(1, 0, m.index(0, 0, root)));
    QCOMPARE(m.rowCount(m.index(0, 0, root)), 2);
    // Puts Friends back to unread. Work is then removed from the model but not from the database,
    // which is why the reload brings the number of lists back to 2.
    m.forgetMembers(m.index(0, 0, root));
    m.removeNode(m.index(1, 0, root));
    m.reload();
    QCOMPARE(m.rowCount(m.rootIndex()), 2);
}

void TestMailTree::insertMemberHighlightsIt()
{
    fill();
    select(list(1)); // Work
    test::answerNextModal([](QWidget* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Add a List Member"));
        QCOMPARE(control(w, QStringLiteral("MEM:ListName"))->text(), QStringLiteral("Work"));
        // Queued from inside the first handler, because the pick list opens only when the lookup
        // button on the member form is clicked below.
        test::answerNextModal([](QWidget* pick) {
            auto* p = qobject_cast<SelectListMembers*>(pick);
            QVERIFY(p);
            // Typing the start of a last name moves to the match whatever its case: "you" finds
            // Young, and Return takes that person.
            QTest::keyClicks(p->list(), QStringLiteral("you"));
            QTest::keyClick(p->list(), Qt::Key_Return);
        });
        QTest::mouseClick(control<QPushButton>(w, QStringLiteral("CallLookup")), Qt::LeftButton);
        clickOk(w);
    });
    key(Qt::Key_Insert);
    // Asked for anew, because the insert may have rebuilt rows. Work was folded before the key
    // press, so the window has to open it itself for the new member to be shown and highlighted.
    const QModelIndex work = list(1);
    QVERIFY(window().tree()->isExpanded(work));
    QCOMPARE(childTexts(model(), work), QStringList{QStringLiteral("Young")});
    QCOMPARE(window().tree()->currentIndex(), model()->index(0, 0, work));
    QCOMPARE(window().countListMembers(), 1);

    // Cancelled on a member: the highlight stays where it was.
    const QModelIndex young = model()->index(0, 0, work);
    test::answerNextModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    key(Qt::Key_Insert);
    QCOMPARE(window().tree()->currentIndex(), young);
}

void TestMailTree::duplicateMemberAddsNoNode()
{
    fill();
    const QModelIndex friends = list(0);
    window().tree()->expand(friends);
    // With a member highlighted, the insert goes to the list that holds it. That is Friends, where
    // adams already is, so the save must be refused.
    select(model()->index(0, 0, friends));
    test::answerNextModal([](QWidget* w) {
        test::answerNextModal([](QWidget* pick) {
            auto* p = qobject_cast<SelectListMembers*>(pick);
            QVERIFY(p);
            QTest::keyClicks(p->list(), QStringLiteral("adams"));
            QTest::keyClick(p->list(), Qt::Key_Return);
        });
        QTest::mouseClick(control<QPushButton>(w, QStringLiteral("CallLookup")), Qt::LeftButton);
        clickOk(w); // refused: stays open
        QVERIFY(w->isVisible());
        QTest::mouseClick(control<QPushButton>(w, QStringLiteral("Cancel")), Qt::LeftButton);
    });
    // Both answers are queued before the key and used in the order the questions come: the first
    // closes the duplicate message, the second belongs to the Cancel button.
    m_tc->prompter().answer(ButtonOk);
    m_tc->prompter().answer(ButtonNo); // "Save Record" on cancelling: no
    key(Qt::Key_Insert);
    QVERIFY(m_tc->prompter().lastText().size() > 0);
    // The duplicate message is the first question asked; lastText() would give the later one about
    // saving.
    QCOMPARE(m_tc->prompter().asked().first().title, QStringLiteral("Duplicate Key Error"));
    QVERIFY(m_tc->prompter().asked().first().text.contains(
        QStringLiteral("Names can be added once per list")));
    QCOMPARE(model()->rowCount(list(0)), 3);
    QCOMPARE(m_tc->db().count(Members::table()), 3);
}

// Renaming Work to Clients moves it from row 1 to row 0 and pushes Friends down to row 1. The
// highlight and the open state must follow the lists and not the row numbers.
void TestMailTree::changeListKeepsHighlight()
{
    fill();
    window().tree()->expand(list(0));
    select(list(1)); // Work
    test::answerNextModal([](QWidget* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Changing a Mailing List"));
        control(w, QStringLiteral("LIS:ListName"))->setText(QStringLiteral("Clients"));
        clickOk(w);
    });
    // visualRect answers in viewport coordinates, so the click is sent to the viewport and not to
    // the tree itself. Opening the list for change is the double click's job.
    QTest::mouseDClick(window().tree()->viewport(), Qt::LeftButton, {},
                       window().tree()->visualRect(list(1)).center());
    QCOMPARE(childTexts(model(), model()->rootIndex()),
             (QStringList{QStringLiteral("Clients"), QStringLiteral("Friends")}));
    QCOMPARE(window().tree()->currentIndex(), list(0));
    // The list that was open is open again, with its members.
    QVERIFY(window().tree()->isExpanded(list(1)));
    QCOMPARE(model()->rowCount(list(1)), 3);
}

void TestMailTree::deleteListTakesMembers()
{
    fill();
    const QModelIndex friends = list(0);
    window().tree()->expand(friends);
    select(friends);
    // For a list, the delete form is the confirmation: pressing OK on it deletes, and no prompter
    // answer is needed.
    test::answerNextModal([](QWidget* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Delete a Mailing List ** Use Caution **"));
        clickOk(w);
    });
    key(Qt::Key_Delete);
    QCOMPARE(childTexts(model(), model()->rootIndex()), QStringList{QStringLiteral("Work")});
    // All three memberships go with the list, but the four people stay. The highlight passes to
    // Work, which has moved up to row 0.
    QCOMPARE(m_tc->db().count(Members::table()), 0);
    QCOMPARE(m_tc->db().count(People::table()), 4);
    QCOMPARE(window().tree()->currentIndex(), list(0));
}

void TestMailTree::deleteMemberCancelledOrDone()
{
    fill();
    const QModelIndex friends = list(0);
    window().tree()->expand(friends);
    // Row 1 is Al Smith. A member is deleted after a plain question without a form, and since No
    // leaves the highlight in place, the second Delete acts on the same member.
    select(model()->index(1, 0, friends));
    m_tc->prompter().answer(ButtonNo);
    key(Qt::Key_Delete);
    QCOMPARE(model()->rowCount(friends), 3);
    m_tc->prompter().answer(ButtonYes);
    key(Qt::Key_Delete);
    QCOMPARE(m_tc->prompter().titles(),
             (QStringList{QStringLiteral("Confirm Delete"), QStringLiteral("Confirm Delete")}));
    QCOMPARE(childTexts(model(), friends),
             (QStringList{QStringLiteral("adams, Ann"), QStringLiteral("Smith, Zoe")}));
    QCOMPARE(m_tc->db().count(Members::table()), 2);
}

void TestMailTree::rootChangeDeleteDoNothing()
{
    fill();
    // The root is no record, so there is nothing to change or delete. Each way in, by key or
    // double click, must end without a question, and Insert is the one toolbar action left.
    select(model()->rootIndex());
    key(Qt::Key_Delete);
    key(Qt::Key_Return, Qt::ControlModifier);
    QTest::mouseDClick(window().tree()->viewport(), Qt::LeftButton, {},
                       window().tree()->visualRect(model()->rootIndex()).center());
    QVERIFY(m_tc->prompter().asked().isEmpty());
    QVERIFY(!window().isEnabled(Command::Change));
    QVERIFY(!window().isEnabled(Command::Delete));
    QCOMPARE(m_tc->db().count(List::table()), 2);
    QCOMPARE(window().toolbarActions(), ToolbarActions(ToolbarAction::Insert));
}

void TestMailTree::expandCollapseKeys()
{
    fill();
    QTreeView* t = window().tree();
    select(list(0));
    key(Qt::Key_Right, Qt::ControlModifier);
    QVERIFY(t->isExpanded(list(0)));
    QCOMPARE(model()->rowCount(list(0)), 3);
    key(Qt::Key_Left, Qt::ControlModifier);
    QVERIFY(!t->isExpanded(list(0)));

    // Acts on the whole tree whichever node is highlighted; the Ctrl keys below start from the
    // highlighted node.
    key(Qt::Key_Up, Qt::ShiftModifier); // collapse all
    QVERIFY(!t->isExpanded(model()->rootIndex()));
    key(Qt::Key_Down, Qt::ShiftModifier); // explode all
    QVERIFY(t->isExpanded(model()->rootIndex()));
    QVERIFY(t->isExpanded(list(0)));
    // Work has no members and so nothing to show as open; that its members were read proves that
    // the command reached it too.
    QVERIFY(model()->membersRead(list(1)));

    select(model()->rootIndex());
    key(Qt::Key_Up, Qt::ControlModifier); // collapse the node and all below
    QVERIFY(!t->isExpanded(model()->rootIndex()));
    QVERIFY(!t->isExpanded(list(0)));
    key(Qt::Key_Down, Qt::ControlModifier);
    QVERIFY(t->isExpanded(list(0)));

    // Ctrl+Alt+* on the keypad rereads the tree.
    addList(m_tc->db(), QStringLiteral("Alumni"));
    // The new row is in the database but not yet in the tree, so row 0 is still Friends.
    select(list(0));
    key(Qt::Key_Asterisk, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
    QCOMPARE(
        childTexts(model(), model()->rootIndex()),
        (QStringList{QStringLiteral("Alumni"), QStringLiteral("Friends"), QStringLiteral("Work")}));
    // Alumni has taken row 0 and Friends is now at row 1, so the highlight is checked by its text.
    QCOMPARE(t->currentIndex().data().toString(), QStringLiteral("Friends"));
}

void TestMailTree::levelMoves()
{
    fill();
    const QModelIndex friends = list(0);
    window().tree()->expand(friends);
    select(model()->index(2, 0, friends));
    // From the last member of Friends the move goes to the next list, Work.
    key(Qt::Key_PageDown, Qt::AltModifier);
    QCOMPARE(window().tree()->currentIndex(), list(1));
    key(Qt::Key_PageDown, Qt::AltModifier); // no list after the last
    QCOMPARE(window().tree()->currentIndex(), list(1));
    select(model()->index(1, 0, friends));
    // Going up, a member leads to its own list, passing over the members above it, and the first
    // list leads to the root.
    key(Qt::Key_PageUp, Qt::AltModifier);
    QCOMPARE(window().tree()->currentIndex(), friends);
    key(Qt::Key_PageUp, Qt::AltModifier);
    QCOMPARE(window().tree()->currentIndex(), model()->rootIndex());
}

void TestMailTree::popupMenu()
{
    fill();
    select(model()->rootIndex());
    // Made without a parent, so the caller owns the menu and the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(window().createMenu(nullptr));
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(texts, (QStringList{"&Refresh Node", "Refresh &Tree", "-", "&Insert", "&Change",
                                 "&Delete  ** Caution! **", "-", "&Select", "-", "Explode &All",
                                 "&Explode Node", "C&ollapse Node", "Co&llapse All"}));
    // Takes menu by reference, so it searches the new menu after the reset further down.
    auto find = [&](const char* name) {
        return menu->findChild<QAction*>(QString::fromLatin1(name));
    };
    QVERIFY(!find("Change")->isEnabled());
    QVERIFY(!find("Select")->isEnabled());
    find("ExpandAll")->trigger();
    QVERIFY(window().tree()->isExpanded(list(0)));
    QVERIFY(model()->membersRead(list(1)));

    // Refresh Node rereads the highlighted list.
    addMember(m_tc->db(), QStringLiteral("Friends"), m_people[3]);
    select(list(0));
    // The menu is made again because the first one was built while the root was highlighted.
    menu.reset(window().createMenu(nullptr));
    find("RefreshNode")->trigger();
    QCOMPARE(model()->rowCount(list(0)), 4);
    QCOMPARE(window().countListMembers(), 4);
}

void TestMailTree::registered()
{
    const ProcedureInfo* info = ProcedureRegistry::find(QStringLiteral("UltraTreeMailList"));
    QVERIFY(info);
    // The registry's create function hands over a new widget without an owner. The cast proves
    // that the name leads to this window class.
    std::unique_ptr<QWidget> w(info->create(m_tc->ctx()));
    QVERIFY(qobject_cast<UltraTreeMailList*>(w.get()));
}

// Started from the frame, the window has its own size, not the smaller one its layout asks for.
void TestMailTree::opensAtItsSizeInFrame()
{
    m_withTester = false;
    test::OpenedFrame frame(*m_tc);
    // Large enough to hold the window at its full size, so the frame gives no reason to shrink it.
    frame.resize(1200, 900);
    QWidget* w = frame.launch(QStringLiteral("UltraTreeMailList"));
    QVERIFY(qobject_cast<UltraTreeMailList*>(w));
    // The size is given in dialog units, which depend on the font, so the expected pixels are
    // worked out from the window's own font.
    QCOMPARE(w->size(), DialogUnits(w->font()).size(350, 160));
    // The parent is the MDI subwindow with its border and title bar; all of it has to lie inside
    // the visible area.
    QVERIFY(frame.area()->viewport()->rect().contains(w->parentWidget()->geometry()));
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc code has to be included after it.
QTEST_MAIN(TestMailTree)
#include "tst_mailtree.moc"
