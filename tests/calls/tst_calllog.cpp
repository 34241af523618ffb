/*
 * Tests the UpdateCallLog form, which adds, changes and deletes the log entries of one person.
 * init() sets up a database with customer 12, open() builds and shows a form on a Log buffer, and
 * the tests fill controls by name, press OK or reject, and then compare the form's response, the
 * buffer and the stored rows. The buffer is both input and output: the form starts from it and
 * writes the saved record back. Tests of run() go through the whole call instead, with the answer
 * to its question or window prepared beforehand. Dates are given relative to the clock's today.
 */
#include "calls/UpdateCallLog.h"

#include "FormTesting.h"
#include "ModalAnswerer.h"
#include "TestSupport.h"
#include "data/Derived.h"
#include "platform/Picture.h"
#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kenby;
using test::TestContext;

// Lets the request travel through a QVariant in the test table. The macro belongs at global scope,
// hence the full name.
Q_DECLARE_METATYPE(kenby::Request)

namespace {

template <class W = QLineEdit> W* control(QWidget* form, const char* name)
{
    return test::control<W>(form, QString::fromLatin1(name));
}

// Formats a date with the same picture the tests expect in the form's date field, so comparisons
// do not depend on a layout written out by hand. Blanks from the picture are removed.
QString dateText(Date d)
{
    return Picture::format(QVariant(d), QStringLiteral("@D17B")).trimmed();
}

using test::typeAndLeave;

} // namespace

class TestCallLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void window_data();
    void window();
    void insert();
    void change();
    void calendar();
    void blankDate();
    void remove_data();
    void remove();
    void ditto();
    void runModal();

private:
    // Returns a pointer that m_form owns. It is valid until the next open() or the end of the
    // test.
    UpdateCallLog* open(Request request, Log& buffer);

    std::unique_ptr<TestContext> m_test;
    std::unique_ptr<UpdateCallLog> m_form;
    Date m_today = 0;
};

void TestCallLog::init()
{
    m_test = std::make_unique<TestContext>();
    m_today = m_test->clock().today();
    // The values that Ctrl+' brings back outlive a form. Clearing them keeps entries typed in one
    // test out of the next.
    FormFields::forgetHistories();
    People ann;
    // Log entries point to their person by this number, so the buffers in the tests use 12 as
    // well. window() expects these names to appear as "Ann B. Lee".
    ann.CustomerNumber = 12;
    ann.FirstName = "Ann";
    ann.MiddleIntial = "B";
    ann.LastName = "Lee";
    Derived::names(ann);
    QVERIFY(m_test->db().insert(ann));
}

void TestCallLog::cleanup()
{
    // The form was built on the context, so it has to go first.
    m_form.reset();
    m_test.reset();
}

UpdateCallLog* TestCallLog::open(Request request, Log& buffer)
{
    // Destroys the old form before the new one is built. The assignment alone would create the
    // second while the first still existed.
    m_form.reset();
    m_form = std::make_unique<UpdateCallLog>(m_test->ctx(), request, buffer);
    if (!test::showActive(m_form.get()))
        qWarning("form window did not become active");
    // QVERIFY returns without a value and cannot be used in a function that returns a pointer, so
    // a window that fails to become active gives only a warning. Tests that depend on the focus
    // would then fail later.
    return m_form.get();
}

void TestCallLog::window_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("caption");
    QTest::newRow("insert") << Request::Insert << "Call details will be Logged";
    QTest::newRow("change") << Request::Change << "Call details will be Changed";
}

void TestCallLog::window()
{
    QFETCH(Request, request);
    QFETCH(QString, caption);
    Log buffer;
    buffer.CustomerNum = 12;
    // Set three days back so that the two requests differ: an insert must replace it with today, a
    // change must keep it.
    buffer.CallDate = m_today - 3;
    UpdateCallLog* form = open(request, buffer);
    QCOMPARE(form->windowTitle(), caption);
    QCOMPARE(form->size(), DialogUnits(form->font()).size(311, 160));
    QCOMPARE(form->property("helpTopic").toString(), QStringLiteral("UpdateCallLog"));
    // The person's name at the top, in Arial 9 bold, blue.
    auto* name = control<QLabel>(form, "PEO:FullName");
    QCOMPARE(name->text(), QStringLiteral("Ann B. Lee"));
    QVERIFY(name->font().bold());
    QCOMPARE(name->font().pointSize(), 9);
    QCOMPARE(name->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(control<QPushButton>(form, "PopCalendar")->toolTip(),
             QStringLiteral("Select a new Call Date using \nthe Pop-up Calendar"));
    QCOMPARE(control<QPlainTextEdit>(form, "LOG:Notes")->toolTip(),
             QStringLiteral("Notes for Call Log"));
    // The customer number is a control on the form, but the user does not get to see it.
    QVERIFY(!control(form, "LOG:CustomerNum")->isVisibleTo(form));
    QCOMPARE(control(form, "LOG:CallDate")->text(),
             dateText(request == Request::Insert ? m_today : m_today - 3));
    // The focus arrives through the event loop after the window is shown, so the check has to be
    // repeated for a while.
    QTRY_VERIFY(control(form, "LOG:CallDate")->hasFocus());
    form->reject();
}

void TestCallLog::insert()
{
    // Whatever the buffer held last, a new call has only the person and today's date.
    Log buffer;
    buffer.CustomerNum = 12;
    buffer.CallDate = m_today - 100;
    buffer.Description = "Left over";
    buffer.Other = "spare";
    UpdateCallLog* form = open(Request::Insert, buffer);
    // The text left in the buffer is gone before the user types; only the customer number is
    // carried over.
    QCOMPARE(control(form, "LOG:Description")->text(), QString());
    typeAndLeave(control(form, "LOG:Description"), QStringLiteral("Asked about prices"));
    control<QPlainTextEdit>(form, "LOG:Notes")->setPlainText(QStringLiteral("Call back Friday"));
    control<QPushButton>(form, "OK")->click();

    QCOMPARE(form->response(), Response::Completed);
    const QList<Log> rows = m_test->db().select<Log>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].CustomerNum, qint64(12));
    QCOMPARE(rows[0].CallDate, m_today);
    QCOMPARE(rows[0].Description.str(), QStringLiteral("Asked about prices"));
    QCOMPARE(rows[0].Notes.str(), QStringLiteral("Call back Friday"));
    QCOMPARE(rows[0].Other.str(), QString());
    // After OK the buffer holds what was stored, so a caller can go on with it without reading the
    // row again.
    QCOMPARE(buffer, rows[0]);
    // Closing the form also saves its window position under its own section.
    QVERIFY(m_test->ini().contains(QStringLiteral("UpdateCallLog"), QStringLiteral("XPos")));
}

void TestCallLog::change()
{
    Log stored;
    stored.CustomerNum = 12;
    stored.CallDate = m_today - 7;
    stored.Description = "First";
    stored.Other = "kept";
    QVERIFY(m_test->db().insert(stored));
    // insert() has filled in the record's position, and the copy carries it. That is how the form
    // knows which row to change.
    Log buffer = stored;
    UpdateCallLog* form = open(Request::Change, buffer);
    typeAndLeave(control(form, "LOG:Description"), QStringLiteral("Second"));
    control<QPushButton>(form, "OK")->click();
    const Log saved = *m_test->db().fetch<Log>(stored.pos.id);
    QCOMPARE(saved.Description.str(), QStringLiteral("Second"));
    QCOMPARE(saved.CallDate, m_today - 7);
    // The fields the form does not show keep what the record held.
    QCOMPARE(saved.Other.str(), QStringLiteral("kept"));
    // Still one row: the change updated the record and did not add another.
    QCOMPARE(m_test->db().count(Log::table()), 1);
}

void TestCallLog::calendar()
{
    Log buffer;
    buffer.CustomerNum = 12;
    UpdateCallLog* form = open(Request::Insert, buffer);
    QList<std::pair<QString, Date>> asked;
    std::optional<Date> answer;
    // Replaces the modal calendar, which would wait for a user. The answer is captured by
    // reference, so the test can set a new one between clicks, and an empty one stands for Cancel.
    form->setDatePicker([&](const QString& title, Date start) {
        asked.append({title, start});
        return answer;
    });
    QLineEdit* date = control(form, "LOG:CallDate");

    // Cancel in the calendar keeps the call date.
    control<QPushButton>(form, "PopCalendar")->click();
    QCOMPARE(asked, (QList<std::pair<QString, Date>>{{QStringLiteral("Next Call Date"), m_today}}));
    QCOMPARE(date->text(), dateText(m_today));

    // A picked date replaces it; the picker starts at the date on the screen.
    answer = m_today - 2;
    // The picked date goes straight into the field. The next picker call is then given whatever
    // the field shows, also when it was typed: today less five days, not less two.
    control<QPushButton>(form, "PopCalendar")->click();
    QCOMPARE(date->text(), dateText(m_today - 2));
    typeAndLeave(date, dateText(m_today - 5));
    answer.reset();
    control<QPushButton>(form, "PopCalendar")->click();
    QCOMPARE(asked.last().second, m_today - 5);
    QCOMPARE(date->text(), dateText(m_today - 5));
    QCOMPARE(control<QLabel>(form, "PEO:FullName")->text(), QStringLiteral("Ann B. Lee"));
    control<QPushButton>(form, "OK")->click();
    // The date on the screen is what gets stored. value(0) returns a default record if there is no
    // row, so a missing entry fails the comparison instead of indexing past the end.
    QCOMPARE(m_test->db().select<Log>().value(0).CallDate, m_today - 5);
}

void TestCallLog::blankDate()
{
    Log buffer;
    buffer.CustomerNum = 12;
    UpdateCallLog* form = open(Request::Insert, buffer);
    // The call date is not required. An emptied field is stored as 0 and comes back as an empty
    // field.
    typeAndLeave(control(form, "LOG:CallDate"), QString());
    control<QPushButton>(form, "OK")->click();
    QCOMPARE(form->response(), Response::Completed);
    const Log saved = m_test->db().select<Log>().value(0);
    QCOMPARE(saved.CallDate, 0);
    Log again = saved;
    // Today is filled in only for a new call. Opening the saved entry for a change must leave the
    // blank date blank.
    form = open(Request::Change, again);
    QCOMPARE(control(form, "LOG:CallDate")->text(), QString());
    form->reject();
}

void TestCallLog::remove_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("left");
    QTest::newRow("confirmed") << int(ButtonYes) << 0;
    QTest::newRow("declined") << int(ButtonNo) << 1;
}

void TestCallLog::remove()
{
    QFETCH(int, answer);
    QFETCH(int, left);
    Log stored;
    stored.CustomerNum = 12;
    stored.CallDate = m_today;
    QVERIFY(m_test->db().insert(stored));
    // The answer must be waiting before run() asks its question, since the call returns only after
    // the question is settled.
    m_test->prompter().answer(answer);
    const Response r = UpdateCallLog::run(m_test->ctx(), Request::Delete, stored);
    // The number of rows left also gives the expected response: 1 means that the user declined, 0
    // that the record was deleted.
    QCOMPARE(r, left ? Response::Cancelled : Response::Completed);
    QCOMPARE(m_test->prompter().titles(), QStringList{QStringLiteral("Confirm Delete")});
    QCOMPARE(m_test->db().count(Log::table()), left);
    // A delete needs only the question, so no form window may be left behind.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<UpdateCallLog*>(w));
}

void TestCallLog::ditto()
{
    Log first;
    first.CustomerNum = 12;
    UpdateCallLog* form = open(Request::Insert, first);
    typeAndLeave(control(form, "LOG:CallDate"), dateText(m_today - 1));
    typeAndLeave(control(form, "LOG:Description"), QStringLiteral("Quote sent"));
    control<QPlainTextEdit>(form, "LOG:Notes")->setPlainText(QStringLiteral("Net 30"));
    control<QPushButton>(form, "OK")->click();

    Log second;
    second.CustomerNum = 12;
    form = open(Request::Insert, second);
    // Ctrl+' copies the value of the same field from the entry saved before. The new form starts
    // with today's date and two empty fields, so yesterday's date and both texts can only come
    // from there. The casts give the three controls one common pointer type.
    for (QWidget* w : {static_cast<QWidget*>(control(form, "LOG:CallDate")),
                       static_cast<QWidget*>(control(form, "LOG:Description")),
                       static_cast<QWidget*>(control<QPlainTextEdit>(form, "LOG:Notes"))}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Apostrophe, Qt::ControlModifier);
    }
    QCOMPARE(control(form, "LOG:CallDate")->text(), dateText(m_today - 1));
    QCOMPARE(control(form, "LOG:Description")->text(), QStringLiteral("Quote sent"));
    QCOMPARE(control<QPlainTextEdit>(form, "LOG:Notes")->toPlainText(), QStringLiteral("Net 30"));
    // The second form now has unsaved contents, so No is prepared before it is rejected. The count
    // of 1 shows that only the first call was stored.
    m_test->prompter().answer(ButtonNo);
    form->reject();
    QCOMPARE(m_test->db().count(Log::table()), 1);
}

void TestCallLog::runModal()
{
    Log buffer;
    buffer.CustomerNum = 12;
    // Registered first, because run() blocks until the form is closed. The handler fills in the
    // form and presses OK from inside that call.
    test::answerNextModal<UpdateCallLog>([](UpdateCallLog* form) {
        control(form, "LOG:Description")->setText(QStringLiteral("Modal"));
        control<QPushButton>(form, "OK")->click();
    });
    QCOMPARE(UpdateCallLog::run(m_test->ctx(), Request::Insert, buffer), Response::Completed);
    QCOMPARE(buffer.Description.str(), QStringLiteral("Modal"));
    // The buffer was passed without a date, so today comes from the form and reaches the caller
    // through the buffer.
    QCOMPARE(buffer.CallDate, m_today);
    QCOMPARE(m_test->db().count(Log::table()), 1);
}

QTEST_MAIN(TestCallLog)
#include "tst_calllog.moc"
