/*
 * Checks how a person is put on a mailing list, swapped for another or taken off, through the
 * member form and the pick list it opens. Each test starts with two lists, three people and no
 * memberships. The usual path is pickPerson() to fill the form and clickOk() to save; response()
 * then tells that the form completed, while a refused save leaves it visible for another try.
 * Results are read back with members(), whose fixed order lets tests refer to rows by position.
 */
#include "lists/SelectListMembers.h"
#include "lists/UpdateMembers.h"

#include "FormTesting.h"
#include "ModalAnswerer.h"
#include "TestSupport.h"
#include "data/Derived.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace kenby;
using test::control;

namespace {

// Returns the record as it stands after the insert. A failed insert only warns, so the fault shows
// up in a later check.
People addPerson(Database& db, int number, const QString& last, const QString& first,
                 const QString& company = {})
{
    People p;
    p.CustomerNumber = number;
    p.LastName = last;
    p.FirstName = first;
    p.CompanyName = company;
    Derived::names(p);
    if (!db.insert(p))
        qWarning("person not added");
    return p;
}

void addList(Database& db, const QString& name)
{
    List l;
    l.ListName = name;
    if (!db.insert(l))
        qWarning("list not added");
}

// Reads the memberships of all lists, sorted by the named key: by list first, then by last name.
// With Adams and Baker in Friends, Adams is at 0 and Baker at 1; with Adams in both lists, the
// Clients row comes first.
QList<Members> members(Database& db)
{
    return db.select<Members>({}, {}, Schema::key(QStringLiteral("MEM:KeyListLastName")));
}

void clickOk(QWidget* form)
{
    QTest::mouseClick(control<QPushButton>(form, QStringLiteral("OK")), Qt::LeftButton);
}

// Presses "Add Name" and picks the person with the given last name in the pick list (cancels
// when last is empty).
void pickPerson(UpdateMembers& form, const QString& last)
{
    // Only queued here. It runs when the click at the end of this function opens the pick list,
    // and the pick is finished when that click returns.
    test::answerNextModal([last](QWidget* w) {
        auto* pick = qobject_cast<SelectListMembers*>(w);
        if (!pick) {
            qWarning("not the pick list");
            return;
        }
        if (last.isEmpty()) {
            QTest::mouseClick(control<QPushButton>(w, QStringLiteral("Close")), Qt::LeftButton);
            return;
        }
        // The start of a name is enough: "bak" moves to Baker, and Return takes the current row.
        QTest::keyClicks(pick->list(), last);
        QTest::keyClick(pick->list(), Qt::Key_Return);
    });
    QTest::mouseClick(control<QPushButton>(&form, QStringLiteral("CallLookup")), Qt::LeftButton);
}

} // namespace

class TestMembers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Clears what the fields remember between forms, so that a test does not see entries from
        // the one before.
        FormFields::forgetHistories();
        m_tc = std::make_unique<test::TestContext>();
        addList(m_tc->db(), QStringLiteral("Friends"));
        addList(m_tc->db(), QStringLiteral("Clients"));
        addPerson(m_tc->db(), 1, QStringLiteral("Adams"), QStringLiteral("Ann"),
                  QStringLiteral("Acme"));
        addPerson(m_tc->db(), 2, QStringLiteral("Baker"), QStringLiteral("Bob"),
                  QStringLiteral("Zenith"));
        // Has no company, unlike the other two, which lets a test see whether a previous company
        // is cleared.
        addPerson(m_tc->db(), 3, QStringLiteral("Carter"), QStringLiteral("Cy"));
    }
    void cleanup() { m_tc.reset(); }

    void insertAddsChosenPerson();
    void oncePerList();
    void changeOntoMemberOfSameListFails();
    void lookupReplacesOrKeeps();
    void noPersonRefused();
    void unknownListRefused();
    void deleteAsksAndTakesOnlyMembership();
    void personRenameCarriedButNotCompany();
    void pickListLookup();

private:
    // Adds a member through the form as the user does; answers the response.
    Response addThroughForm(const QString& list, const QString& last);

    std::unique_ptr<test::TestContext> m_tc;
};

// Passes only the list name in the buffer, as an insert needs nothing more. No prompter answers
// are queued, so it suits additions that are expected to succeed.
Response TestMembers::addThroughForm(const QString& list, const QString& last)
{
    Members buffer;
    buffer.ListName = list;
    UpdateMembers form(m_tc->ctx(), Request::Insert, buffer);
    form.show();
    pickPerson(form, last);
    clickOk(&form);
    return form.response();
}

void TestMembers::insertAddsChosenPerson()
{
    Members buffer;
    buffer.ListName = QStringLiteral("Friends");
    buffer.CustomerNum = 99; // left over: an insert starts from the list alone
    UpdateMembers form(m_tc->ctx(), Request::Insert, buffer);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Add a List Member"));
    QCOMPARE(control(&form, QStringLiteral("MEM:ListName"))->text(), QStringLiteral("Friends"));
    QCOMPARE(control(&form, QStringLiteral("MEM:DateAdded"))->text(), QStringLiteral("06/15/2026"));
    QCOMPARE(control(&form, QStringLiteral("PEO:FullName"))->text(), QString());
    // The number that links the member to the person is kept in a hidden field; the user sees the
    // name and company instead.
    QVERIFY(control(&form, QStringLiteral("MEM:CustomerNum"))->isHidden());

    pickPerson(form, QStringLiteral("bak"));
    QCOMPARE(control(&form, QStringLiteral("PEO:FullName"))->text(), QStringLiteral("Bob Baker"));
    QCOMPARE(control(&form, QStringLiteral("PEO:CompanyName"))->text(), QStringLiteral("Zenith"));
    clickOk(&form);
    QCOMPARE(form.response(), Response::Completed);
    // The membership keeps its own copy of the person's names and company beside the customer
    // number, so each is checked in the stored row.
    const QList<Members> all = members(m_tc->db());
    QCOMPARE(all.size(), 1);
    QCOMPARE(all[0].ListName.str(), QStringLiteral("Friends"));
    QCOMPARE(all[0].CustomerNum, 2);
    QCOMPARE(all[0].LastName.str(), QStringLiteral("Baker"));
    QCOMPARE(all[0].FirstName.str(), QStringLiteral("Bob"));
    QCOMPARE(all[0].CompanyName.str(), QStringLiteral("Zenith"));
    // The date comes from the context's clock and not the computer's, so the fixed text expected
    // above holds on whatever day the test runs.
    QCOMPARE(all[0].DateAdded, m_tc->clock().today());
}

void TestMembers::oncePerList()
{
    QCOMPARE(addThroughForm(QStringLiteral("Friends"), QStringLiteral("Adams")),
             Response::Completed);

    Members buffer;
    buffer.ListName = QStringLiteral("Friends");
    UpdateMembers form(m_tc->ctx(), Request::Insert, buffer);
    form.show();
    pickPerson(form, QStringLiteral("Adams"));
    clickOk(&form);
    // The refusal leaves the same form open, so the next pick replaces Adams with Carter and the
    // second OK succeeds.
    QVERIFY(form.isVisible()); // another name can be chosen
    QCOMPARE(m_tc->prompter().titles(), QStringList{QStringLiteral("Duplicate Key Error")});
    QVERIFY(
        m_tc->prompter().lastText().contains(QStringLiteral("Names can be added once per list")));
    pickPerson(form, QStringLiteral("Carter"));
    clickOk(&form);
    QCOMPARE(form.response(), Response::Completed);

    // The same person may be in any other list.
    QCOMPARE(addThroughForm(QStringLiteral("Clients"), QStringLiteral("Adams")),
             Response::Completed);
    // Adams and Carter in Friends and Adams in Clients make 3; the refused attempt left no row.
    QCOMPARE(members(m_tc->db()).size(), 3);
}

void TestMembers::changeOntoMemberOfSameListFails()
{
    QCOMPARE(addThroughForm(QStringLiteral("Friends"), QStringLiteral("Adams")),
             Response::Completed);
    QCOMPARE(addThroughForm(QStringLiteral("Friends"), QStringLiteral("Baker")),
             Response::Completed);
    // Both members are in Friends and sorted by last name, so position 1 is Baker.
    Members baker = members(m_tc->db()).at(1);
    UpdateMembers form(m_tc->ctx(), Request::Change, baker);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Change this List Member"));
    QCOMPARE(control(&form, QStringLiteral("PEO:FullName"))->text(), QStringLiteral("Bob Baker"));
    pickPerson(form, QStringLiteral("Adams"));
    // Used in the order the questions come: OK closes the duplicate message, and Cancel answers
    // the failed update.
    m_tc->prompter().answer(ButtonOk);
    m_tc->prompter().answer(ButtonCancel); // "Record Update Error": back to the form
    clickOk(&form);
    QVERIFY(form.isVisible());
    QVERIFY(m_tc->prompter().asked().size() >= 1);
    QVERIFY(
        m_tc->prompter().asked().first().text.contains(QStringLiteral("Creates Duplicate Key")));
    // The form now shows Adams, but the stored row must still point to customer 2, Baker.
    QCOMPARE(members(m_tc->db()).at(1).CustomerNum, 2);
}

void TestMembers::lookupReplacesOrKeeps()
{
    QCOMPARE(addThroughForm(QStringLiteral("Friends"), QStringLiteral("Adams")),
             Response::Completed);
    Members m = members(m_tc->db()).first();
    UpdateMembers form(m_tc->ctx(), Request::Change, m);
    form.show();
    pickPerson(form, {}); // cancelled: the member is unchanged
    QCOMPARE(form.person().CustomerNumber, 1);
    pickPerson(form, QStringLiteral("Carter"));
    QCOMPARE(control(&form, QStringLiteral("PEO:FullName"))->text(), QStringLiteral("Cy Carter"));
    // Carter has no company, so the Acme of Adams must be emptied in the form and, after OK, in
    // the stored row as well.
    QCOMPARE(control(&form, QStringLiteral("PEO:CompanyName"))->text(), QString());
    clickOk(&form);
    QCOMPARE(form.response(), Response::Completed);
    const QList<Members> all = members(m_tc->db());
    // The change rewrites the existing membership, so there is still one row and not a second one
    // for Carter.
    QCOMPARE(all.size(), 1);
    QCOMPARE(all[0].CustomerNum, 3);
    QCOMPARE(all[0].LastName.str(), QStringLiteral("Carter"));
    QCOMPARE(all[0].CompanyName.str(), QString());
}

void TestMembers::noPersonRefused()
{
    Members buffer;
    buffer.ListName = QStringLiteral("Friends");
    UpdateMembers form(m_tc->ctx(), Request::Insert, buffer);
    form.show();
    // OK is pressed without a pick: the list name alone is not enough, and nothing may be written.
    clickOk(&form);
    QVERIFY(form.isVisible());
    QCOMPARE(m_tc->prompter().titles(), QStringList{QStringLiteral("Invalid Entry")});
    QVERIFY(members(m_tc->db()).isEmpty());
}

void TestMembers::unknownListRefused()
{
    Members buffer;
    buffer.ListName = QStringLiteral("friends");
    UpdateMembers form(m_tc->ctx(), Request::Insert, buffer);
    // The form has to be active, because the typing below depends on the focus entering and
    // leaving the field.
    QVERIFY(test::showActive(&form));
    pickPerson(form, QStringLiteral("Adams"));
    test::typeAndLeave(control(&form, QStringLiteral("MEM:ListName")), QStringLiteral("Nobody"));
    clickOk(&form);
    QVERIFY(form.isVisible());
    // One title in all: the unknown list is reported a single time, although the field was left
    // and OK was pressed as well.
    QCOMPARE(m_tc->prompter().titles(), QStringList{QStringLiteral("Invalid Entry")});
    // The list is found whatever the case of the letters, and the row is saved with the spelling
    // of the list itself: "friends" becomes "Friends".
    test::typeAndLeave(control(&form, QStringLiteral("MEM:ListName")), QStringLiteral("friends"));
    clickOk(&form);

    QCOMPARE(form.response(), Response::Completed);
    QCOMPARE(members(m_tc->db()).first().ListName.str(), QStringLiteral("Friends"));
}

void TestMembers::deleteAsksAndTakesOnlyMembership()
{
    QCOMPARE(addThroughForm(QStringLiteral("Friends"), QStringLiteral("Adams")),
             Response::Completed);
    Members m = members(m_tc->db()).first();
    m_tc->prompter().answer(ButtonNo);
    // Deleting asks a question and opens no form. After No the row is still there, so the same
    // record can be used for the second call.
    QCOMPARE(UpdateMembers::call(m_tc->ctx(), Request::Delete, m), Response::Cancelled);
    QCOMPARE(members(m_tc->db()).size(), 1);
    m_tc->prompter().answer(ButtonYes);
    QCOMPARE(UpdateMembers::call(m_tc->ctx(), Request::Delete, m), Response::Completed);
    QCOMPARE(m_tc->prompter().titles(),
             (QStringList{QStringLiteral("Confirm Delete"), QStringLiteral("Confirm Delete")}));
    QVERIFY(members(m_tc->db()).isEmpty());
    // Only the link between list and person goes; the three people and two lists from init()
    // remain.
    QCOMPARE(m_tc->db().count(People::table()), 3);
    QCOMPARE(m_tc->db().count(List::table()), 2);
}

void TestMembers::personRenameCarriedButNotCompany()
{
    QCOMPARE(addThroughForm(QStringLiteral("Friends"), QStringLiteral("Adams")),
             Response::Completed);
    QCOMPARE(addThroughForm(QStringLiteral("Clients"), QStringLiteral("Adams")),
             Response::Completed);
    // The row as read is kept beside the edited copy, because the update takes both of them.
    People read = m_tc->db().select<People>(QStringLiteral("CustomerNumber = ?"), {1}).first();
    People edited = read;
    edited.LastName = QStringLiteral("Adamson");
    edited.CompanyName = QStringLiteral("Globex");
    QVERIFY(Relations::update(m_tc->db(), edited, read).ok());
    // The new last name has reached the memberships in both lists, but the company in them is a
    // copy made when the member was saved and still says Acme.
    for (const Members& m : members(m_tc->db())) {
        QCOMPARE(m.LastName.str(), QStringLiteral("Adamson"));
        QCOMPARE(m.CompanyName.str(), QStringLiteral("Acme"));
    }
    // Saving the membership again refreshes the company.
    Members m = members(m_tc->db()).first();
    UpdateMembers form(m_tc->ctx(), Request::Change, m);
    form.show();
    // The form takes the company from the person and not from the membership, so it shows Globex
    // while the row still holds Acme; OK then stores what is shown.
    QCOMPARE(control(&form, QStringLiteral("PEO:CompanyName"))->text(), QStringLiteral("Globex"));
    clickOk(&form);
    QCOMPARE(form.response(), Response::Completed);
    // Fetched by id to look at the very row that was saved, as the other list's membership was not
    // saved again.
    QCOMPARE(m_tc->db().fetch<Members>(m.pos.id)->CompanyName.str(), QStringLiteral("Globex"));
}

void TestMembers::pickListLookup()
{
    SelectListMembers window(m_tc->ctx());
    QCOMPARE(window.windowTitle(), QStringLiteral("Mailing List Member Selection"));
    QVERIFY(test::showActive(&window));
    QAbstractItemModel* model = window.list()->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), 3);
    // Row 1 is Baker in last name order. The text is trimmed so that blanks around it in the cell
    // do not matter.
    QCOMPARE(model->index(1, 2).data().toString().trimmed(), QStringLiteral("Zenith"));
    // Letters typed in the list collect in the lookup field, and the highlight goes to the first
    // match: "ca" gives Carter at row 2.
    QTest::keyClicks(window.list(), QStringLiteral("ca"));
    QCOMPARE(window.lookup()->text(), QStringLiteral("ca"));
    QCOMPARE(window.list()->currentRow(), 2);
    // One Backspace for each letter typed. Without them the B would be added to "ca" and match
    // nobody.
    QTest::keyClick(window.list(), Qt::Key_Backspace);
    QTest::keyClick(window.list(), Qt::Key_Backspace);
    QTest::keyClicks(window.list(), QStringLiteral("B"));
    QCOMPARE(window.lookup()->text(), QStringLiteral("B"));
    QCOMPARE(window.list()->currentRow(), 1);
    // As the default button, it is the one that Enter presses in a dialog.
    QVERIFY(control<QPushButton>(&window, QStringLiteral("Select:2"))->isDefault());
}

QTEST_MAIN(TestMembers)
#include "tst_members.moc"
