/*
 * Drives the phone form with key events and button clicks, then checks its entries, the caller's
 * Phones buffer, the stored rows and the prompts that were asked. A typical test builds a row with
 * phone(), hands it to open() as the form's buffer, types into entries found by object name and
 * presses OK or Cancel. The database, the prompter with its prepared answers and the ini store
 * belong to a TestContext made anew for each test run, so row counts start from zero. Deletion and
 * the modal case go through UpdatePhones::run() instead of open().
 */
#include "names/UpdatePhones.h"

#include "FormTesting.h"
#include "ModalAnswerer.h"
#include "TestSupport.h"
#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kenby;
using test::TestContext;

// Needed because addColumn() and QFETCH pass the values of a data column through Qt's metatype
// system.
Q_DECLARE_METATYPE(kenby::Request)

namespace {

// The search goes down through nested children, so an entry on a tab page is found from the form
// itself. The name must match the object name exactly, as the callers use the result without a
// null test.
QLineEdit* entry(QWidget* form, const char* name)
{
    return form->findChild<QLineEdit*>(QString::fromLatin1(name));
}

QPushButton* button(QWidget* form, const char* name)
{
    return form->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Sets the four data fields and leaves pos as Phones constructs it. A row gets its identity when
// it is inserted, so tests that need pos.id or pos.version read them from the inserted object.
Phones phone(qint32 customer, const QString& description, const QString& number, qint32 extn)
{
    Phones p;
    p.CustomerNumber = customer;
    p.PhoneDescription = description;
    p.PhoneNumber = number;
    p.Extn = extn;
    return p;
}

using test::typeAndLeave;

} // namespace

// Qt Test runs the private slots as tests, apart from init() and cleanup(), which surround each
// run, and the _data slots, which fill the table for the slot of the same name. open() is declared
// outside the slots so that it isn't run as a test.
class TestUpdatePhones : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void window_data();
    void window();
    void insert();
    void numberEntry_data();
    void numberEntry();
    void descriptionLength();
    void longStoredDescriptionKept();
    void change();
    void changedElsewhere();
    void cancel_data();
    void cancel();
    void view();
    void remove_data();
    void remove();
    void ditto();
    void extensionTooLong();
    void runModal();

private:
    // Opens the form as a shown, active window.
    UpdatePhones* open(Request request, Phones& buffer);

    // Declared before m_form so that the form, which was built on this context, is destroyed first
    // if the members go down with the object.
    std::unique_ptr<TestContext> m_test;
    std::unique_ptr<UpdatePhones> m_form;
};

// Runs before each data row too, not just once per test function. The histories have to be cleared
// as well as the context, since ditto() expects a first form with nothing to repeat, whatever was
// saved by earlier tests.
void TestUpdatePhones::init()
{
    m_test = std::make_unique<TestContext>();
    FormFields::forgetHistories();
}

// The form goes first because it was constructed with the context's ctx().
void TestUpdatePhones::cleanup()
{
    m_form.reset();
    m_test.reset();
}

// The result stays owned by m_form and is valid until the next open() or cleanup(). Closing the
// form hides it without deleting it, which is why tests can still read response() and isVisible()
// after OK. The buffer must stay alive while the form is in use, because the form writes its
// results there.
UpdatePhones* TestUpdatePhones::open(Request request, Phones& buffer)
{
    m_form = std::make_unique<UpdatePhones>(m_test->ctx(), request, buffer);
    m_form->show();
    // A window that fails to appear gives a warning and the test carries on, so look for this
    // message first when later key or focus checks fail.
    if (!QTest::qWaitForWindowExposed(m_form.get()))
        qWarning("form window was not shown");
    // Keys and the ditto shortcut go to the active window; no window manager may be there to
    // activate it.
    QApplication::setActiveWindow(m_form.get());
    return m_form.get();
}

// Delete has no row here because remove() covers it through run(), without looking at a window.
void TestUpdatePhones::window_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("insert") << Request::Insert << "Adding a Phone Number and Details" << false;
    QTest::newRow("change") << Request::Change << "Changing Phone Details" << false;
    QTest::newRow("view") << Request::View << "View Record" << true;
}

void TestUpdatePhones::window()
{
    QFETCH(Request, request);
    QFETCH(QString, caption);
    QFETCH(bool, readOnly);
    Phones buffer = phone(1, QStringLiteral("Cottage"), QStringLiteral("555-1234"), 0);
    UpdatePhones* form = open(request, buffer);
    QCOMPARE(form->windowTitle(), caption);
    QCOMPARE(form->objectName(), QStringLiteral("UpdatePhones"));
    QCOMPARE(form->property("helpTopic").toString(), QStringLiteral("UpdatePhones"));
    // The expected size is worked out from the form's own font, so the check doesn't depend on a
    // fixed pixel size for one platform.
    QCOMPARE(form->size(), DialogUnits(form->font()).size(200, 84));
    auto* sheet = form->findChild<QTabWidget*>();
    QCOMPARE(sheet->count(), 1);
    QCOMPARE(sheet->tabText(0), QStringLiteral("Phone Data"));
    // Compared with the column value in both directions: the entries must be locked for View and
    // open for Insert and Change.
    for (const char* name : {"PHO:PhoneDescription", "PHO:PhoneNumber", "PHO:Extn"})
        QCOMPARE(entry(form, name)->isReadOnly(), readOnly);
    QCOMPARE(entry(form, "PHO:PhoneDescription")->toolTip(),
             QStringLiteral("Description of Phone Number"));
    QCOMPARE(entry(form, "PHO:PhoneNumber")->toolTip(), QStringLiteral("Phone Number"));
    QVERIFY(button(form, "OK") && button(form, "Cancel"));
    // An extension of 0 shows blank.
    QCOMPARE(entry(form, "PHO:Extn")->text(), QString());
}

void TestUpdatePhones::insert()
{
    // The buffer still holds the row the list showed last; only the person's number carries over.
    Phones buffer = phone(42, QStringLiteral("Old row"), QStringLiteral("999-0000"), 7);
    UpdatePhones* form = open(Request::Insert, buffer);
    QCOMPARE(entry(form, "PHO:PhoneDescription")->text(), QString());
    QCOMPARE(entry(form, "PHO:PhoneNumber")->text(), QString());

    typeAndLeave(entry(form, "PHO:PhoneDescription"), QStringLiteral("Holiday flat"));
    typeAndLeave(entry(form, "PHO:PhoneNumber"), QStringLiteral("5551234"));
    // The dash appears when the entry is left, not on saving: 5551234 already reads 555-1234
    // before OK is pressed.
    QCOMPARE(entry(form, "PHO:PhoneNumber")->text(), QStringLiteral("555-1234"));
    typeAndLeave(entry(form, "PHO:Extn"), QStringLiteral("12"));
    button(form, "OK")->click();

    QVERIFY(!form->isVisible());
    QCOMPARE(form->response(), Response::Completed);
    const QList<Phones> rows = m_test->db().select<Phones>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0], phone(42, QStringLiteral("Holiday flat"), QStringLiteral("555-1234"), 12));
    // The saved row must come back through the caller's buffer. The id gets its own check below
    // because equality ignores it: the row just compared came from phone() and was never stored.
    QCOMPARE(buffer, rows[0]);
    QCOMPARE(buffer.pos.id, rows[0].pos.id);
    QVERIFY(m_test->prompter().asked().isEmpty());
    // Closing the form must have stored its window position under the form's name.
    QVERIFY(m_test->ini().contains(QStringLiteral("UpdatePhones"), QStringLiteral("XPos")));
}

// These results agree with the List variant in tst_phonerule.cpp. The eight-digit row tells the
// variants apart: Form would turn 15551234 into 1 555-1234, while here it stays as typed.
void TestUpdatePhones::numberEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("seven digits") << "5551234"
                                  << "555-1234";
    QTest::newRow("eight digits stay") << "15551234"
                                       << "15551234";
    // Shows that the entry is handled as text. Read as a number, 0123456789 would lose its zero
    // and become nine digits, a length that is not formatted.
    QTest::newRow("ten digits, leading zero") << "0123456789"
                                              << "(012) 345-6789";
    QTest::newRow("nine digits stay") << "123456789"
                                      << "123456789";
    QTest::newRow("typed with a dash") << "555-1234"
                                       << "555-1234";
    QTest::newRow("with a sign") << "+5551234"
                                 << "+5551234";
}

void TestUpdatePhones::numberEntry()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Phones buffer = phone(1, {}, {}, 0);
    UpdatePhones* form = open(Request::Insert, buffer);
    typeAndLeave(entry(form, "PHO:PhoneNumber"), typed);
    QCOMPARE(entry(form, "PHO:PhoneNumber")->text(), shown);
    button(form, "OK")->click();
    // value(0) returns a default Phones when nothing was stored, so a failed save shows up as a
    // mismatch here instead of an out-of-range access.
    QCOMPARE(m_test->db().select<Phones>().value(0).PhoneNumber.str(), shown);
}

void TestUpdatePhones::descriptionLength()
{
    Phones buffer = phone(1, {}, {}, 0);
    UpdatePhones* form = open(Request::Insert, buffer);
    // Thirty characters against a typing limit of 25: the entry keeps a to y, and the last five,
    // z1234, are refused.
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz1234");
    typeAndLeave(entry(form, "PHO:PhoneDescription"), thirty);
    QCOMPARE(entry(form, "PHO:PhoneDescription")->text(), thirty.left(25));
    button(form, "OK")->click();
    QCOMPARE(m_test->db().select<Phones>().value(0).PhoneDescription.str(), thirty.left(25));
}

void TestUpdatePhones::longStoredDescriptionKept()
{
    // A description of the field's full 35 characters (from an import, say) is shown whole and
    // survives a change of another entry; it may be shortened but not lengthened by typing.
    const QString long35 = QStringLiteral("Weekend house by the lake, landline");
    QCOMPARE(long35.size(), 35);
    Phones stored = phone(3, long35, QStringLiteral("555-1234"), 0);
    QVERIFY(m_test->db().insert(stored));
    // The copy is taken after insert() so that it carries the stored row's pos along with its
    // fields.
    Phones buffer = stored;
    UpdatePhones* form = open(Request::Change, buffer);
    QLineEdit* description = entry(form, "PHO:PhoneDescription");
    QCOMPARE(description->text(), long35);
    description->setFocus();
    // Puts the cursor at the end with nothing selected. With the text selected, typing xyz would
    // replace the description instead of testing whether it can grow.
    description->end(false);
    QTest::keyClicks(description, QStringLiteral("xyz"));
    QCOMPARE(description->text(), long35);
    QTest::keyClick(description, Qt::Key_Backspace);
    QCOMPARE(description->text(), long35.chopped(1));
    // At 34 characters there is room for one more, so the limit is the stored length of 35. It
    // neither drops to 25 nor follows the text down as it is shortened.
    QTest::keyClicks(description, QStringLiteral("e"));
    QCOMPARE(description->text(), long35);

    typeAndLeave(entry(form, "PHO:Extn"), QStringLiteral("5"));
    button(form, "OK")->click();
    QCOMPARE(form->response(), Response::Completed);
    const Phones saved = m_test->db().select<Phones>().value(0);
    QCOMPARE(saved.PhoneDescription.str(), long35);
    QCOMPARE(saved.Extn, 5);
}

void TestUpdatePhones::change()
{
    Phones stored = phone(5, QStringLiteral("Office"), QStringLiteral("555-1234"), 0);
    // Has the same customer number as the edited row, so a save that picked its row by customer
    // instead of by pos.id would alter this one too.
    Phones other = phone(5, QStringLiteral("Car"), QStringLiteral("555-9999"), 0);
    QVERIFY(m_test->db().insert(stored));
    QVERIFY(m_test->db().insert(other));
    Phones buffer = stored;
    UpdatePhones* form = open(Request::Change, buffer);
    QCOMPARE(entry(form, "PHO:PhoneNumber")->text(), QStringLiteral("555-1234"));

    // Eleven digits split as 1, 3, 3 and 4: 02079460000 becomes 0 (207) 946-0000, keeping the
    // leading zero.
    typeAndLeave(entry(form, "PHO:PhoneNumber"), QStringLiteral("02079460000"));
    QCOMPARE(entry(form, "PHO:PhoneNumber")->text(), QStringLiteral("0 (207) 946-0000"));
    button(form, "OK")->click();
    QCOMPARE(form->response(), Response::Completed);
    const auto saved = m_test->db().fetch<Phones>(stored.pos.id);
    QVERIFY(saved);
    QCOMPARE(saved->PhoneNumber.str(), QStringLiteral("0 (207) 946-0000"));
    QCOMPARE(saved->PhoneDescription.str(), QStringLiteral("Office"));
    QCOMPARE(m_test->db().fetch<Phones>(other.pos.id)->PhoneNumber.str(),
             QStringLiteral("555-9999"));
}

void TestUpdatePhones::changedElsewhere()
{
    Phones stored = phone(5, QStringLiteral("Office"), QStringLiteral("555-1234"), 0);
    QVERIFY(m_test->db().insert(stored));
    Phones buffer = stored;
    UpdatePhones* form = open(Request::Change, buffer);

    // Stands in for a second user. The row is updated in the database while the open form still
    // holds the values read before, so the save below meets a row that has moved on.
    Phones elsewhere = stored;
    elsewhere.PhoneNumber = QStringLiteral("555-7777");
    QVERIFY(m_test->db().update(elsewhere));

    typeAndLeave(entry(form, "PHO:Extn"), QStringLiteral("3"));
    button(form, "OK")->click();
    // The refused save must leave the form open, with one message, so the user can repeat the edit
    // on the fresh values.
    QVERIFY(form->isVisible());
    QCOMPARE(m_test->prompter().titles(), QStringList{QStringLiteral("Record Was Not Updated")});
    // The form now shows the record as stored; the other station's number is kept.
    QCOMPARE(entry(form, "PHO:PhoneNumber")->text(), QStringLiteral("555-7777"));
    QCOMPARE(m_test->db().fetch<Phones>(stored.pos.id)->PhoneNumber.str(),
             QStringLiteral("555-7777"));
}

// Of the three answers, Yes alone saves and Cancel alone keeps the form open, for both kinds of
// request.
void TestUpdatePhones::cancel_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("insert, Yes saves") << Request::Insert << int(ButtonYes) << true << true;
    QTest::newRow("insert, No discards") << Request::Insert << int(ButtonNo) << true << false;
    QTest::newRow("insert, Cancel stays") << Request::Insert << int(ButtonCancel) << false << false;
    QTest::newRow("change, Yes saves") << Request::Change << int(ButtonYes) << true << true;
    QTest::newRow("change, No discards") << Request::Change << int(ButtonNo) << true << false;
    QTest::newRow("change, Cancel stays") << Request::Change << int(ButtonCancel) << false << false;
}

void TestUpdatePhones::cancel()
{
    QFETCH(Request, request);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, saved);

    Phones stored = phone(8, QStringLiteral("Office"), QStringLiteral("555-1234"), 0);
    // An insert has to start from an empty table, otherwise the row count at the end couldn't tell
    // a saved record from a discarded one.
    if (request == Request::Change)
        QVERIFY(m_test->db().insert(stored));
    Phones buffer = stored;
    UpdatePhones* form = open(request, buffer);
    typeAndLeave(entry(form, "PHO:PhoneDescription"), QStringLiteral("Fax"));

    // Must be set before the click, because the question is asked and answered inside it.
    m_test->prompter().answer(answer);
    button(form, "Cancel")->click();
    const QList<Message>& asked = m_test->prompter().asked();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, QStringLiteral("Save Record"));
    QCOMPARE(asked[0].text, QStringLiteral("Do you want to save the changes to this record?"));
    QCOMPARE(asked[0].buttons, int(ButtonYes | ButtonNo | ButtonCancel));
    QCOMPARE(asked[0].defaultButton, int(ButtonCancel));

    QCOMPARE(form->isVisible(), !closed);
    if (closed)
        QCOMPARE(form->response(), saved ? Response::Completed : Response::Cancelled);
    const QList<Phones> rows = m_test->db().select<Phones>();
    const bool hasFax = !rows.isEmpty() && rows[0].PhoneDescription == "Fax";
    QCOMPARE(hasFax, saved);
    // The condition groups as (Change or saved) ? 1 : 0. An insert answered No gives 0 rows and
    // one answered Yes gives 1, while a change keeps its single row whatever the answer.
    QCOMPARE(rows.size(), request == Request::Change || saved ? 1 : 0);
    // Discarding must also undo the edit in the caller's buffer. A change goes back to Office. An
    // insert ends with a blank description even though the buffer came in with Office, as the form
    // clears it at the start.
    if (closed && !saved)
        QCOMPARE(buffer.PhoneDescription.str(),
                 request == Request::Change ? QStringLiteral("Office") : QString());
}

void TestUpdatePhones::view()
{
    Phones stored = phone(8, QStringLiteral("Office"), QStringLiteral("555-1234"), 21);
    QVERIFY(m_test->db().insert(stored));
    Phones buffer = stored;
    UpdatePhones* form = open(Request::View, buffer);
    QCOMPARE(entry(form, "PHO:Extn")->text(), QStringLiteral("21"));
    QTest::keyClicks(entry(form, "PHO:PhoneDescription"), QStringLiteral("xyz"));
    QCOMPARE(entry(form, "PHO:PhoneDescription")->text(), QStringLiteral("Office"));
    button(form, "OK")->click();
    QVERIFY(!form->isVisible());
    QVERIFY(m_test->prompter().asked().isEmpty());
    // An unchanged version shows that OK in View closed the form without writing the row, which
    // comparing field values alone would not reveal.
    QCOMPARE(m_test->db().fetch<Phones>(stored.pos.id)->pos.version, stored.pos.version);
}

void TestUpdatePhones::remove_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<Response>("response");
    QTest::newRow("confirmed") << int(ButtonYes) << Response::Completed;
    QTest::newRow("declined") << int(ButtonNo) << Response::Cancelled;
}

void TestUpdatePhones::remove()
{
    QFETCH(int, answer);
    QFETCH(Response, response);
    Phones stored = phone(8, QStringLiteral("Office"), QStringLiteral("555-1234"), 0);
    QVERIFY(m_test->db().insert(stored));
    // run() asks for confirmation before it returns, so the answer has to be waiting.
    m_test->prompter().answer(answer);
    QCOMPARE(UpdatePhones::run(m_test->ctx(), Request::Delete, stored), response);
    QCOMPARE(m_test->prompter().titles(), QStringList{QStringLiteral("Confirm Delete")});
    QCOMPARE(m_test->db().count(Phones::table()), response == Response::Completed ? 0 : 1);
    // topLevelWidgets() includes hidden windows, so this also catches a form that was created for
    // the deletion and never shown.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<UpdatePhones*>(w));
}

void TestUpdatePhones::ditto()
{
    Phones first = phone(9, {}, {}, 0);
    UpdatePhones* form = open(Request::Insert, first);
    // Nothing saved yet in this run: Ctrl+' leaves the entry alone.
    QLineEdit* description = entry(form, "PHO:PhoneDescription");
    description->setFocus();
    QTest::keyClick(description, Qt::Key_Apostrophe, Qt::ControlModifier);
    QCOMPARE(description->text(), QString());
    typeAndLeave(description, QStringLiteral("Boat"));
    // Typed without the dash on purpose: the second form must bring back 555-0100, the text as
    // formatted, not the digits as typed.
    typeAndLeave(entry(form, "PHO:PhoneNumber"), QStringLiteral("5550100"));
    typeAndLeave(entry(form, "PHO:Extn"), QStringLiteral("44"));
    button(form, "OK")->click();
    QCOMPARE(form->response(), Response::Completed);

    Phones second = phone(9, {}, {}, 0);
    // Replaces the first form, so the pointer must be taken again. The repeated values therefore
    // have to come from the histories kept outside the form.
    form = open(Request::Insert, second);
    for (const auto& [name, value] :
         {std::pair{"PHO:PhoneDescription", "Boat"}, std::pair{"PHO:PhoneNumber", "555-0100"},
          std::pair{"PHO:Extn", "44"}}) {
        QLineEdit* edit = entry(form, name);
        // The blank start matters: text found after Ctrl+' can then only have been put there by
        // the shortcut.
        QCOMPARE(edit->text(), QString());
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Apostrophe, Qt::ControlModifier);
        QCOMPARE(edit->text(), QString::fromLatin1(value));
    }
    // Put back, the values count as a change to save.
    m_test->prompter().answer(ButtonYes);
    button(form, "Cancel")->click();
    QCOMPARE(m_test->db().count(Phones::table()), 2);
}

void TestUpdatePhones::extensionTooLong()
{
    Phones buffer = phone(1, QStringLiteral("Desk"), {}, 0);
    UpdatePhones* form = open(Request::Insert, buffer);
    // Larger than 2147483647, the highest value the 32-bit Extn can hold. OK must refuse it, store
    // nothing and leave the typed text in place for correction.
    typeAndLeave(entry(form, "PHO:Extn"), QStringLiteral("98765432109"));
    button(form, "OK")->click();
    QVERIFY(form->isVisible());
    QCOMPARE(m_test->prompter().titles(), QStringList{QStringLiteral("Invalid Entry")});
    QCOMPARE(m_test->db().count(Phones::table()), 0);
    QCOMPARE(entry(form, "PHO:Extn")->text(), QStringLiteral("98765432109"));

    // The highest value that fits must be accepted, and by the same form, which shows that the
    // earlier refusal doesn't block a later save.
    typeAndLeave(entry(form, "PHO:Extn"), QStringLiteral("2147483647"));
    button(form, "OK")->click();
    QCOMPARE(form->response(), Response::Completed);
    QCOMPARE(m_test->db().select<Phones>().value(0).Extn, 2147483647);
}

void TestUpdatePhones::runModal()
{
    Phones buffer = phone(77, {}, {}, 0);
    // Has to be set up before run(), which doesn't return until the form is closed; the function
    // is called while run() is waiting. The number is set with its dash already in place, so the
    // result doesn't depend on formatting when an entry is left.
    test::answerNextModal<UpdatePhones>([](UpdatePhones* form) {
        entry(form, "PHO:PhoneDescription")->setText(QStringLiteral("Studio"));
        entry(form, "PHO:PhoneNumber")->setText(QStringLiteral("555-2222"));
        button(form, "OK")->click();
    });
    QCOMPARE(UpdatePhones::run(m_test->ctx(), Request::Insert, buffer), Response::Completed);
    QCOMPARE(buffer, phone(77, QStringLiteral("Studio"), QStringLiteral("555-2222"), 0));
    QCOMPARE(m_test->db().count(Phones::table()), 1);
}

// The form is a widget and needs the QApplication this macro creates. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestUpdatePhones)
#include "tst_phoneform.moc"
