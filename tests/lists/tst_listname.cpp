/*
 * Drives the mailing list form and the list picker as a user would, by typing and clicking, then
 * checks the database, the caller's buffer and the messages asked. UpdateListName works on a List
 * that the test owns and writes the saved record back into it, so the buffer is declared before
 * the form and outlives it. SelectListName shows the stored lists and hands the chosen one back
 * the same way. Before each test init sets up an empty database and clears the field histories;
 * the small helpers then add the rows a test needs.
 */
#include "lists/SelectListName.h"
#include "lists/UpdateListName.h"

#include "FormTesting.h"
#include "ModalAnswerer.h"
#include "TestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace kenby;
using test::control;

namespace {

// Returns the record after the insert, with its position filled in, because a form opened for
// Change or Delete has to know which stored row it works on. A failed insert gives just a warning:
// QVERIFY contains a plain return and does not fit in a function that returns a value.
List addList(Database& db, const QString& name, const QString& description = {}, Date added = 0)
{
    List l;
    l.ListName = name;
    l.Description = description;
    l.DateAdded = added;
    if (!db.insert(l))
        qWarning("list not added");
    return l;
}

// The member row holds its own copy of the person's number, names and company. The list is tied in
// by name alone, so that name has to match a list added before if the test is to see a cascade.
Members addMember(Database& db, const QString& list, const People& p)
{
    Members m;
    m.ListName = list;
    m.CustomerNum = p.CustomerNumber;
    m.LastName = p.LastName;
    m.FirstName = p.FirstName;
    m.CompanyName = p.CompanyName;
    if (!db.insert(m))
        qWarning("member not added");
    return m;
}

People addPerson(Database& db, int number, const QString& last)
{
    People p;
    p.CustomerNumber = number;
    p.LastName = last;
    if (!db.insert(p))
        qWarning("person not added");
    return p;
}

// Reads in the order of the name key, so expected values must be written in name order, not in the
// order of adding.
QStringList listNames(Database& db)
{
    QStringList out;
    for (const List& l : db.select<List>({}, {}, Schema::key(QStringLiteral("LIS:KeyListName"))))
        out << l.ListName.str();
    return out;
}

// No key is asked for here, so the names are sorted to make comparisons stable. Duplicates stay: a
// list with two members appears twice, which lets a test count members per list.
QStringList memberLists(Database& db)
{
    QStringList out;
    for (const Members& m : db.select<Members>())
        out << m.ListName.str();
    out.sort();
    return out;
}

void clickOk(QWidget* form)
{
    QTest::mouseClick(control<QPushButton>(form, QStringLiteral("OK")), Qt::LeftButton);
}

} // namespace

class TestListName : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Histories outlive the form that filled them, which is what the ditto test relies on.
        // Without this call, values saved in one test could be recalled in the next.
        FormFields::forgetHistories();
        m_tc = std::make_unique<test::TestContext>();
    }
    void cleanup() { m_tc.reset(); }

    void insertPrimesToday();
    void captionsByRequest_data();
    void captionsByRequest();
    void duplicateNameRefused_data();
    void duplicateNameRefused();
    void blankNameRefused();
    void renameCarriesIntoMembers();
    void deleteOpensFormAndTakesMembers();
    void deleteCancelledKeepsList();
    void dittoRecallsLastSaved();
    void selectListsInNameOrder();
    void selectStepLocator();
    void selectEmptyDisablesSelect();
    void selectReturnsChosenList();

private:
    std::unique_ptr<test::TestContext> m_tc;
};

void TestListName::insertPrimesToday()
{
    List buffer;
    // An insert must start from a blank record, so this old name may not show up in the form.
    buffer.ListName = QStringLiteral("left over");
    UpdateListName form(m_tc->ctx(), Request::Insert, buffer);
    form.show();
    QCOMPARE(control(&form, QStringLiteral("LIS:ListName"))->text(), QString());
    // The date comes from the test clock, not from the computer's, so the expected text can be
    // fixed.
    QCOMPARE(control(&form, QStringLiteral("LIS:DateAdded"))->text(), QStringLiteral("06/15/2026"));
    QCOMPARE(control(&form, QStringLiteral("LIS:ListName"))->maxLength(), 25);
    QCOMPARE(control(&form, QStringLiteral("LIS:Description"))->maxLength(), 50);
    control(&form, QStringLiteral("LIS:ListName"))->setText(QStringLiteral("Friends"));
    control(&form, QStringLiteral("LIS:Description"))->setText(QStringLiteral("Card list"));
    clickOk(&form);
    QCOMPARE(form.response(), Response::Completed);
    QCOMPARE(buffer.ListName.str(), QStringLiteral("Friends"));
    QCOMPARE(buffer.DateAdded, m_tc->clock().today());
    // A position above 0 shows that the new row's identity also came back to the caller, not just
    // the typed fields.
    QVERIFY(buffer.pos.id > 0);
    QCOMPARE(listNames(m_tc->db()), QStringList{QStringLiteral("Friends")});
}

void TestListName::captionsByRequest_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("insert") << Request::Insert << QStringLiteral("Adding a Mailing List") << false;
    QTest::newRow("change") << Request::Change << QStringLiteral("Changing a Mailing List")
                            << false;
    QTest::newRow("delete") << Request::Delete
                            << QStringLiteral("Delete a Mailing List ** Use Caution **") << true;
}

void TestListName::captionsByRequest()
{
    QFETCH(Request, request);
    QFETCH(QString, caption);
    QFETCH(bool, readOnly);
    // The list is stored for all three requests, so Change and Delete have a row to open. Insert
    // gets the same filled buffer, and there just the caption and the editable field are checked.
    List buffer = addList(m_tc->db(), QStringLiteral("Friends"));
    UpdateListName form(m_tc->ctx(), request, buffer);
    form.show();
    QCOMPARE(form.windowTitle(), caption);
    QCOMPARE(control(&form, QStringLiteral("LIS:ListName"))->isReadOnly(), readOnly);
}

void TestListName::duplicateNameRefused_data()
{
    QTest::addColumn<Request>("request");
    QTest::newRow("insert") << Request::Insert;
    QTest::newRow("rename") << Request::Change;
}

void TestListName::duplicateNameRefused()
{
    QFETCH(Request, request);
    addList(m_tc->db(), QStringLiteral("Friends"));
    List buffer;
    // A rename needs a list of its own to start from, so Clients is stored next to Friends and
    // becomes the buffer. For an insert the buffer stays blank.
    if (request == Request::Change)
        buffer = addList(m_tc->db(), QStringLiteral("Clients"));
    UpdateListName form(m_tc->ctx(), request, buffer);
    form.show();
    // Differs from the stored Friends in case alone, which the name key treats as the same.
    control(&form, QStringLiteral("LIS:ListName"))->setText(QStringLiteral("FRIENDS"));
    m_tc->prompter().answer(ButtonCancel); // the update failure's question, when asked
    clickOk(&form);
    QVERIFY(form.isVisible());
    QVERIFY(!m_tc->prompter().asked().isEmpty());
    const Message& first = m_tc->prompter().asked().first();
    // The two requests report the clash differently. An insert names the key in a message of its
    // own, while a change goes through the general update failure, whose text gives the error.
    if (request == Request::Insert) {
        QCOMPARE(first.title, QStringLiteral("Duplicate Key Error"));
        QVERIFY(first.text.contains(QStringLiteral("LIS:KeyListName")));
    } else {
        QVERIFY(first.text.contains(QStringLiteral("Creates Duplicate Key")));
    }
    // In name order Clients comes before Friends, hence the prepend. The unchanged names show that
    // nothing was written in either case.
    QStringList expected{QStringLiteral("Friends")};
    if (request == Request::Change)
        expected.prepend(QStringLiteral("Clients"));
    QCOMPARE(listNames(m_tc->db()), expected);
}

void TestListName::blankNameRefused()
{
    List buffer;
    UpdateListName form(m_tc->ctx(), Request::Insert, buffer);
    form.show();
    clickOk(&form);
    QVERIFY(form.isVisible());
    // Exactly one message is expected, and the form stays open so that the name can still be
    // typed.
    QCOMPARE(m_tc->prompter().titles(), QStringList{QStringLiteral("Invalid Entry")});
    QVERIFY(listNames(m_tc->db()).isEmpty());
}

void TestListName::renameCarriesIntoMembers()
{
    List buffer = addList(m_tc->db(), QStringLiteral("Friends"));
    addList(m_tc->db(), QStringLiteral("Other"));
    const People a = addPerson(m_tc->db(), 1, QStringLiteral("Adams"));
    const People b = addPerson(m_tc->db(), 2, QStringLiteral("Baker"));
    addMember(m_tc->db(), QStringLiteral("Friends"), a);
    addMember(m_tc->db(), QStringLiteral("Friends"), b);
    // The first person is in both lists, so a rename that matched members by person instead of by
    // list name would move this row too. Expected afterwards: Other once, Pals twice.
    addMember(m_tc->db(), QStringLiteral("Other"), a);

    UpdateListName form(m_tc->ctx(), Request::Change, buffer);
    form.show();
    control(&form, QStringLiteral("LIS:ListName"))->setText(QStringLiteral("Pals"));
    clickOk(&form);
    QCOMPARE(form.response(), Response::Completed);
    QCOMPARE(memberLists(m_tc->db()), (QStringList{QStringLiteral("Other"), QStringLiteral("Pals"),
                                                   QStringLiteral("Pals")}));
}

void TestListName::deleteOpensFormAndTakesMembers()
{
    List buffer = addList(m_tc->db(), QStringLiteral("Friends"), QStringLiteral("Old pals"));
    addList(m_tc->db(), QStringLiteral("Other"));
    const People a = addPerson(m_tc->db(), 1, QStringLiteral("Adams"));
    addMember(m_tc->db(), QStringLiteral("Friends"), a);
    addMember(m_tc->db(), QStringLiteral("Other"), a);

    UpdateListName form(m_tc->ctx(), Request::Delete, buffer);
    form.show();
    QCOMPARE(control(&form, QStringLiteral("LIS:Description"))->text(), QStringLiteral("Old pals"));
    clickOk(&form);
    QCOMPARE(form.response(), Response::Completed);
    QVERIFY(m_tc->prompter().asked().isEmpty()); // the caption was the warning
    QCOMPARE(listNames(m_tc->db()), QStringList{QStringLiteral("Other")});
    QCOMPARE(memberLists(m_tc->db()), QStringList{QStringLiteral("Other")});
    // Deleting a list takes its memberships, but the person in it remains.
    QCOMPARE(m_tc->db().count(People::table()), 1);
}

void TestListName::deleteCancelledKeepsList()
{
    List buffer = addList(m_tc->db(), QStringLiteral("Friends"));
    addMember(m_tc->db(), QStringLiteral("Friends"), addPerson(m_tc->db(), 1, QStringLiteral("A")));
    UpdateListName form(m_tc->ctx(), Request::Delete, buffer);
    form.show();
    QTest::mouseClick(control<QPushButton>(&form, QStringLiteral("Cancel")), Qt::LeftButton);
    QCOMPARE(form.response(), Response::Cancelled);
    QVERIFY(m_tc->prompter().asked().isEmpty());
    QCOMPARE(listNames(m_tc->db()), QStringList{QStringLiteral("Friends")});
    QCOMPARE(m_tc->db().count(Members::table()), 1);
}

// The first form saves values and is destroyed at the end of the inner block. The second form has
// a new, blank buffer, so the old values can reach it through the histories alone.
void TestListName::dittoRecallsLastSaved()
{
    {
        List buffer;
        UpdateListName form(m_tc->ctx(), Request::Insert, buffer);
        form.show();
        control(&form, QStringLiteral("LIS:ListName"))->setText(QStringLiteral("Friends"));
        control(&form, QStringLiteral("LIS:Description"))->setText(QStringLiteral("Pals"));
        control(&form, QStringLiteral("LIS:DateAdded"))->setText(QStringLiteral("01/02/2020"));
        clickOk(&form);
        QCOMPARE(form.response(), Response::Completed);
    }
    List buffer;
    UpdateListName form(m_tc->ctx(), Request::Insert, buffer);
    // Key presses and focus need an active window, so a plain show is not enough here.
    QVERIFY(test::showActive(&form));
    for (const char* name : {"LIS:ListName", "LIS:Description", "LIS:DateAdded"}) {
        QLineEdit* e = control(&form, QString::fromLatin1(name));
        e->setFocus();
        // Ctrl and apostrophe recalls the last saved value of the focused field. In the date field
        // it also has to replace what is there: an insert starts with today, 06/15/2026, and ends
        // up with 01/02/2020.
        QTest::keyClick(e, Qt::Key_Apostrophe, Qt::ControlModifier);
    }
    QCOMPARE(control(&form, QStringLiteral("LIS:ListName"))->text(), QStringLiteral("Friends"));
    QCOMPARE(control(&form, QStringLiteral("LIS:Description"))->text(), QStringLiteral("Pals"));
    QCOMPARE(control(&form, QStringLiteral("LIS:DateAdded"))->text(), QStringLiteral("01/02/2020"));
}

void TestListName::selectListsInNameOrder()
{
    // Added out of order on purpose of the check below: zeta, Alpha, beta must be shown as Alpha,
    // beta, zeta. Dates are stored as day numbers; 73784 is shown as 01/02/2003, so 73783 is the
    // day before.
    addList(m_tc->db(), QStringLiteral("zeta"), QStringLiteral("last"), 73783);
    addList(m_tc->db(), QStringLiteral("Alpha"), QStringLiteral("first"), 73784);
    addList(m_tc->db(), QStringLiteral("beta"));
    SelectListName window(m_tc->ctx());
    QCOMPARE(window.windowTitle(), QStringLiteral("Select a Mailing List "));
    QAbstractItemModel* model = window.list()->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), 3);
    // Cells are trimmed before comparing, so padding around the text does not matter to this test.
    QCOMPARE(model->index(0, 0).data().toString().trimmed(), QStringLiteral("Alpha"));
    QCOMPARE(model->index(1, 0).data().toString().trimmed(), QStringLiteral("beta"));
    QCOMPARE(model->index(2, 0).data().toString().trimmed(), QStringLiteral("zeta"));
    QCOMPARE(model->index(0, 1).data().toString().trimmed(), QStringLiteral("first"));
    QCOMPARE(model->index(0, 2).data().toString().trimmed(), QStringLiteral("01/02/2003"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Date Added"));
}

void TestListName::selectStepLocator()
{
    // The rows are Alpha 0, beta 1, Bravo 2, charlie 3. Typing c goes to row 3. Typing B then goes
    // back up to row 1, the first name with that letter in either case; an order that put capitals
    // first would have Bravo there.
    for (const char* n : {"Alpha", "beta", "Bravo", "charlie"})
        addList(m_tc->db(), QString::fromLatin1(n));
    SelectListName window(m_tc->ctx());
    QVERIFY(test::showActive(&window));
    QTest::keyClicks(window.list(), QStringLiteral("c"));
    QCOMPARE(window.list()->currentRow(), 3);
    QTest::keyClicks(window.list(), QStringLiteral("B"));
    QCOMPARE(window.list()->currentRow(), 1);
}

void TestListName::selectEmptyDisablesSelect()
{
    SelectListName window(m_tc->ctx());
    auto* select = control<QPushButton>(&window, QStringLiteral("Select:2"));
    QVERIFY(select);
    QVERIFY(!select->isEnabled());
    // Select remains the default button even while it is disabled for want of a list.
    QVERIFY(select->isDefault());
}

void TestListName::selectReturnsChosenList()
{
    addList(m_tc->db(), QStringLiteral("Alpha"));
    addList(m_tc->db(), QStringLiteral("Beta"), QStringLiteral("second"));
    addList(m_tc->db(), QStringLiteral("Gamma"));
    List buffer;
    buffer.ListName = QStringLiteral("beta"); // starts there
    // Has to be set up before select is called, because select does not return until its window is
    // closed. The callback then runs while the window is open.
    test::answerNextModal([](QWidget* w) {
        auto* window = qobject_cast<SelectListName*>(w);
        QVERIFY(window);
        QCOMPARE(window->list()->currentRow(), 1);
        QTest::keyClick(window->list(), Qt::Key_Return);
    });
    QCOMPARE(SelectListName::select(m_tc->ctx(), buffer), Response::Completed);
    // The buffer went in with just the name beta and comes back as the full stored record, with
    // the stored spelling and the description.
    QCOMPARE(buffer.ListName.str(), QStringLiteral("Beta"));
    QCOMPARE(buffer.Description.str(), QStringLiteral("second"));

    // Closing the window without a choice must report Cancelled and leave the caller's record as
    // it was.
    List kept;
    kept.ListName = QStringLiteral("Alpha");
    test::answerNextModal([](QWidget* w) {
        QTest::mouseClick(control<QPushButton>(w, QStringLiteral("Close")), Qt::LeftButton);
    });
    QCOMPARE(SelectListName::select(m_tc->ctx(), kept), Response::Cancelled);
    QCOMPARE(kept.ListName.str(), QStringLiteral("Alpha"));
}

// The forms are widgets and need a QApplication, which this macro creates; the guiless variant
// would not do.
QTEST_MAIN(TestListName)
#include "tst_listname.moc"
