/*
 * Drives record forms over a database, prompter and settings store that a test context supplies,
 * and checks what the entries show, what is asked and what is stored. One small form binds its
 * widgets by hand and a second builds the same kinds of entries from tables of rows, so both ways
 * of making a form are held to the same rules; some tests open the program's own forms. A typical
 * test inserts a record, opens a form on it, types or clicks, then reads the form's response and
 * the stored record. The form works on the caller's record, so that record must outlive the form.
 * Prompter answers are set before the action that asks, and the ditto histories outlive a form, so
 * they are cleared before every test.
 */
#include "FormTesting.h"
#include "TestSupport.h"

#include "calls/UpdateCallLog.h"
#include "data/Records.h"
#include "names/UpdateCategory.h"
#include "names/UpdatePeople.h"
#include "names/UpdatePhones.h"
#include "platform/Picture.h"
#include "widgets/FormLayout.h"
#include "widgets/FormRecord.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace kenby;

namespace {

// A small form over People with the kinds of entries the real forms use.
class PersonForm final : public FormRecord<People> {
public:
    // Makes the widgets first, then binds them to members of the buffer, then loads. The person
    // passed in is the record the form edits: a test that writes to it while the form is open sees
    // the new value in the entries.
    PersonForm(AppContext& ctx, Request request, People& person)
        : FormRecord(ctx, QStringLiteral("PersonForm"), request, person)
    {
        setCaptions(QStringLiteral("Update the People File"),
                    {{Request::Insert, QStringLiteral("Adding a Name")},
                     {Request::Change, QStringLiteral("Changing a Name")},
                     {Request::View, QStringLiteral("View Record")}});
        auto* layout = new QVBoxLayout(this);
        auto entry = [this, layout](const char* name) {
            auto* e = new QLineEdit(this);
            e->setObjectName(QString::fromLatin1(name));
            layout->addWidget(e);
            return e;
        };
        last = entry("PEO:LastName");
        first = entry("PEO:FirstName");
        company = entry("PEO:CompanyName");
        company2 = entry("PEO:CompanyName:2");
        birthday = entry("PEO:Birthday");
        memo = new QPlainTextEdit(this);
        layout->addWidget(memo);
        home = new QCheckBox(this);
        layout->addWidget(home);
        ok = new QPushButton(QStringLiteral("OK"), this);
        cancel = new QPushButton(QStringLiteral("Cancel"), this);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        setOkCancel(ok, cancel);

        // The last argument marks an entry that ditto can fill from the value last saved. The
        // first name is bound without it, so that a test can show ditto leaving such an entry
        // empty.
        fields().bind(last, buffer().LastName, true);
        fields().bind(first, buffer().FirstName);
        // Two entries share one member here. Typing in either must show in the other, or the one
        // stored last could overwrite the new text with the old.
        fields().bind(company, buffer().CompanyName, true);
        fields().bind(company2, buffer().CompanyName, true);
        fields().bind(birthday, buffer().Birthday, QStringLiteral("@D17B"), true);
        fields().bind(memo, buffer().Memo);
        // The box stands for one of two words in the member. A member that holds neither, such as
        // the empty text of a new record, stays as it is until the box is touched.
        fields().bind(home, buffer().DefaultAddress, QStringLiteral("Home"),
                      QStringLiteral("Office"));
        // Loading comes after the last bind, since it fills the entries that are bound by then.
        fields().load();
    }

    // What the save question asks: the entries stored and compared with the record read.
    bool changed() { return isChanged(); }
    // The form is the Qt parent of these widgets and deletes them, so the pointers hold just as
    // long as the form does.
    QLineEdit *last, *first, *company, *company2, *birthday;
    QPlainTextEdit* memo;
    QCheckBox* home;
    QPushButton *ok, *cancel;
};

// The same kinds of entries, as the forms describe them: two tabs and the window's buttons.
const FormControl<People> kNameTab[] = {
    {.name = "PEO:FirstName",
     .prompt = "&Name:",
     .at = {60, 10, 70, 11},
     .tip = "First Name",
     .field = Field::text(&People::FirstName),
     .flags = Cleared},
    {.name = "PEO:MiddleIntial",
     .at = {133, 10, 14, 11},
     .field = Field::text(&People::MiddleIntial),
     .flags = Cleared | Centered,
     .spoken = "Middle Initial"},
    {.name = "PEO:CompanyName",
     .prompt = "&Company:",
     .at = {60, 24, 120, 11},
     .field = Field::text(&People::CompanyName),
     .flags = Ditto},
    {.name = "Lookup", .at = {184, 24, 13, 11}, .tip = "Look it up", .icon = "categories"},
    {.name = "PEO:DefaultAddress",
     .at = {60, 38, 12, 11},
     .tip = "Default Print Address",
     .field = Field::check(&People::DefaultAddress, "Home", "Office"),
     .flags = Cleared},
    {.name = "Heading", .prompt = "Some words", .at = {8, 52, 80, 10}, .flags = Bold},
};
// Birthday and memo carry Cleared while the update date carries only Hidden, which lets the
// clearing test tell flagged rows from unflagged ones in the same table. The memo row gives a
// prompt rectangle of its own.
const FormControl<People> kMoreTab[] = {
    {.name = "PEO:Birthday",
     .prompt = "&Birthday:",
     .at = {60, 10, 56, 11},
     .field = Field::number(&People::Birthday, "@D17B"),
     .flags = Cleared | Ditto},
    {.name = "PEO:UpdateDate",
     .at = {120, 10, 40, 11},
     .tip = "Date of Last Update",
     .field = Field::number(&People::UpdateDate, "@d17B"),
     .flags = Hidden},
    {.name = "PEO:Memo",
     .prompt = "&Memo:",
     .at = {60, 24, 140, 40},
     .field = Field::memo(&People::Memo),
     .flags = Cleared,
     .promptAt = {8, 24, 40, 10}},
};

// Built wholly from the two tables: the base class makes the widgets, names them after their rows
// and binds those that have a field. Tests therefore look the controls up by object name instead
// of through members.
class DescribedForm final : public FormRecord<People> {
public:
    // Sizes and rectangles are in dialog units, which the form turns into pixels. The rectangles
    // of the rows count from the corner of their own tab page, those of the sheet and the buttons
    // from the corner of the window.
    DescribedForm(AppContext& ctx, Request request, People& person)
        : FormRecord(ctx, QStringLiteral("DescribedForm"), request, person)
    {
        setDialogSize(220, 110);
        sheet = addSheet({4, 4, 212, 84});
        // Gives a prompt its left edge and width, while top and height come from the row: the row
        // at 60, 10, 70, 11 gets its prompt at 8, 10, 50, 11.
        const PromptColumn prompts{.x = 8, .width = 50};
        addControls<People>(addPage(sheet, QStringLiteral("&One"), QStringLiteral("Tip one")),
                            buffer(), kNameTab, prompts);
        addControls<People>(addPage(sheet, QStringLiteral("&Two")), buffer(), kMoreTab, prompts);
        addOkCancel({120, 92, 45, 14}, {170, 92, 45, 14}, QStringLiteral("Save"));
        // Runs after both pages are added, so that the entries of the second tab are filled as
        // well.
        fields().load();
    }
    QTabWidget* sheet;
};

// Formats with the same picture the birthday entries use, so that expected texts follow the
// picture and no test spells out a date layout.
QString dateText(Date d)
{
    return Picture::format(d, QStringLiteral("@D17B"));
}

// Keyboard focus is given only within the active window, so tests that check focus or send keys to
// the focused widget start here. QVERIFY returns from this helper alone: after a failed wait the
// test is marked as failed, but its caller goes on.
void activate(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Presses Ctrl and the apostrophe in the entry, the key that recalls a remembered value. Focus
// moves there first, as it would for a user.
void ditto(QWidget* entry)
{
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_Apostrophe, Qt::ControlModifier);
}

} // namespace

// Qt Test runs init and cleanup around each test function, and around each row of one that has a
// _data partner. Tests therefore share no records, answers or settings and can run in any order.
class TestForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_tc = std::make_unique<test::TestContext>();
        // The histories belong to no form or context, so a new context alone would not empty them.
        // Without this, the ditto test that expects nothing at first could find a value saved by
        // an earlier test.
        FormFields::forgetHistories();
    }
    // The forms are locals of the tests, so they are gone, even after a failed check returned
    // early, before the context they refer to is destroyed.
    void cleanup() { m_tc.reset(); }

    void captions_data();
    void captions();
    void cancelUnchanged();
    void saveQuestion_data();
    void saveQuestion();
    void untouchedEntriesKeepTheirValues();
    void storeFollowsWhatTheEntryShows();
    void badEntryStaysOpen();
    void viewMode();
    void twinEntries();
    void dittoRecallsLastSaved();
    void changedElsewhere();
    void placement();
    void deleteRequest_data();
    void deleteRequest();
    void describedForm();
    void describedFormBinds();
    void clearedFromDescription();
    void invalidEntryShowsItsTab();
    void memoStopsAtItsSize();
    void everyEntryIsNamed_data();
    void everyEntryIsNamed();
    void entryLimitKeepsWholeCharacters();
    void memoPastesNothingFromEmptyClipboard_data();
    void memoPastesNothingFromEmptyClipboard();

private:
    std::unique_ptr<test::TestContext> m_tc;
};

// The last row uses a request for which the form sets no caption of its own; the title then falls
// back to the general one given first to setCaptions.
void TestForm::captions_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("caption");
    QTest::newRow("insert") << int(Request::Insert) << "Adding a Name";
    QTest::newRow("change") << int(Request::Change) << "Changing a Name";
    QTest::newRow("view") << int(Request::View) << "View Record";
    QTest::newRow("other") << int(Request::Select) << "Update the People File";
}

void TestForm::captions()
{
    QFETCH(int, request);
    People p;
    PersonForm form(m_tc->ctx(), Request(request), p);
    QTEST(form.windowTitle(), "caption");
}

// Cancel on a record nobody edited must close at once: no question, and a response of Cancelled.
void TestForm::cancelUnchanged()
{
    People p;
    p.LastName = "Lee";
    QVERIFY(m_tc->db().insert(p));
    PersonForm form(m_tc->ctx(), Request::Change, p);
    form.show();
    QTest::mouseClick(form.cancel, Qt::LeftButton);
    QVERIFY(m_tc->prompter().asked().isEmpty());
    QVERIFY(!form.isVisible());
    QCOMPARE(form.response(), Response::Cancelled);
}

// The three answers to the save question. Only Yes stores a record; Cancel keeps the window open,
// and its response still reads Cancelled because nothing has been completed yet.
void TestForm::saveQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("response");
    QTest::newRow("Yes saves") << int(ButtonYes) << false << 1 << int(Response::Completed);
    QTest::newRow("No closes") << int(ButtonNo) << false << 0 << int(Response::Cancelled);
    QTest::newRow("Cancel stays") << int(ButtonCancel) << true << 0 << int(Response::Cancelled);
}

void TestForm::saveQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, open);
    QFETCH(int, stored);
    QFETCH(int, response);
    People p;
    PersonForm form(m_tc->ctx(), Request::Insert, p);
    form.show();
    QTest::keyClicks(form.last, QStringLiteral("Lee"));
    // The answer has to be waiting before the key is sent, since the question is asked and
    // answered while Escape is being handled.
    m_tc->prompter().answer(answer);
    QTest::keyClick(&form, Qt::Key_Escape);
    QCOMPARE(m_tc->prompter().titles(), QStringList{"Save Record"});
    QCOMPARE(form.isVisible(), open);
    QCOMPARE(m_tc->db().count(People::table()), qint64(stored));
    QCOMPARE(int(form.response()), response);
    // After Yes the caller's record holds the typed name; after No it is back to the empty name it
    // began with, although the entries were stored for the comparison. With Cancel the form is
    // still at work on the record, so it is not checked.
    if (!open)
        QCOMPARE(p.LastName.str(), stored ? QStringLiteral("Lee") : QString());
}

// Saves twice through two forms, touching one entry each time, to show that a save writes only
// what the user changed. An unchecked box must not turn an empty member into the word for
// unchecked.
void TestForm::untouchedEntriesKeepTheirValues()
{
    People p;
    p.LastName = "Lee";
    QVERIFY(m_tc->db().insert(p));
    {
        PersonForm form(m_tc->ctx(), Request::Change, p);
        form.show();
        // The key lands after the loaded text, so Lee becomes Lees and does not get replaced.
        QTest::keyClicks(form.last, QStringLiteral("s"));
        QTest::mouseClick(form.ok, Qt::LeftButton);
        QCOMPARE(form.response(), Response::Completed);
    }
    People stored = *m_tc->db().fetch<People>(p.pos.id);
    QCOMPARE(stored.LastName.str(), QStringLiteral("Lees"));
    QCOMPARE(stored.DefaultAddress.str(), QString()); // the box was not touched
    {
        PersonForm form(m_tc->ctx(), Request::Change, stored);
        form.show();
        // Checking from code counts as touching the box, so this save does write the word for
        // checked.
        form.home->setChecked(true);
        QTest::mouseClick(form.ok, Qt::LeftButton);
    }
    QCOMPARE(m_tc->db().fetch<People>(p.pos.id)->DefaultAddress.str(), QStringLiteral("Home"));
}

// After a refused save the text first shown, typed back, is stored; a member that code changed
// behind an entry left as it was keeps the new value, and the entry shows it.
void TestForm::storeFollowsWhatTheEntryShows()
{
    Category friends;
    friends.Category = "Friends";
    QVERIFY(m_tc->db().insert(friends));
    {
        UpdateCategory form(m_tc->ctx(), Request::Change, friends);
        form.show();
        auto* entry = form.findChild<QLineEdit*>(QStringLiteral("CAT:Category"));
        auto* ok = form.findChild<QPushButton*>(QStringLiteral("OK"));
        // Empties the name so that the first OK is refused. By then the empty text has been tried
        // as the new value, which sets up the case below.
        entry->setText(QString());
        QTest::mouseClick(ok, Qt::LeftButton); // an empty name is refused
        QCOMPARE(m_tc->prompter().titles(), QStringList{"Invalid Entry"});
        QVERIFY(form.isVisible());
        // This equals the text the form first showed. A form that compared only with that first
        // text would take the entry for untouched and keep the empty name of the refused save.
        entry->setText(QStringLiteral("Friends"));
        QTest::mouseClick(ok, Qt::LeftButton);
        // The prompter keeps its titles, so a list that still holds one entry means that the
        // second OK asked nothing.
        QCOMPARE(m_tc->prompter().titles(), QStringList{"Invalid Entry"});
        QCOMPARE(form.response(), Response::Completed);
    }
    QCOMPARE(m_tc->db().select<Category>().value(0).Category.str(), QStringLiteral("Friends"));

    People p;
    p.LastName = "Lee";
    p.FirstName = "Ann";
    QVERIFY(m_tc->db().insert(p));
    PersonForm form(m_tc->ctx(), Request::Change, p);
    form.show();
    QTest::keyClicks(form.last, QStringLiteral("s"));
    p.FirstName = "Anne"; // as a rule of the form would
    p.Birthday = Dates::fromMdy(3, 4, 1990);
    // Storing the entries happens inside this call, so it must come before the checks of the shown
    // text. The two members set from code win because their entries were left alone, while the
    // typed last name is kept beside them.
    QVERIFY(form.changed());
    QCOMPARE(form.first->text(), QStringLiteral("Anne"));
    QCOMPARE(form.birthday->text(), dateText(Dates::fromMdy(3, 4, 1990)));
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QCOMPARE(form.response(), Response::Completed);
    const People stored = *m_tc->db().fetch<People>(p.pos.id);
    QCOMPARE(stored.LastName.str(), QStringLiteral("Lees"));
    QCOMPARE(stored.FirstName.str(), QStringLiteral("Anne"));
    QCOMPARE(stored.Birthday, Dates::fromMdy(3, 4, 1990));
}

// A date that cannot be read stops the save: the form stays open, the focus goes to the entry at
// fault and no record is written. Once the date is put right, the same form saves.
void TestForm::badEntryStaysOpen()
{
    People p;
    PersonForm form(m_tc->ctx(), Request::Insert, p);
    activate(&form);
    QTest::keyClicks(form.last, QStringLiteral("Lee"));
    QTest::keyClicks(form.birthday, QStringLiteral("45/99/x"));
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QCOMPARE(m_tc->prompter().titles(), QStringList{"Invalid Entry"});
    QVERIFY(form.isVisible());
    QCOMPARE(form.focusWidget(), form.birthday);
    // The wrong text stays as typed, so the user can correct it and need not type it again.
    QCOMPARE(form.birthday->text(), QStringLiteral("45/99/x"));
    QCOMPARE(m_tc->db().count(People::table()), qint64(0));

    form.birthday->setText(dateText(Dates::fromMdy(3, 4, 1990)));
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QCOMPARE(form.response(), Response::Completed);
    QCOMPARE(m_tc->db().select<People>().value(0).Birthday, Dates::fromMdy(3, 4, 1990));
}

void TestForm::viewMode()
{
    People p;
    p.LastName = "Lee";
    QVERIFY(m_tc->db().insert(p));
    PersonForm form(m_tc->ctx(), Request::View, p);
    form.show();
    QVERIFY(form.last->isReadOnly() && form.birthday->isReadOnly() && form.memo->isReadOnly());
    // A check box has no read-only state in Qt, so it is disabled where the text entries are made
    // read-only.
    QVERIFY(!form.home->isEnabled());
    // Read-only stops the user but not setText, so the entry now really differs from the record.
    // OK must still close without a question, report Cancelled and leave the stored Lee alone.
    form.last->setText(QStringLiteral("Changed"));
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.response(), Response::Cancelled);
    QVERIFY(m_tc->prompter().asked().isEmpty());
    QCOMPARE(m_tc->db().fetch<People>(p.pos.id)->LastName.str(), QStringLiteral("Lee"));
}

void TestForm::twinEntries()
{
    People p;
    PersonForm form(m_tc->ctx(), Request::Insert, p);
    form.show();
    QTest::keyClicks(form.company2, QStringLiteral("Acme"));
    // The twin follows while typing goes on, before any save.
    QCOMPARE(form.company->text(), QStringLiteral("Acme"));
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QCOMPARE(p.CompanyName.str(), QStringLiteral("Acme"));
    // The form sets no limit itself; 35 comes from the width of the bound member.
    QCOMPARE(form.last->maxLength(), 35);
}

// The first form saves and is destroyed, then a second one on a new record recalls its values.
// This shows that the history is kept per entry across forms and filled by saving.
void TestForm::dittoRecallsLastSaved()
{
    {
        People p;
        PersonForm form(m_tc->ctx(), Request::Insert, p);
        activate(&form);
        ditto(form.last); // nothing saved yet this run
        QCOMPARE(form.last->text(), QString());
        form.last->setText(QStringLiteral("Lee"));
        form.first->setText(QStringLiteral("Ann"));
        form.company->setText(QStringLiteral("Acme"));
        form.birthday->setText(dateText(Dates::fromMdy(3, 4, 1990)));
        QTest::mouseClick(form.ok, Qt::LeftButton);
        QCOMPARE(form.response(), Response::Completed);
    }
    People p;
    PersonForm form(m_tc->ctx(), Request::Insert, p);
    activate(&form);
    ditto(form.last);
    QCOMPARE(form.last->text(), QStringLiteral("Lee"));
    // The value was entered in the first company entry and is recalled in the second: the twins
    // have one history, and the recalled text reaches both.
    ditto(form.company2);
    QCOMPARE(form.company->text(), QStringLiteral("Acme"));
    QCOMPARE(form.company2->text(), QStringLiteral("Acme"));
    ditto(form.birthday);
    QCOMPARE(form.birthday->text(), dateText(Dates::fromMdy(3, 4, 1990)));
    ditto(form.first); // not a ditto entry
    QCOMPARE(form.first->text(), QString());
}

// A record changed by someone else between reading and saving is not overwritten. The save is
// refused and the form shows the stored record, and the user's own text can be brought back by
// ditto and saved again.
void TestForm::changedElsewhere()
{
    People p;
    p.LastName = "Lee";
    QVERIFY(m_tc->db().insert(p));
    PersonForm form(m_tc->ctx(), Request::Change, p);
    activate(&form);
    // A second copy is read and written while the form is open, so the form's copy is now out of
    // date.
    People other = *m_tc->db().fetch<People>(p.pos.id);
    other.LastName = "Lea";
    QVERIFY(m_tc->db().update(other));

    form.last->setText(QStringLiteral("Leigh"));
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QCOMPARE(m_tc->prompter().titles(), QStringList{"Record Was Not Updated"});
    QVERIFY(form.isVisible());
    QCOMPARE(form.last->text(), QStringLiteral("Lea"));
    // The refused text is remembered too: the entry went from Leigh to the stored Lea, and ditto
    // returns it to Leigh.
    ditto(form.last);
    QCOMPARE(form.last->text(), QStringLiteral("Leigh"));
    // This time the save passes, because the form now starts from the record as it stands in the
    // database.
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QCOMPARE(form.response(), Response::Completed);
    QCOMPARE(m_tc->db().fetch<People>(p.pos.id)->LastName.str(), QStringLiteral("Leigh"));
}

void TestForm::placement()
{
    People p;
    {
        PersonForm form(m_tc->ctx(), Request::Insert, p);
        form.show();
        form.move(40, 50);
        QTest::mouseClick(form.cancel, Qt::LeftButton);
    }
    // The window's place is kept under the name given to the form's constructor, as plain numbers
    // in text. It is read once the form is gone, and the next form of that name opens there.
    QCOMPARE(m_tc->ini().read(QStringLiteral("PersonForm"), QStringLiteral("XPos")),
             QStringLiteral("40"));
    QCOMPARE(m_tc->ini().read(QStringLiteral("PersonForm"), QStringLiteral("YPos")),
             QStringLiteral("50"));
    PersonForm again(m_tc->ctx(), Request::Insert, p);
    again.show();
    QCOMPARE(again.pos(), QPoint(40, 50));
}

void TestForm::deleteRequest_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("response");
    QTest::addColumn<int>("left");
    QTest::newRow("yes") << int(ButtonYes) << int(Response::Completed) << 0;
    QTest::newRow("no") << int(ButtonNo) << int(Response::Cancelled) << 1;
}

// Deleting needs no form: the static call asks for confirmation and reports through the same
// response values. After No the record must still be counted.
void TestForm::deleteRequest()
{
    QFETCH(int, answer);
    People p;
    p.LastName = "Lee";
    QVERIFY(m_tc->db().insert(p));
    m_tc->prompter().answer(answer);
    QTEST(int(FormRecord<People>::deleteRecord(m_tc->ctx(), p)), "response");
    QCOMPARE(m_tc->prompter().titles(), QStringList{"Confirm Delete"});
    QTEST(int(m_tc->db().count(People::table())), "left");
}

void TestForm::describedForm()
{
    People p;
    DescribedForm form(m_tc->ctx(), Request::Insert, p);
    QCOMPARE(form.objectName(), QStringLiteral("DescribedForm"));
    // Expected places are computed with the form's own units, so the checks hold whatever font or
    // screen the test runs with.
    const DialogUnits& du = form.units();
    QCOMPARE(form.size(), du.size(220, 110));
    auto* first = test::control(&form, QStringLiteral("PEO:FirstName"));
    auto* memo = test::control<QPlainTextEdit>(&form, QStringLiteral("PEO:Memo"));
    QVERIFY(first && memo);

    // Every control stands at its rectangle, before and after the window is shown.
    const auto placed = [&] {
        QCOMPARE(form.sheet->geometry(), du.rect(4, 4, 212, 84));
        QCOMPARE(first->geometry(), du.rect(60, 10, 70, 11));
        QCOMPARE(memo->geometry(), du.rect(60, 24, 140, 40));
        QCOMPARE(test::control<QPushButton>(&form, QStringLiteral("OK"))->geometry(),
                 du.rect(120, 92, 45, 14));
        QCOMPARE(test::control<QPushButton>(&form, QStringLiteral("Lookup"))->geometry(),
                 du.rect(184, 24, 13, 11));
    };
    // Checked twice because showing a window runs its layouts, which could move or stretch
    // controls that were right before.
    placed();
    activate(&form);
    placed();
    // The layout also has to give back the units it was built from, not a rectangle rounded on the
    // way through pixels.
    QCOMPARE(FormLayout::of(first->parentWidget())->unitsOf(first), QRect(60, 10, 70, 11));

    // Prompts are buddies (their access keys reach the entry) and every entry has a name a
    // screen reader says; an entry without a prompt is named by its row or its tip.
    auto* prompt = qobject_cast<QLabel*>(QAccessible::queryAccessibleInterface(first)
                                             ->relations(QAccessible::Label)
                                             .value(0)
                                             .first->object());
    QVERIFY(prompt);
    QCOMPARE(prompt->text(), QStringLiteral("&Name:"));
    QCOMPARE(prompt->geometry(), du.rect(8, 10, 50, 11));
    // Shows the order in which a name is chosen. The first name has both a prompt and a tip and is
    // read by the prompt, without its ampersand; the middle initial has only a spoken name, and
    // the address box only its tip.
    const QList<QPair<QString, QString>> spoken = {
        {"PEO:FirstName", "Name"},      {"PEO:MiddleIntial", "Middle Initial"},
        {"PEO:CompanyName", "Company"}, {"PEO:DefaultAddress", "Default Print Address"},
        {"PEO:Birthday", "Birthday"},   {"PEO:Memo", "Memo"},
    };
    for (const auto& [name, said] : spoken)
        QCOMPARE(QAccessible::queryAccessibleInterface(form.findChild<QWidget*>(name))
                     ->text(QAccessible::Name),
                 said);
    QCOMPARE(test::control(&form, QStringLiteral("PEO:MiddleIntial"))->alignment(),
             Qt::AlignCenter);
    // Tab has to leave the memo as it leaves a line entry, instead of typing a tab into the text.
    QVERIFY(memo->tabChangesFocus());
    QVERIFY(!test::control(&form, QStringLiteral("PEO:UpdateDate"))->isVisibleTo(&form));
    QVERIFY(test::control(&form, QStringLiteral("PEO:UpdateDate"))->isReadOnly());
    QCOMPARE(form.sheet->tabToolTip(0), QStringLiteral("Tip one"));
    // Page names count from one while the index counts from zero, so index 1 is Tab:2.
    QCOMPARE(form.sheet->widget(1)->objectName(), QStringLiteral("Tab:2"));
    QVERIFY(form.findChild<QLabel*>(QStringLiteral("Heading"))->font().bold());
    QVERIFY(!test::control<QPushButton>(&form, QStringLiteral("Lookup"))->icon().isNull());

    // The table's order is the tab order.
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("PEO:MiddleIntial"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("PEO:CompanyName"));
}

void TestForm::describedFormBinds()
{
    People p{.FirstName = "Ann",
             .CompanyName = "Acme",
             .Birthday = Dates::fromMdy(3, 4, 1990),
             .DefaultAddress = "Home",
             .Memo = QStringLiteral("note")};
    QVERIFY(m_tc->db().insert(p));
    DescribedForm form(m_tc->ctx(), Request::Change, p);
    activate(&form);
    QCOMPARE(test::control(&form, QStringLiteral("PEO:FirstName"))->text(), QStringLiteral("Ann"));
    QVERIFY(test::control<QCheckBox>(&form, QStringLiteral("PEO:DefaultAddress"))->isChecked());
    // The entry shows the date without the blanks the picture may put around it, so the expected
    // text is trimmed.
    QCOMPARE(test::control(&form, QStringLiteral("PEO:Birthday"))->text(),
             dateText(p.Birthday).trimmed());
    test::control(&form, QStringLiteral("PEO:CompanyName"))->setText(QStringLiteral("Beta"));
    QTest::mouseClick(test::control<QPushButton>(&form, QStringLiteral("OK")), Qt::LeftButton);
    QCOMPARE(form.response(), Response::Completed);
    QCOMPARE(m_tc->db().fetch<People>(p.pos.id)->CompanyName.str(), QStringLiteral("Beta"));

    // Ditto follows the rows' flags: the company is remembered, the first name is not.
    People next;
    DescribedForm again(m_tc->ctx(), Request::Insert, next);
    activate(&again);
    auto* company = test::control(&again, QStringLiteral("PEO:CompanyName"));
    ditto(company);
    QCOMPARE(company->text(), QStringLiteral("Beta"));
    auto* first = test::control(&again, QStringLiteral("PEO:FirstName"));
    ditto(first);
    QCOMPARE(first->text(), QString());
}

// Clearing works from the tables alone, with no form open. Each field starts with a value that is
// not empty, so a kept field and a cleared one cannot be confused.
void TestForm::clearedFromDescription()
{
    People p{.LastName = "Lee",
             .FirstName = "Ann",
             .MiddleIntial = "B",
             .CompanyName = "Acme",
             .Birthday = 12,
             .DefaultAddress = "Home",
             .UpdateDate = 40,
             .Memo = QStringLiteral("note")};
    // A call clears only fields named in the table it is given, so a form with two tabs needs both
    // calls.
    FormBuilder::clear<People>(p, kNameTab);
    FormBuilder::clear<People>(p, kMoreTab);
    QCOMPARE(p.FirstName.str(), QString());
    QCOMPARE(p.MiddleIntial.str(), QString());
    QCOMPARE(p.DefaultAddress.str(), QString());
    QCOMPARE(p.Birthday, Date(0));
    QVERIFY(p.Memo.isEmpty());
    // Rows without the flag, and fields no row names, are kept.
    QCOMPARE(p.CompanyName.str(), QStringLiteral("Acme"));
    QCOMPARE(p.UpdateDate, Date(40));
    QCOMPARE(p.LastName.str(), QStringLiteral("Lee"));
}

// The entry at fault may lie on a tab that is not in front. The form must bring that tab forward
// before it sets the focus, since a hidden widget cannot take it.
void TestForm::invalidEntryShowsItsTab()
{
    People p;
    DescribedForm form(m_tc->ctx(), Request::Insert, p);
    activate(&form);
    auto* birthday = test::control(&form, QStringLiteral("PEO:Birthday"));
    birthday->setText(QStringLiteral("45/99/x"));
    // Puts the first tab in front explicitly, so that index 1 after the refused save can only come
    // from the form.
    form.sheet->setCurrentIndex(0);
    QTest::mouseClick(test::control<QPushButton>(&form, QStringLiteral("OK")), Qt::LeftButton);
    QCOMPARE(m_tc->prompter().titles(), QStringList{"Invalid Entry"});
    QCOMPARE(form.sheet->currentIndex(), 1);
    QCOMPARE(form.focusWidget(), birthday);
    QVERIFY(birthday->hasFocus());
}

void TestForm::memoStopsAtItsSize()
{
    People p;
    PersonForm form(m_tc->ctx(), Request::Insert, p);
    activate(&form);
    const int size = MemoText<5000>::width;
    form.memo->setFocus();

    // A paste that would run past the size brings what fits; typing at the size adds nothing.
    QApplication::clipboard()->setText(QString(size - 3, u'a') + QStringLiteral("bcdef"));
    form.memo->paste();
    QCOMPARE(form.memo->toPlainText().size(), size);
    QVERIFY(form.memo->toPlainText().endsWith(QStringLiteral("abcd")));
    QTest::keyClicks(form.memo, QStringLiteral("xyz"));
    QCOMPARE(form.memo->toPlainText().size(), size);
    QVERIFY(!form.memo->toPlainText().contains(u'x'));

    // Typed in the middle, the text after the cursor stays and the new letter does not come.
    QTextCursor c = form.memo->textCursor();
    // Cutting the end off would also keep the length right, but it would let Q in and lose the
    // final d. That is why the ending is checked as well as the size.
    c.setPosition(10);
    form.memo->setTextCursor(c);
    QTest::keyClicks(form.memo, QStringLiteral("Q"));
    QCOMPARE(form.memo->toPlainText().size(), size);
    QVERIFY(form.memo->toPlainText().endsWith(QStringLiteral("abcd")));
    QVERIFY(!form.memo->toPlainText().contains(u'Q'));

    // A character that would not fit whole is not split.
    form.memo->clear();
    // The last character takes two UTF-16 units and only one place is left. Cutting by units would
    // leave half a surrogate pair, so the whole character is dropped and the text stays one short
    // of the size.
    QApplication::clipboard()->setText(QString(size - 1, u'a') +
                                       QString::fromUtf8("\xF0\x9F\x98\x80"));
    form.memo->paste();
    QCOMPARE(form.memo->toPlainText(), QString(size - 1, u'a'));

    QTest::mouseClick(form.ok, Qt::LeftButton);
    QCOMPARE(form.response(), Response::Completed);
    // Saving the new record filled in the id on the caller's copy, which is how it can be fetched
    // here.
    QCOMPARE(m_tc->db().fetch<People>(p.pos.id)->Memo.str(), QString(size - 1, u'a'));
}

void TestForm::entryLimitKeepsWholeCharacters()
{
    People p;
    PersonForm form(m_tc->ctx(), Request::Insert, p);
    activate(&form);
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    form.last->setFocus();
    // The entry takes 35 units, so 34 letters leave one place, and each pasted character needs
    // two. Nothing of the paste may come in.
    QTest::keyClicks(form.last, QString(34, u'L'));
    QApplication::clipboard()->setText(smile + smile);
    form.last->paste();
    QCOMPARE(form.last->text(), QString(34, u'L'));
    form.last->clear();
    // With the entry empty, the same clipboard needs four units and fits whole, so the refusal
    // above was a matter of room and not of the characters.
    form.last->paste();
    QCOMPARE(form.last->text(), smile + smile);
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QCOMPARE(m_tc->db().fetch<People>(p.pos.id)->LastName.str(), smile + smile);
}

void TestForm::everyEntryIsNamed_data()
{
    QTest::addColumn<QString>("form");
    for (const char* form : {"UpdatePeople", "UpdatePhones", "UpdateCategory", "UpdateCallLog"})
        QTest::newRow(form) << QString::fromLatin1(form);
}

// A screen reader reaches every entry by its label: by its prompt when it has one (the prompt
// is its buddy), by a name of its own otherwise.
void TestForm::everyEntryIsNamed()
{
    QFETCH(QString, form);
    People person{.LastName = "Lee"};
    QVERIFY(m_tc->db().insert(person));
    // The records are declared before the window pointer. Locals are destroyed in reverse order,
    // so the form goes first and never outlasts the record it refers to.
    Phones phone;
    Category category;
    Log call;
    std::unique_ptr<QWidget> w;
    if (form == QLatin1String("UpdatePeople"))
        w = std::make_unique<UpdatePeople>(m_tc->ctx(), Request::Change, person);
    else if (form == QLatin1String("UpdatePhones"))
        w = std::make_unique<UpdatePhones>(m_tc->ctx(), Request::Insert, phone);
    else if (form == QLatin1String("UpdateCategory"))
        w = std::make_unique<UpdateCategory>(m_tc->ctx(), Request::Insert, category);
    else
        w = std::make_unique<UpdateCallLog>(m_tc->ctx(), Request::Insert, call);
    w->show();
    int entries = 0;
    for (QWidget* entry : w->findChildren<QWidget*>()) {
        if (!qobject_cast<QLineEdit*>(entry) && !qobject_cast<QPlainTextEdit*>(entry) &&
            !qobject_cast<QCheckBox*>(entry))
            continue;
        // isHidden is true only for a widget hidden in its own right, so entries on a tab that is
        // not in front are still checked. The line edit inside a spin box is part of that control
        // and is passed over.
        if (entry->isHidden() || entry->focusPolicy() == Qt::NoFocus ||
            entry->parentWidget()->inherits("QAbstractSpinBox"))
            continue;
        ++entries;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(entry);
        QVERIFY(a);
        QVERIFY2(!a->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(entry->objectName()));
    }
    // Guards against a pass without a check, should the search find no entries at all.
    QVERIFY(entries > 0);
}

void TestForm::memoPastesNothingFromEmptyClipboard_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("memo");
    QTest::newRow("notes") << "UpdatePeople"
                           << "PEO:Memo";
    QTest::newRow("comments") << "UpdatePeople"
                              << "PEO:Notes";
    QTest::newRow("call") << "UpdateCallLog"
                          << "LOG:Notes";
}

// The clipboard of a program that has since ended offers no format at all: the paste brings
// nothing and keeps what was typed (the toolkit's own paste read past the empty list).
void TestForm::memoPastesNothingFromEmptyClipboard()
{
    QFETCH(QString, form);
    QFETCH(QString, memo);
    People person{.LastName = "Lee"};
    QVERIFY(m_tc->db().insert(person));
    Log call;
    std::unique_ptr<QWidget> w;
    if (form == QLatin1String("UpdatePeople"))
        w = std::make_unique<UpdatePeople>(m_tc->ctx(), Request::Change, person);
    else
        w = std::make_unique<UpdateCallLog>(m_tc->ctx(), Request::Insert, call);
    activate(w.get());
    auto* box = test::control<QPlainTextEdit>(w.get(), memo);
    box->setPlainText(QStringLiteral("kept"));
    // setPlainText leaves the cursor at the start; without this move the later paste would come
    // before the kept text.
    box->moveCursor(QTextCursor::End);
    // A new QMimeData lists no formats, and the clipboard takes ownership of it, so it is not
    // deleted here.
    QApplication::clipboard()->setMimeData(new QMimeData);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), QStringLiteral("kept"));
    QApplication::clipboard()->setText(QStringLiteral(" and more"));
    // The empty paste came by key and this one comes by a direct call. It shows that the memo
    // still takes text afterwards, at the cursor the empty paste left in place.
    box->paste();
    QCOMPARE(box->toPlainText(), QStringLiteral("kept and more"));
}

// Supplies the main function with the QApplication that widgets, focus and clipboard need. The moc
// output is included after it because the class with Q_OBJECT is defined in a source file and not
// in a header.
QTEST_MAIN(TestForm)
#include "tst_form.moc"
