/*
 * Drives the person form through its own widgets and checks what it shows, what it stores and
 * which questions it asks. Before each test run init() builds a new TestContext with its own
 * database, clock and prompter; a test then stores the rows it needs, opens a form and compares
 * the database with its expectations after the form closes. The People buffer given to open() is
 * shared with the form: the form sets its position when it reserves a new row and copies the saved
 * record back on OK, so tests look up rows by buffer.pos.id. Answers to questions must be queued
 * in the prompter, and nested modal windows prepared for, before the click that brings them up.
 */
#include "names/UpdatePeople.h"

#include "FormTesting.h"
#include "ModalAnswerer.h"
#include "TestSupport.h"
#include "calls/UpdateCallLog.h"
#include "context/ProcedureRegistry.h"
#include "data/Derived.h"
#include "data/Schema.h"
#include "names/UpdatePhones.h"
#include "platform/Picture.h"
#include "widgets/BrowseList.h"
#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

using namespace kenby;
using test::TestContext;

// Request is used as a test data column, so Qt's meta-type system has to know it. The macro
// specialises a Qt template and therefore has to stand outside any namespace.
Q_DECLARE_METATYPE(kenby::Request)

namespace {

using test::control;

QLineEdit* entry(QWidget* form, const QString& name)
{
    return control<QLineEdit>(form, name);
}

QPushButton* button(QWidget* form, const QString& name)
{
    return control<QPushButton>(form, name);
}

using test::typeAndLeave;

// Gives a date as the form's entries show it, so the same text can be typed into an entry and
// compared with one. The result is trimmed, so blanks around the formatted date do not matter in
// the comparison.
QString dateText(Date d)
{
    return Picture::format(QVariant(d), QStringLiteral("@D17B")).trimmed();
}

// Stores a person directly, without the form. The derived name fields are therefore filled here
// before the insert. The returned copy carries the row's position, whose id and version the tests
// use later to fetch the row and to see whether it was written again.
People storedPerson(Database& db, qint32 number, const QString& first, const QString& last)
{
    People p;
    p.CustomerNumber = number;
    p.FirstName = first;
    p.LastName = last;
    Derived::names(p);
    db.insert(p);
    return p;
}

// Only builds the row; the caller inserts it. An owner of 0 makes a phone that belongs to nobody,
// and an extension of 0 is shown as blank in the phone list.
Phones phoneOf(qint32 owner, const QString& description, const QString& number, qint32 extn = 0)
{
    Phones ph;
    ph.CustomerNumber = owner;
    ph.PhoneDescription = description;
    ph.PhoneNumber = number;
    ph.Extn = extn;
    return ph;
}

// Only builds the call; the caller inserts it, so one list can hold calls of several people in a
// chosen order of insertion.
Log callOf(qint64 owner, Date day, const QString& description)
{
    Log l;
    l.CustomerNum = owner;
    l.CallDate = day;
    l.Description = description;
    return l;
}

} // namespace

// Qt Test calls each private slot as a test and feeds it the rows built by the slot of the same
// name ending in _data. init() and cleanup() run around every row, so rows share neither database
// nor form.
class TestUpdatePeople : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void window_data();
    void window();
    void insert();
    void derived_data();
    void derived();
    void duplicate();
    void stamp_data();
    void stamp();
    void defaultCategory_data();
    void defaultCategory();
    void change();
    void cancel_data();
    void cancel();
    void cancelAfterPhoneAndCall();
    void remove_data();
    void remove();
    void reservationGivenUp();
    void mailButton_data();
    void mailButton();
    void entryRules_data();
    void entryRules();
    void phonesList();
    void callLogOrder();
    void calendars_data();
    void calendars();
    void categoryLookup();
    void hotSpots();
    void view();
    void ditto();
    void print();

private:
    // Replaces the current form with a new one that is already shown. The pointer belongs to
    // m_form and is dead after the next open(), so tests that open twice assign the result again.
    UpdatePeople* open(Request request, People& buffer, bool keepBuffer = false);

    // Declared before m_form, so that even without cleanup() the form would be destroyed first,
    // while the context it was given still exists.
    std::unique_ptr<TestContext> m_test;
    std::unique_ptr<UpdatePeople> m_form;
    // The day of the test clock, not of the computer, so that date stamps can be compared exactly.
    Date m_today = 0;
};

void TestUpdatePeople::init()
{
    m_test = std::make_unique<TestContext>();
    m_today = m_test->clock().today();
    // Values entered in one form can be recalled in a later one, as ditto() shows, so they outlive
    // the form. Forgetting them here keeps one test's entries out of the next.
    FormFields::forgetHistories();
}

void TestUpdatePeople::cleanup()
{
    // The form was built on the context's data, so it has to go before the context does.
    m_form.reset();
    m_test.reset();
}

UpdatePeople* TestUpdatePeople::open(Request request, People& buffer, bool keepBuffer)
{
    // Assigning the new form alone would construct it while the old one still exists. Resetting
    // first ensures that two forms are never alive together.
    m_form.reset();
    // No parent widget is given, because m_form is the owner and a parent would delete the form as
    // well.
    m_form = std::make_unique<UpdatePeople>(m_test->ctx(), request, buffer, nullptr, keepBuffer);
    m_form->setCategoryLookup([](Category&) { return Response::Cancelled; });
    m_form->setDatePicker([](const QString&, Date) { return std::optional<Date>(); });
    m_form->setUrlOpener([](const QUrl&) {});
    // Qt gives the keyboard focus only within the active window, and tests such as
    // categoryLookup() depend on focus. Failing to become active only warns, which explains a
    // later focus failure in the log without stopping tests that do not need it.
    if (!test::showActive(m_form.get()))
        qWarning("form window did not become active");
    return m_form.get();
}

void TestUpdatePeople::window_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("caption");
    QTest::newRow("insert") << Request::Insert << "Adding a Name";
    QTest::newRow("change") << Request::Change << "Changing a Name";
    QTest::newRow("view") << Request::View << "View Record";
}

// Checks the fixed look of the form in each mode: caption, size, tabs, tips, and which controls
// can be used.
void TestUpdatePeople::window()
{
    QFETCH(Request, request);
    QFETCH(QString, caption);
    People buffer = storedPerson(m_test->db(), 4, QStringLiteral("Ann"), QStringLiteral("Lee"));
    // Set in the buffer only, after the full name was derived as "Ann Lee". The "Ann B. Lee"
    // expected on the tabs therefore has to be put together from the name parts, not taken from
    // the stored full name.
    buffer.MiddleIntial = "B";
    UpdatePeople* form = open(request, buffer);

    QCOMPARE(form->windowTitle(), caption);
    QCOMPARE(form->property("helpTopic").toString(), QStringLiteral("UpdatePeople"));
    // The size is given in dialog units, which depend on the font, so the expected pixels are
    // worked out from the form's own font.
    QCOMPARE(form->size(), DialogUnits(form->font()).size(339, 203));
    QTabWidget* sheet = form->sheet();
    const QStringList tabs{"&General Info",  "&Address Info", "&Phones",
                           "Personal &Info", "&Notes",        "&Call Log"};
    const QStringList tips{"Name, Phones, Email", "Address details", "Additional Phones",
                           "Personal Data",       "Comments",        "Call Log"};
    QCOMPARE(sheet->count(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(sheet->tabText(i), tabs[i]);
        QCOMPARE(sheet->tabToolTip(i), tips[i]);
        // The name at the top of every tab, in Arial; empty for a new person.
        const QList<QLabel*> holders = sheet->widget(i)->findChildren<QLabel*>(
            QRegularExpression(QStringLiteral("^FullNameHolder")));
        // Exactly one holder per page; the indexing of holders[0] below relies on this check
        // returning early when there is none.
        QCOMPARE(holders.size(), 1);
        QCOMPARE(holders[0]->text().trimmed(),
                 request == Request::Insert ? QString() : QStringLiteral("Ann B. Lee"));
        // Compared with the family that the font helper gives for Arial rather than with the word
        // itself, so a substitute chosen there is accepted.
        QCOMPARE(holders[0]->font().family(), Fonts::font(QStringLiteral("Arial"), 10).family());
    }
    QCOMPARE(button(form, "OK")->toolTip(), QStringLiteral("Save and close this window."));
    QCOMPARE(button(form, "Cancel")->toolTip(),
             QStringLiteral("Close this window without adding the\nrecord or saving the changes."));
    QCOMPARE(button(form, "PrintButton")->toolTip(), QStringLiteral("Print Details"));
    // The blank at the end is part of the expected text.
    QCOMPARE(entry(form, "PEO:Email2")->toolTip(), QStringLiteral("Alternate Email Address "));

    // The four derived and stamp entries are never shown.
    for (const char* name :
         {"PEO:BDayDayOfYear", "PEO:AnnivDayOfYear", "PEO:UpdateTime", "PEO:UpdateDate"}) {
        QVERIFY(!entry(form, name)->isVisibleTo(form));
        QVERIFY(entry(form, name)->isReadOnly());
    }
    // A view locks the entries and disables the calendar, lookup and insert buttons; the other two
    // modes leave them all usable.
    const bool view = request == Request::View;
    for (const char* name : {"PEO:FirstName", "PEO:Birthday", "PEO:NextCall", "PEO:HomeZipCode"})
        QCOMPARE(entry(form, name)->isReadOnly(), view);
    QCOMPARE(control<QPlainTextEdit>(form, "PEO:Memo")->isReadOnly(), view);
    for (const char* name :
         {"PopCalendar", "PopCalendar:2", "PopCalendar:3", "CallLookup", "Insert:2", "Insert:3"})
        QCOMPARE(button(form, name)->isEnabled(), !view);
    // Nothing was edited, so the form closes without a question, like the untouched rows of
    // cancel().
    form->reject();
}

void TestUpdatePeople::insert()
{
    // The highest stored number is 41, so the new person has to get 42.
    storedPerson(m_test->db(), 41, QStringLiteral("Old"), QStringLiteral("Timer"));
    People buffer;
    // Without keepBuffer an insert starts from an empty record, so this text must not turn up in
    // the form.
    buffer.LastName = "Left over from the browse";
    UpdatePeople* form = open(Request::Insert, buffer);
    // The new person is stored at once under the next number, with nothing of the old buffer.
    QCOMPARE(form->savedCustomerNumber(), 42);
    // The old person and the reserved row: the second one exists before anything is typed.
    QCOMPARE(m_test->db().count(People::table()), 2);
    QCOMPARE(entry(form, "PEO:LastName")->text(), QString());

    typeAndLeave(entry(form, "PEO:FirstName"), QStringLiteral("Ann"));
    typeAndLeave(entry(form, "PEO:MiddleIntial"), QStringLiteral("B"));
    typeAndLeave(entry(form, "PEO:LastName"), QStringLiteral("Lee"));
    button(form, "OK")->click();

    QCOMPARE(form->response(), Response::Completed);
    QVERIFY(!form->isVisible());
    // Still two, because OK updates the reserved row instead of inserting another.
    QCOMPARE(m_test->db().count(People::table()), 2);
    const auto saved = m_test->db().fetchByKey<People>(
        *Schema::key(QStringLiteral("PEO:KeyCustomerNumber")), {42});
    QVERIFY(saved);
    QCOMPARE(saved->FullName.str(), QStringLiteral("Ann B. Lee"));
    QCOMPARE(saved->UpdateDate, m_today);
    // Comparing with now() after the save works only while the test clock stands still.
    QCOMPARE(saved->UpdateTime, m_test->clock().now());
    QCOMPARE(saved->DefaultAddress.str(), QString());
    // The record goes back to the caller with everything that was filled in during the save, such
    // as the full name and the stamp, not just with what was typed.
    QCOMPARE(buffer, *saved);
    QVERIFY(m_test->prompter().asked().isEmpty());
    // Closing the form keeps its window position under the form's name.
    QVERIFY(m_test->ini().contains(QStringLiteral("UpdatePeople"), QStringLiteral("XPos")));
}

// The rows vary the name parts, the state and the home box. The box picks the source of the first
// default line: the company name "Acme" when it is off, the home address "1 Elm St" when it is on.
void TestUpdatePeople::derived_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("home");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("cityLine");
    QTest::addColumn<QString>("defaultLine1");
    QTest::newRow("company block") << "Ann"
                                   << "B"
                                   << "OH" << false << "Ann B. Lee"
                                   << "Dayton OH 45402"
                                   << "Acme";
    // With no initial and no state the parts are joined by a single blank: "Ann Lee" and "Dayton
    // 45402", with no gap where the empty part would be. The city line stays that of the company
    // even though the home block is chosen.
    QTest::newRow("home block") << "Ann" << QString() << QString() << true << "Ann Lee"
                                << "Dayton 45402"
                                << "1 Elm St";
    // An empty first name still leaves its separating blank, so the expected full name is " Lee"
    // with a blank in front.
    QTest::newRow("no first name") << QString() << QString() << "OH" << false << " Lee"
                                   << "Dayton OH 45402"
                                   << "Acme";
}

// Fills in a new person tab by tab, then reads the stored row to check the fields that the form
// works out itself.
void TestUpdatePeople::derived()
{
    QFETCH(QString, first);
    QFETCH(QString, initial);
    QFETCH(QString, state);
    QFETCH(bool, home);
    QFETCH(QString, fullName);
    QFETCH(QString, cityLine);
    QFETCH(QString, defaultLine1);

    People buffer;
    UpdatePeople* form = open(Request::Insert, buffer);
    typeAndLeave(entry(form, "PEO:FirstName"), first);
    typeAndLeave(entry(form, "PEO:MiddleIntial"), initial);
    typeAndLeave(entry(form, "PEO:LastName"), QStringLiteral("Lee"));
    // setText() sends neither textEdited nor editingFinished, so the company name has to reach the
    // record without those signals.
    entry(form, "PEO:CompanyName")->setText(QStringLiteral("Acme"));
    form->sheet()->setCurrentIndex(UpdatePeople::AddressTab);
    typeAndLeave(entry(form, "PEO:CompanyCity"), QStringLiteral("Dayton"));
    typeAndLeave(entry(form, "PEO:CompanyState"), state);
    typeAndLeave(entry(form, "PEO:CompanyZipCode"), QStringLiteral("45402"));
    typeAndLeave(entry(form, "PEO:HomeAddress"), QStringLiteral("1 Elm St"));
    typeAndLeave(entry(form, "PEO:HomeCity"), QStringLiteral("Kettering"));
    control<QCheckBox>(form, "PEO:DefaultAddress")->setChecked(home);
    form->sheet()->setCurrentIndex(UpdatePeople::PersonalTab);
    typeAndLeave(entry(form, "PEO:Birthday"), dateText(Dates::fromMdy(3, 1, 1980)));
    form->accept();

    QCOMPARE(form->response(), Response::Completed);
    // The form put the id of the reserved row into the buffer when it opened, so the new person
    // can be fetched by it.
    const People saved = *m_test->db().fetch<People>(buffer.pos.id);
    QCOMPARE(saved.FullName.str(), fullName);
    QCOMPARE(saved.CoCityStateZip.str(), cityLine);
    QCOMPARE(saved.DefaultLine1.str(), defaultLine1);
    // Left alone, the box leaves the field empty, which also means the company block.
    QCOMPARE(saved.DefaultAddress.str(), home ? QStringLiteral("Home") : QString());
    QCOMPARE(saved.CompanyLine3.str(), cityLine);
    // Neither a home state nor a home zip code was typed, so the home line is the city alone.
    QCOMPARE(saved.HomeLine2.str(), QStringLiteral("Kettering"));
    // 1 March in 2026, a year without 29 February.
    QCOMPARE(saved.BDayDayOfYear, qint16(60));
    QCOMPARE(saved.BirthMonth, quint16(3));
}

// With keepBuffer an insert starts as a copy of the given person. What concerns the company stays,
// along with the title, category and both countries; name, phone, home address, email, dates and
// notes are cleared.
void TestUpdatePeople::duplicate()
{
    People source;
    source.CustomerNumber = 5;
    source.FirstName = "Ann";
    source.LastName = "Lee";
    source.Title = "Buyer";
    source.CompanyName = "X Corp";
    source.CoDepartment = "Sales";
    source.Category = "Clients";
    source.CompanyAddress = "1 Main St";
    source.Country = "France";
    source.HmCountry = "Spain";
    source.OfficePhone = "555-1234";
    source.HomeAddress = "2 Elm St";
    source.EmailAddress = "ann@x.example";
    source.Birthday = Dates::fromMdy(4, 4, 1970);
    source.NextCall = m_today;
    source.Notes = "Likes tea";
    Derived::names(source);
    QVERIFY(m_test->db().insert(source));

    // The copy includes the position of the source row. The form has to replace it with that of
    // the new reservation, or saving would go to the source.
    People buffer = source;
    UpdatePeople* form = open(Request::Insert, buffer, true);
    const QList<std::pair<const char*, QString>> kept{
        {"PEO:CompanyName", "X Corp"},      {"PEO:Title", "Buyer"},    {"PEO:Category", "Clients"},
        {"PEO:CoDepartment", "Sales"},      {"PEO:Country", "France"}, {"PEO:HmCountry", "Spain"},
        {"PEO:CompanyAddress", "1 Main St"}};
    for (const auto& [name, value] : kept)
        QCOMPARE(entry(form, name)->text(), value);
    for (const char* name : {"PEO:FirstName", "PEO:LastName", "PEO:OfficePhone", "PEO:HomeAddress",
                             "PEO:EmailAddress", "PEO:Birthday", "PEO:NextCall"})
        QCOMPARE(entry(form, name)->text(), QString());
    QCOMPARE(control<QPlainTextEdit>(form, "PEO:Notes")->toPlainText(), QString());
    // The copied number 5 is not kept: the new person gets the next free one.
    QCOMPARE(form->savedCustomerNumber(), 6);
    // The stored reservation does not go by the copied person's name.
    const People reserved = *m_test->db().fetch<People>(buffer.pos.id);
    QCOMPARE(reserved.FullName.str(), QString());
    QCOMPARE(reserved.CompanyName.str(), QStringLiteral("X Corp"));
    // The copied values do not count as edits, so no question comes up. The reservation is removed
    // and only the source person remains.
    form->reject();
    QCOMPARE(m_test->db().count(People::table()), 1);
}

// The stamp only moves forward. The stored date and time are compared as a pair with the current
// moment, and the later pair is kept: yesterday 23:00 gives way to today 10:00 although its hour
// is later, while today 11:00 stays.
void TestUpdatePeople::stamp_data()
{
    // This date and time have to match the moment at which the test clock stands, because the form
    // stamps from that clock.
    const Date today = Dates::fromMdy(6, 15, 2026);
    const Time now = Times::fromHms(10, 0);
    QTest::addColumn<Date>("date");
    QTest::addColumn<Time>("time");
    QTest::addColumn<Date>("expectedDate");
    QTest::addColumn<Time>("expectedTime");
    // A date and time of 0 mean that there is no stamp, which is earlier than any real one.
    QTest::newRow("never stamped") << 0 << 0 << today << now;
    QTest::newRow("yesterday, later hour") << today - 1 << Times::fromHms(23, 0) << today << now;
    QTest::newRow("earlier today") << today << Times::fromHms(8, 0) << today << now;
    QTest::newRow("later today") << today << Times::fromHms(11, 0) << today
                                 << Times::fromHms(11, 0);
    // A date ahead of the clock keeps its own time as well: 09:00 stays although it is an earlier
    // hour than 10:00.
    QTest::newRow("in the future")
        << today + 30 << Times::fromHms(9, 0) << today + 30 << Times::fromHms(9, 0);
}

void TestUpdatePeople::stamp()
{
    QFETCH(Date, date);
    QFETCH(Time, time);
    QFETCH(Date, expectedDate);
    QFETCH(Time, expectedTime);
    People stored;
    stored.CustomerNumber = 3;
    stored.LastName = "Lee";
    stored.UpdateDate = date;
    stored.UpdateTime = time;
    QVERIFY(m_test->db().insert(stored));
    People buffer = stored;
    UpdatePeople* form = open(Request::Change, buffer);
    // An edit is needed here, because an unchanged person is not written and would keep its old
    // stamp whatever the rule.
    typeAndLeave(entry(form, "PEO:Title"), QStringLiteral("Chief"));
    button(form, "OK")->click();
    QCOMPARE(form->response(), Response::Completed);
    const People saved = *m_test->db().fetch<People>(stored.pos.id);
    QCOMPARE(saved.UpdateDate, expectedDate);
    QCOMPARE(saved.UpdateTime, expectedTime);
}

// A person without a category gets the global default, whether new or already stored; one that has
// a category keeps it.
void TestUpdatePeople::defaultCategory_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("saved");
    QTest::newRow("insert") << Request::Insert << QString() << "Friends";
    QTest::newRow("change, empty") << Request::Change << QString() << "Friends";
    QTest::newRow("change, has one") << Request::Change << "Clients"
                                     << "Clients";
}

void TestUpdatePeople::defaultCategory()
{
    QFETCH(Request, request);
    QFETCH(QString, category);
    QFETCH(QString, saved);
    m_test->ctx().globals.GloDefaultCategory = "Friends";
    People buffer;
    if (request == Request::Change) {
        // The helper does not take a category, so it is set afterwards and written with an update,
        // which leaves the buffer and the stored row alike.
        buffer = storedPerson(m_test->db(), 8, QStringLiteral("Ann"), QStringLiteral("Lee"));
        buffer.Category = category;
        QVERIFY(m_test->db().update(buffer));
    }
    UpdatePeople* form = open(request, buffer);
    // The default is in the entry as soon as the form opens, before any save.
    QCOMPARE(entry(form, "PEO:Category")->text(), saved);
    // Merely opened and saved, the person gets the default category.
    button(form, "OK")->click();
    QCOMPARE(form->response(), Response::Completed);
    // The default filled in on opening counts as a change, so OK writes the row although nothing
    // was typed. change() shows the contrast: without such a change the row is left alone.
    QCOMPARE(m_test->db().fetch<People>(buffer.pos.id)->Category.str(), saved);

    // A view shows the person as stored.
    if (request == Request::Change && category.isEmpty()) {
        People viewed = storedPerson(m_test->db(), 9, QStringLiteral("Bo"), QStringLiteral("Ng"));
        form = open(Request::View, viewed);
        QCOMPARE(entry(form, "PEO:Category")->text(), QString());
        form->accept();
    }
}

void TestUpdatePeople::change()
{
    People buffer = storedPerson(m_test->db(), 12, QStringLiteral("Ann"), QStringLiteral("Lee"));
    // The list member holds its own copy of the name, so a rename of the person has to be carried
    // over to it.
    Members member;
    member.ListName = "Golf";
    member.CustomerNum = 12;
    member.FirstName = "Ann";
    member.LastName = "Lee";
    QVERIFY(m_test->db().insert(member));

    // Opened and closed with OK but unchanged, the person is not written.
    UpdatePeople* form = open(Request::Change, buffer);
    button(form, "OK")->click();
    QCOMPARE(form->response(), Response::Completed);
    // An equal version number means that the row was not written again.
    QCOMPARE(m_test->db().fetch<People>(buffer.pos.id)->pos.version, buffer.pos.version);

    // A new last name goes through the relation rules into the mailing lists.
    form = open(Request::Change, buffer);
    typeAndLeave(entry(form, "PEO:LastName"), QStringLiteral("Lee-Park"));
    button(form, "OK")->click();
    QCOMPARE(form->response(), Response::Completed);
    const People saved = *m_test->db().fetch<People>(buffer.pos.id);
    QCOMPARE(saved.FullName.str(), QStringLiteral("Ann Lee-Park"));
    QCOMPARE(saved.UpdateDate, m_today);
    // value(0) gives an empty member if the list has no rows, so the comparison fails cleanly
    // instead of reading past the end.
    QCOMPARE(m_test->db().select<Members>().value(0).LastName.str(), QStringLiteral("Lee-Park"));
    QCOMPARE(m_test->db().count(People::table()), 1);
}

// An answer of 0 stands for no question expected. Untouched forms close silently; edited ones ask,
// where Yes saves, No discards and Cancel returns to the form.
void TestUpdatePeople::cancel_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored"); // the last name stored afterwards; "-" for no person
    QTest::newRow("insert, untouched") << Request::Insert << false << 0 << false << true << "-";
    QTest::newRow("insert, Yes") << Request::Insert << true << int(ButtonYes) << true << true
                                 << "Typed";
    QTest::newRow("insert, No") << Request::Insert << true << int(ButtonNo) << true << true << "-";
    // The form stays open, so the reserved row is still in the database, and its last name is
    // empty because the typed one has not been saved.
    QTest::newRow("insert, Cancel")
        << Request::Insert << true << int(ButtonCancel) << true << false << QString();
    QTest::newRow("change, untouched") << Request::Change << false << 0 << false << true << "Lee";
    QTest::newRow("change, No") << Request::Change << true << int(ButtonNo) << true << true
                                << "Lee";
    QTest::newRow("change, Yes") << Request::Change << true << int(ButtonYes) << true << true
                                 << "Typed";
}

void TestUpdatePeople::cancel()
{
    QFETCH(Request, request);
    QFETCH(bool, edit);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QFETCH(QString, stored);

    People buffer;
    if (request == Request::Change)
        buffer = storedPerson(m_test->db(), 2, QStringLiteral("Ann"), QStringLiteral("Lee"));
    UpdatePeople* form = open(request, buffer);
    // For an insert this is the id of the reserved row, set by the form on opening; it is needed
    // below to see whether that row was removed again.
    const qint64 id = buffer.pos.id;
    if (edit)
        typeAndLeave(entry(form, "PEO:LastName"), QStringLiteral("Typed"));
    // Queued before the click, because the question is asked and answered while click() is still
    // running.
    if (answer)
        m_test->prompter().answer(answer);
    button(form, "Cancel")->click();

    // Checking the whole list of titles also catches a question too many, not only a wrong one.
    QCOMPARE(m_test->prompter().titles(),
             asked ? QStringList{QStringLiteral("Save Record")} : QStringList{});
    QCOMPARE(form->isVisible(), !closed);
    const auto person = m_test->db().fetch<People>(id);
    if (stored == QLatin1String("-"))
        QVERIFY(!person);
    else
        QCOMPARE(person->LastName.str(), stored);
    if (!closed) {
        // Back in the form: the edits are still there and can be saved.
        QCOMPARE(entry(form, "PEO:LastName")->text(), QStringLiteral("Typed"));
        button(form, "OK")->click();
        QCOMPARE(m_test->db().fetch<People>(id)->LastName.str(), QStringLiteral("Typed"));
    }
}

// Cancelling a new person who already has a phone and a call has to undo the person without
// touching anybody else. The two kinds of dependent rows end differently: the call is deleted, the
// phone is kept with no owner.
void TestUpdatePeople::cancelAfterPhoneAndCall()
{
    People other = storedPerson(m_test->db(), 1, QStringLiteral("Bo"), QStringLiteral("Ng"));
    // A call of another person, which shows that the clean-up goes by number and does not empty
    // the whole call log.
    Log othersCall = callOf(1, m_today, QStringLiteral("Not this one"));
    QVERIFY(m_test->db().insert(othersCall));

    People buffer;
    UpdatePeople* form = open(Request::Insert, buffer);
    const qint32 number = form->savedCustomerNumber();
    QCOMPARE(number, 2);
    // Through the real nested forms, as the user would.
    form->setPhoneForm([this](Request r, Phones& ph) {
        return UpdatePhones::run(m_test->ctx(), r, ph, m_form.get());
    });
    form->setCallForm([this](Request r, Log& l) {
        return UpdateCallLog::run(m_test->ctx(), r, l, m_form.get());
    });
    // Prepared before the button is clicked: the nested form is modal, so click() does not return
    // until that form has been closed.
    test::answerNextModal<UpdatePhones>([](UpdatePhones* phones) {
        entry(phones, "PHO:PhoneDescription")->setText(QStringLiteral("Cottage"));
        entry(phones, "PHO:PhoneNumber")->setText(QStringLiteral("555-1234"));
        button(phones, "OK")->click();
    });
    button(form, "Insert:2")->click();
    test::answerNextModal<UpdateCallLog>([](UpdateCallLog* call) {
        entry(call, "LOG:Description")->setText(QStringLiteral("First contact"));
        button(call, "OK")->click();
    });
    button(form, "Insert:3")->click();
    QCOMPARE(form->phonesList()->count(), 1);
    QCOMPARE(form->callsList()->count(), 1);
    QCOMPARE(entry(form, "CountCalls")->text(), QStringLiteral("1"));
    // The call is already stored under the reserved number, although the person has not been saved
    // yet.
    QCOMPARE(m_test->db().select<Log>(QStringLiteral("CustomerNum = ?"), {number}).size(), 1);

    // Nothing typed, but the phone and the call would go with the new person: the form asks.
    m_test->prompter().answer(ButtonNo);
    button(form, "Cancel")->click();
    QCOMPARE(m_test->prompter().titles(), QStringList{QStringLiteral("Save Record")});
    QVERIFY(!form->isVisible());
    QCOMPARE(form->response(), Response::Cancelled);
    QCOMPARE(m_test->db().count(People::table()), 1);
    const QList<Phones> phones = m_test->db().select<Phones>();
    QCOMPARE(phones.size(), 1);
    // The phone row survives with owner 0, so it no longer points to a number that may be given to
    // the next new person.
    QCOMPARE(phones[0].CustomerNumber, 0);
    QCOMPARE(phones[0].PhoneDescription.str(), QStringLiteral("Cottage"));
    const QList<Log> calls = m_test->db().select<Log>();
    // Of the two calls only the other person's is left.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].Description.str(), QStringLiteral("Not this one"));
    QVERIFY(m_test->db().fetch<People>(other.pos.id));
}

void TestUpdatePeople::remove_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<Response>("response");
    QTest::newRow("confirmed") << int(ButtonYes) << Response::Completed;
    QTest::newRow("declined") << int(ButtonNo) << Response::Cancelled;
}

// Deletes through run(), the way a caller does, and checks the related rows too: the call goes
// with the person, while the phone stays and loses its owner. When declined, all three rows keep
// their state.
void TestUpdatePeople::remove()
{
    QFETCH(int, answer);
    QFETCH(Response, response);
    People person = storedPerson(m_test->db(), 7, QStringLiteral("Ann"), QStringLiteral("Lee"));
    Phones phone = phoneOf(7, QStringLiteral("Car"), QStringLiteral("555-0000"));
    Log call = callOf(7, m_today, QStringLiteral("Hello"));
    QVERIFY(m_test->db().insert(phone));
    QVERIFY(m_test->db().insert(call));
    // run() asks for confirmation before it returns, so the answer has to be ready.
    m_test->prompter().answer(answer);
    QCOMPARE(UpdatePeople::run(m_test->ctx(), Request::Delete, person), response);
    QCOMPARE(m_test->prompter().titles(), QStringList{QStringLiteral("Confirm Delete")});
    const bool gone = response == Response::Completed;
    QCOMPARE(m_test->db().count(People::table()), gone ? 0 : 1);
    QCOMPARE(m_test->db().count(Log::table()), gone ? 0 : 1);
    QCOMPARE(m_test->db().fetch<Phones>(phone.pos.id)->CustomerNumber, gone ? 0 : 7);
    // topLevelWidgets() also lists hidden windows, so this shows that run() left no form behind at
    // all.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<UpdatePeople*>(w));
}

// Covers a new person for whom no row can be reserved: run() has to end as cancelled and leave
// neither a row nor a form.
void TestUpdatePeople::reservationGivenUp()
{
    // Makes inserts into People fail with the given message. An empty result is expected from
    // setting this up.
    QCOMPARE(test::failWrites(m_test->db(), QStringLiteral("People"), QStringLiteral("INSERT"),
                              QStringLiteral("disk full")),
             QString());
    // With No as the answer the question appears once and run() gives up.
    m_test->prompter().answer(ButtonNo);
    People buffer;
    QCOMPARE(UpdatePeople::run(m_test->ctx(), Request::Insert, buffer), Response::Cancelled);
    QCOMPARE(m_test->prompter().titles(), QStringList{QStringLiteral("Auto Increment Error")});
    QCOMPARE(m_test->db().count(People::table()), 0);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<UpdatePeople*>(w));
}

// The button needs two things: the setting must not be exactly "Off", and an address must be
// present on opening or be typed later.
void TestUpdatePeople::mailButton_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("shownAtOpen");
    QTest::addColumn<bool>("shownAfterTyping");
    QTest::newRow("on, address") << "On"
                                 << "ann@x.example" << true << true;
    QTest::newRow("on, none") << "On" << QString() << false << true;
    QTest::newRow("off, address") << "Off"
                                  << "ann@x.example" << false << false;
    QTest::newRow("off, none") << "Off" << QString() << false << false;
    // The setting is compared with regard to letter case, so "off" does not switch the button off.
    QTest::newRow("lower-case off is on") << "off"
                                          << "ann@x.example" << true << true;
}

void TestUpdatePeople::mailButton()
{
    QFETCH(QString, setting);
    QFETCH(QString, address);
    QFETCH(bool, shownAtOpen);
    QFETCH(bool, shownAfterTyping);
    m_test->ctx().globals.GlobalEmailOn = setting;
    People buffer = storedPerson(m_test->db(), 3, QStringLiteral("Ann"), QStringLiteral("Lee"));
    // Set in the buffer only; the form shows what it is handed and does not read the person again
    // from the database.
    buffer.EmailAddress = address;
    UpdatePeople* form = open(Request::Change, buffer);
    QList<QUrl> opened;
    // Collects the links instead of opening them, replacing the one that open() installed.
    form->setUrlOpener([&opened](const QUrl& url) { opened << url; });
    QPushButton* mail = button(form, "EmailButton");
    QCOMPARE(mail->isVisible(), shownAtOpen);

    typeAndLeave(entry(form, "PEO:EmailAddress"), QStringLiteral("bo@y.example"));
    QCOMPARE(mail->isVisible(), shownAfterTyping);
    // Emptying the address again does not hide it.
    typeAndLeave(entry(form, "PEO:EmailAddress"), QString());
    QCOMPARE(mail->isVisible(), shownAfterTyping);
    // The two blanks at the end must not get into the link: the expected address below has none.
    typeAndLeave(entry(form, "PEO:EmailAddress"), QStringLiteral("bo@y.example  "));
    if (shownAfterTyping) {
        mail->click();
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("mailto:bo@y.example"))});
    }
    form->reject();
}

// Phone entries are formatted by the count of digits: 7 become 555-1234, 8 become 1 555-1234 and
// 10 become (012) 345-6789. Zip codes are split only at 9 digits, as 12345-6789. Other lengths,
// and text that already holds a dash, stay as typed.
void TestUpdatePeople::entryRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("office, 7 digits") << "PEO:OfficePhone"
                                      << "5551234"
                                      << "555-1234";
    QTest::newRow("mobile, 8 digits") << "PEO:MobilePhone"
                                      << "15551234"
                                      << "1 555-1234";
    // The number is handled as text, so its leading zero is kept.
    QTest::newRow("fax, leading zero") << "PEO:OfficeFax"
                                       << "0123456789"
                                       << "(012) 345-6789";
    QTest::newRow("home, 9 digits stay") << "PEO:HomePhone"
                                         << "123456789"
                                         << "123456789";
    QTest::newRow("home, with a dash") << "PEO:HomePhone"
                                       << "555-1234"
                                       << "555-1234";
    QTest::newRow("zip, 9 digits") << "PEO:CompanyZipCode"
                                   << "123456789"
                                   << "12345-6789";
    QTest::newRow("zip, dashed stays") << "PEO:CompanyZipCode"
                                       << "12-34"
                                       << "12-34";
    QTest::newRow("home zip, 4 digits stay") << "PEO:HomeZipCode"
                                             << "1234"
                                             << "1234";
    QTest::newRow("home zip, 5 digits") << "PEO:HomeZipCode"
                                        << "45402"
                                        << "45402";
    // Seven digits would be formatted in a phone entry; the extension has no such rule.
    QTest::newRow("extension untouched") << "PEO:OfficeExtn"
                                         << "5551234"
                                         << "5551234";
}

void TestUpdatePeople::entryRules()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    People buffer = storedPerson(m_test->db(), 3, QStringLiteral("Ann"), QStringLiteral("Lee"));
    UpdatePeople* form = open(Request::Change, buffer);
    QLineEdit* e = entry(form, name);
    // The parent of an entry is its tab page, so this brings up the right page for whichever entry
    // the row names.
    form->sheet()->setCurrentWidget(e->parentWidget());
    typeAndLeave(e, typed);
    QCOMPARE(e->text(), shown);
    button(form, "OK")->click();
    const People saved = *m_test->db().fetch<People>(buffer.pos.id);
    // mid(4) cuts off "PEO:", so "PEO:OfficePhone" gives the column name OfficePhone. The field is
    // then read through the table description, which lets one line serve all the rows.
    const QVariant value = People::fields()[People::table().fieldIndex(name.mid(4))].get(saved);
    QCOMPARE(value.toString(), shown);

    // A number typed and saved at once, without leaving the entry, is formatted too.
    if (name == QLatin1String("PEO:OfficePhone")) {
        form = open(Request::Change, buffer);
        e = entry(form, name);
        e->setFocus();
        // Selecting first makes the typed digits replace the number saved above instead of being
        // added to it.
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("9375550142"));
        form->accept();
        QCOMPARE(m_test->db().fetch<People>(buffer.pos.id)->OfficePhone.str(),
                 QStringLiteral("(937) 555-0142"));
    }
}

void TestUpdatePeople::phonesList()
{
    People buffer = storedPerson(m_test->db(), 3, QStringLiteral("Ann"), QStringLiteral("Lee"));
    storedPerson(m_test->db(), 4, QStringLiteral("Bo"), QStringLiteral("Ng"));
    // Copied in the loop, because the elements of a braced list are constant while insert() fills
    // in the position of the row it is given.
    for (Phones ph : {phoneOf(3, QStringLiteral("Office"), QStringLiteral("5551234"), 12),
                      phoneOf(3, QStringLiteral("car"), QStringLiteral("15551234")),
                      phoneOf(3, QStringLiteral("Home"), QStringLiteral("555-9999")),
                      phoneOf(4, QStringLiteral("Other person's"), QStringLiteral("1")),
                      phoneOf(0, QStringLiteral("Nobody's"), QStringLiteral("2"))})
        QVERIFY(m_test->db().insert(ph));
    UpdatePeople* form = open(Request::Change, buffer);
    BrowseList* list = form->phonesList();
    // Three of the five: the phones of person 4 and of owner 0 do not belong here.
    QCOMPARE(list->count(), 3);
    const auto text = [list](int row, int column) {
        return list->model()->index(row, column).data().toString().trimmed();
    };
    // By description ignoring case; bare digits shown formatted, eight digits left alone.
    QCOMPARE(text(0, 0), QStringLiteral("car"));
    QCOMPARE(text(0, 1), QStringLiteral("15551234"));
    QCOMPARE(text(0, 2), QString());
    QCOMPARE(text(2, 0), QStringLiteral("Office"));
    QCOMPARE(text(2, 1), QStringLiteral("555-1234"));
    QCOMPARE(text(2, 2), QStringLiteral("12"));
    // Formatting is for display only: the stored number still has its bare digits.
    const QList<Phones> office = m_test->db().select<Phones>(QStringLiteral("Extn = 12"));
    QCOMPARE(office.value(0).PhoneNumber.str(), QStringLiteral("5551234"));

    // Typed keys find the first description at or after the text.
    form->sheet()->setCurrentIndex(UpdatePeople::PhonesTab);
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClicks(list, QStringLiteral("ho"));
    QCOMPARE(list->currentRow(), 1);
    // The search text is now "hox". No description starts with it, and the first one after it is
    // "Office".
    QTest::keyClicks(list, QStringLiteral("x"));
    QCOMPARE(list->currentRow(), 2);
    // Backspace takes the search text back to "ho", and the highlight returns to "Home".
    QTest::keyClick(list, Qt::Key_Backspace);
    QCOMPARE(list->currentRow(), 1);

    // The buttons hand the highlighted row, or a new one of this person, to the phone form.
    QList<std::pair<Request, Phones>> calls;
    // Records each request with a copy of the row, then cancels, so the list and its highlight
    // stay as they are for the next button.
    form->setPhoneForm([&calls](Request r, Phones& ph) {
        calls.append({r, ph});
        return Response::Cancelled;
    });
    button(form, "Insert:2")->click();
    button(form, "Change:2")->click();
    // The key in the list has the same effect as a button: it hands the highlighted row over for
    // deletion.
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls[0].first, Request::Insert);
    QCOMPARE(calls[0].second.CustomerNumber, 3);
    // An id of 0 marks a row that has not been stored yet.
    QCOMPARE(calls[0].second.pos.id, 0);
    QCOMPARE(calls[1].first, Request::Change);
    QCOMPARE(calls[1].second.PhoneDescription.str(), QStringLiteral("Home"));
    QCOMPARE(calls[2].first, Request::Delete);
    form->reject();
}

// Calls run from the latest date to the earliest, and calls of the same day by description. "beta"
// is inserted before "Alpha" but listed after it, so the order does not come from the order of
// insertion.
void TestUpdatePeople::callLogOrder()
{
    People buffer = storedPerson(m_test->db(), 3, QStringLiteral("Ann"), QStringLiteral("Lee"));
    const Date d = Dates::fromMdy(6, 1, 2026);
    for (Log l : {callOf(3, d, QStringLiteral("beta")), callOf(3, d + 9, QStringLiteral("Zeta")),
                  callOf(3, d, QStringLiteral("Alpha")), callOf(3, d + 4, QStringLiteral("Gamma")),
                  callOf(4, d + 20, QStringLiteral("Someone else"))})
        QVERIFY(m_test->db().insert(l));
    UpdatePeople* form = open(Request::Change, buffer);
    BrowseList* list = form->callsList();
    QStringList order;
    for (int row = 0; row < list->count(); ++row)
        order << list->model()->index(row, 1).data().toString().trimmed();
    QCOMPARE(order, (QStringList{"Zeta", "Gamma", "Alpha", "beta"}));
    QCOMPARE(list->model()->index(0, 0).data().toString().trimmed(), dateText(d + 9));
    // The count covers this person's calls only; the fifth call belongs to person 4.
    QCOMPARE(entry(form, "CountCalls")->text(), QStringLiteral("4"));
    QCOMPARE(entry(form, "CountCalls")->toolTip(), QStringLiteral("Total Calls"));

    // A new call is primed with this person's number.
    Log handed;
    form->setCallForm([&handed](Request, Log& l) {
        handed = l;
        return Response::Cancelled;
    });
    button(form, "Insert:3")->click();
    QCOMPARE(handed.CustomerNum, qint64(3));
    form->reject();
}

void TestUpdatePeople::calendars_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("entryName");
    QTest::addColumn<QString>("title");
    QTest::newRow("birthday") << "PopCalendar"
                              << "PEO:Birthday"
                              << "Birthday Calendar";
    QTest::newRow("anniversary") << "PopCalendar:2"
                                 << "PEO:Anniversary"
                                 << "Anniversary Calendar";
    QTest::newRow("next call") << "PopCalendar:3"
                               << "PEO:NextCall"
                               << "Next Call Date";
}

// Takes each calendar button through a cancel, a pick, a start from unsaved text, a save, and
// finally a blank entry.
void TestUpdatePeople::calendars()
{
    QFETCH(QString, buttonName);
    QFETCH(QString, entryName);
    QFETCH(QString, title);
    const Date stored = Dates::fromMdy(5, 20, 1975);
    const Date picked = Dates::fromMdy(7, 4, 1976);
    People person = storedPerson(m_test->db(), 3, QStringLiteral("Ann"), QStringLiteral("Lee"));
    person.Birthday = person.Anniversary = person.NextCall = stored;
    QVERIFY(m_test->db().update(person));
    People buffer = person;
    UpdatePeople* form = open(Request::Change, buffer);
    QList<std::pair<QString, Date>> asked;
    std::optional<Date> answer; // Cancel first
    // Captures by reference, so setting or clearing answer further down changes what the next
    // calendar returns.
    form->setDatePicker([&](const QString& t, Date start) {
        asked.append({t, start});
        return answer;
    });
    QLineEdit* e = entry(form, entryName);
    QCOMPARE(e->text(), dateText(stored));

    // "&Cancel" in the calendar leaves the date as it was.
    button(form, buttonName)->click();
    QCOMPARE(asked, (QList<std::pair<QString, Date>>{{title, stored}}));
    QCOMPARE(e->text(), dateText(stored));

    answer = picked;
    button(form, buttonName)->click();
    QCOMPARE(e->text(), dateText(picked));
    // The next call date is also shown in a label, which has to follow the picked date at once.
    if (entryName == QLatin1String("PEO:NextCall"))
        QCOMPARE(control<QLabel>(form, "PEO:NextCall:2")->text(), dateText(picked));

    // The picker starts at the date typed on the screen; blanking the entry clears the date.
    typeAndLeave(e, dateText(stored + 1));
    // Cancelled again, so the typed date has to survive as well as be offered as the start.
    answer.reset();
    button(form, buttonName)->click();
    QCOMPARE(asked.last().second, stored + 1);
    QCOMPARE(e->text(), dateText(stored + 1));
    button(form, "OK")->click();
    QCOMPARE(form->response(), Response::Completed);
    // Picks the field that belongs to the entry of the current row, so that the stored value can
    // be compared.
    const auto field = [&entryName](const People& p) {
        return entryName == QLatin1String("PEO:Birthday")      ? p.Birthday
               : entryName == QLatin1String("PEO:Anniversary") ? p.Anniversary
                                                               : p.NextCall;
    };
    QCOMPARE(field(*m_test->db().fetch<People>(person.pos.id)), stored + 1);

    form = open(Request::Change, buffer);
    typeAndLeave(entry(form, entryName), QString());
    button(form, "OK")->click();
    // A blank entry is stored as date 0.
    QCOMPARE(field(*m_test->db().fetch<People>(person.pos.id)), 0);
}

// Entering the category entry opens the lookup when its text is empty or matches no stored
// category. The button opens it whatever the text.
void TestUpdatePeople::categoryLookup()
{
    Category clients;
    clients.Category = "Clients";
    QVERIFY(m_test->db().insert(clients));
    People buffer = storedPerson(m_test->db(), 3, QStringLiteral("Ann"), QStringLiteral("Lee"));
    UpdatePeople* form = open(Request::Change, buffer);
    QStringList lookedUp;
    QString pick; // empty: the lookup is cancelled
    form->setCategoryLookup([&](Category& c) {
        lookedUp << c.Category.str();
        if (pick.isEmpty())
            return Response::Cancelled;
        c.Category = pick;
        return Response::Completed;
    });
    QLineEdit* category = entry(form, "PEO:Category");
    // Puts the focus on the title first, so that the category really receives it anew, and with
    // the Tab reason. processEvents() lets work that the form has queued on focus run before the
    // checks.
    const auto enter = [&] {
        entry(form, "PEO:Title")->setFocus(Qt::TabFocusReason);
        category->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    };

    // Empty, the lookup opens; cancelled, the entry keeps its text.
    enter();
    // A list holding one empty text: the lookup ran once, with nothing to start from. This differs
    // from an empty list, which would mean that it did not run.
    QCOMPARE(lookedUp, QStringList{QString()});
    QCOMPARE(category->text(), QString());
    // A category that does not exist: looked up, and kept when the lookup is cancelled.
    category->setText(QStringLiteral("Prospects"));
    enter();
    QCOMPARE(lookedUp.size(), 2);
    QCOMPARE(lookedUp.last(), QStringLiteral("Prospects"));
    QCOMPARE(category->text(), QStringLiteral("Prospects"));
    // An existing one, in any letter case, opens nothing.
    category->setText(QStringLiteral("clients"));
    enter();
    QCOMPARE(lookedUp.size(), 2);
    // Focus coming back to the window does not look up again.
    category->setText(QStringLiteral("Nothing"));
    entry(form, "PEO:Title")->setFocus(Qt::TabFocusReason);
    // "Nothing" is not a stored category, so the same move with the Tab reason would open the
    // lookup; only the focus reason holds it back.
    category->setFocus(Qt::ActiveWindowFocusReason);
    QCoreApplication::processEvents();
    QCOMPARE(lookedUp.size(), 2);
    // The button looks up whatever the entry holds; the pick replaces it.
    category->setText(QStringLiteral("clients"));
    pick = QStringLiteral("Clients");
    button(form, "CallLookup")->click();
    // "clients" matches a stored category and opened nothing on entering, yet the button looks it
    // up.
    QCOMPARE(lookedUp.size(), 3);
    QCOMPARE(category->text(), QStringLiteral("Clients"));

    // A typed category the lookup did not replace is stored as typed.
    pick.clear();
    category->setText(QStringLiteral("Prospects"));
    enter();
    button(form, "OK")->click();
    QCOMPARE(m_test->db().fetch<People>(buffer.pos.id)->Category.str(),
             QStringLiteral("Prospects"));
}

// The hot spots are areas on the first tab that jump to other tabs. Those for notes and memo
// appear only when there is text, while the one for the phone is there from the start.
void TestUpdatePeople::hotSpots()
{
    People buffer = storedPerson(m_test->db(), 3, QStringLiteral("Ann"), QStringLiteral("Lee"));
    UpdatePeople* form = open(Request::Change, buffer);
    // No notes, no memo, no next call: only the phone's hot spot is there.
    for (const char* name : {"NoteIcon1", "NoteIcon2", "PhoneIcon"})
        QVERIFY(!control<QLabel>(form, name)->isVisible());
    QVERIFY(!control<QWidget>(form, "NoteHotSpot1")->isVisible());
    QWidget* phoneSpot = control<QWidget>(form, "PhoneHotSpot");
    QVERIFY(phoneSpot->isVisible());
    QCOMPARE(phoneSpot->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(phoneSpot, Qt::LeftButton);
    QCOMPARE(form->sheet()->currentIndex(), int(UpdatePeople::CallLogTab));
    form->reject();

    // Changed in the buffer only, which is enough because a view shows the record it is handed.
    buffer.Notes = "Comments";
    buffer.Memo = "Memo";
    buffer.NextCall = m_today;
    form = open(Request::View, buffer);
    for (const char* name : {"NoteIcon1", "NoteIcon2", "PhoneIcon"})
        QVERIFY(control<QLabel>(form, name)->isVisible());
    QTest::mouseClick(control<QWidget>(form, "NoteHotSpot1"), Qt::LeftButton);
    QCOMPARE(form->sheet()->currentIndex(), int(UpdatePeople::PersonalTab));
    // Polls instead of checking once, because the focus may arrive only after further events have
    // been handled.
    QTRY_VERIFY(control<QPlainTextEdit>(form, "PEO:Notes")->hasFocus());
    // The second spot is clicked from the general tab again, since the first click moved to
    // another one.
    form->sheet()->setCurrentIndex(UpdatePeople::GeneralTab);
    QTest::mouseClick(control<QWidget>(form, "NoteHotSpot2"), Qt::LeftButton);
    QCOMPARE(form->sheet()->currentIndex(), int(UpdatePeople::NotesTab));
    QCOMPARE(control<QLabel>(form, "PEO:NextCall:2")->text(), dateText(m_today));
    form->accept();
}

// Tries mouse and keyboard ways of changing a person in a view; none may reach a nested form, the
// buffer or the database.
void TestUpdatePeople::view()
{
    People buffer = storedPerson(m_test->db(), 3, QStringLiteral("Ann"), QStringLiteral("Lee"));
    Phones phone = phoneOf(3, QStringLiteral("Car"), QStringLiteral("555-0000"));
    QVERIFY(m_test->db().insert(phone));
    const People before = buffer;
    UpdatePeople* form = open(Request::View, buffer);
    int nested = 0;
    // Counts calls and reports success, so that any call that did get through would be noticed.
    form->setPhoneForm([&nested](Request, Phones&) {
        ++nested;
        return Response::Completed;
    });
    form->setCallForm([&nested](Request, Log&) {
        ++nested;
        return Response::Completed;
    });
    QTest::keyClicks(entry(form, "PEO:LastName"), QStringLiteral("xyz"));
    // click() does nothing on a disabled button.
    for (const char* name : {"Insert:2", "Change:2", "Delete:2", "Insert:3"})
        button(form, name)->click();
    form->phonesList()->setFocus();
    // The list handles these keys itself, so disabling the buttons alone would not be enough.
    QTest::keyClick(form->phonesList(), Qt::Key_Insert);
    QTest::keyClick(form->phonesList(), Qt::Key_Delete);
    QCOMPARE(nested, 0);
    button(form, "OK")->click();
    QVERIFY(!form->isVisible());
    QVERIFY(m_test->prompter().asked().isEmpty());
    QCOMPARE(m_test->db().fetch<People>(before.pos.id)->pos.version, before.pos.version);
    QCOMPARE(buffer.LastName.str(), QStringLiteral("Lee"));
}

// Saves one person, then recalls the values field by field in the form for the next one with Ctrl
// and the apostrophe key.
void TestUpdatePeople::ditto()
{
    People first;
    UpdatePeople* form = open(Request::Insert, first);
    typeAndLeave(entry(form, "PEO:LastName"), QStringLiteral("Lee"));
    typeAndLeave(entry(form, "PEO:CompanyName"), QStringLiteral("Acme"));
    form->sheet()->setCurrentIndex(UpdatePeople::AddressTab);
    typeAndLeave(entry(form, "PEO:CompanyCity"), QStringLiteral("Dayton"));
    control<QCheckBox>(form, "PEO:DefaultAddress")->setChecked(true);
    form->sheet()->setCurrentIndex(UpdatePeople::PersonalTab);
    typeAndLeave(entry(form, "PEO:Birthday"), dateText(Dates::fromMdy(2, 3, 1990)));
    control<QPlainTextEdit>(form, "PEO:Notes")->setPlainText(QStringLiteral("Not recalled"));
    button(form, "OK")->click();
    QCOMPARE(form->response(), Response::Completed);

    People second;
    form = open(Request::Insert, second);
    // Brings up the page that holds the field before giving it the focus, then sends the recall
    // key to it. The parent of each field is its tab page.
    const auto recall = [form](QWidget* w) {
        form->sheet()->setCurrentWidget(w->parentWidget());
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Apostrophe, Qt::ControlModifier);
    };
    recall(entry(form, "PEO:LastName"));
    QCOMPARE(entry(form, "PEO:LastName")->text(), QStringLiteral("Lee"));
    // The company name on the address tab is the same field.
    recall(entry(form, "PEO:CompanyName:2"));
    QCOMPARE(entry(form, "PEO:CompanyName")->text(), QStringLiteral("Acme"));
    recall(entry(form, "PEO:CompanyCity"));
    QCOMPARE(entry(form, "PEO:CompanyCity")->text(), QStringLiteral("Dayton"));
    recall(control<QCheckBox>(form, "PEO:DefaultAddress"));
    QVERIFY(control<QCheckBox>(form, "PEO:DefaultAddress")->isChecked());
    recall(entry(form, "PEO:Birthday"));
    QCOMPARE(entry(form, "PEO:Birthday")->text(), dateText(Dates::fromMdy(2, 3, 1990)));
    recall(control<QPlainTextEdit>(form, "PEO:Notes"));
    // The multi-line notes have no recall, so they stay empty although the first person had some.
    QCOMPARE(control<QPlainTextEdit>(form, "PEO:Notes")->toPlainText(), QString());
    // The recalled values count as edits, so closing brings up the save question; No discards the
    // second person.
    m_test->prompter().answer(ButtonNo);
    form->reject();
}

// The button starts the report for the person shown (the starter records it).
void TestUpdatePeople::print()
{
    People buffer = storedPerson(m_test->db(), 31, QStringLiteral("Ann"), QStringLiteral("Lee"));
    // The report is found by name, so its registration is checked first; otherwise a failure
    // further down could be taken for a fault of the button.
    QVERIFY(ProcedureRegistry::find(QStringLiteral("OneNameRept")));
    UpdatePeople* form = open(Request::Change, buffer);
    QPushButton* print = button(form, "PrintButton");
    QVERIFY(print->isEnabled());
    print->click();
    // The person's number reaches the report through a global variable, not as an argument.
    QCOMPARE(m_test->ctx().globals.VarReptRecord, 31);
    QCOMPARE(m_test->starter().started, QStringList{QStringLiteral("OneNameRept")});
    // Starting the report leaves the form open.
    QVERIFY(form->isVisible());
    form->reject();
}

// Supplies main() with a QApplication, which the widgets need. The class is declared in a source
// file, so the moc output is included after it, below.
QTEST_MAIN(TestUpdatePeople)
#include "tst_updatepeople.moc"
