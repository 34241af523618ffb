/*
 * Checks the names browse window end to end: what it lists on its four tabs, how typed text
 * narrows or moves through the list, and which requests its keys, menu and toolbar hand on. A test
 * usually fills a fresh test database, builds the window through Harness, sends it events and
 * compares cells, labels and counts. Harness puts scripted functions in place of the name form,
 * the category pick list and the mail program, and records what they were asked. The window reads
 * its rows while it is built, so people added later show only after something makes it read again.
 */
#include "TestSupport.h"

#include "context/ProcedureRegistry.h"
#include "names/BrowsePeople2.h"
#include "widgets/DialogUnits.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace kenby;
using Tab = BrowsePeople2::Tab;

namespace {

// Only the fields most searches and sort orders need are parameters. Category, initial, customer
// number and the like are set by the caller on the returned record, before it is added.
People person(const QString& last, const QString& company = {}, const QString& title = {},
              const QString& first = {})
{
    People p;
    p.LastName = last;
    p.CompanyName = company;
    p.Title = title;
    p.FirstName = first;
    return p;
}

// The list is taken by value because insert() wants a record it can change. What it writes back,
// such as the new position, therefore never reaches the caller; a test that needs the position
// calls insert() itself. A failed insert is reported as a test failure but leaves only this
// helper, so the calling test runs on.
void add(Database& db, QList<People> people)
{
    for (People& p : people)
        QVERIFY(db.insert(p));
}

// Sends typed text as key events carrying that text (letters outside ASCII and quotes included).
void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        // The key code is 0, so the receiver can go only by the text of the event. sendEvent()
        // delivers at once: each character has been handled before the next is sent, and no event
        // loop has to run in between.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// The record fields the list shows in the given column, row by row.
QStringList column(BrowseList* list, int col)
{
    QStringList out;
    // The column is the one now on view, so the same number means different things per tab: 1 is
    // the name on the Name tab and the company on the Company tab.
    for (int r = 0; r < list->count(); ++r)
        out << list->model()->index(r, col).data().toString().trimmed();
    return out;
}

// Last names, in list order (the row's field 12).
QStringList lastNames(BrowseList* list)
{
    QStringList out;
    // Taken from the fields of the row and not from a cell, so the result does not depend on which
    // columns the current tab shows. The index counts from zero.
    for (int r = 0; r < list->count(); ++r)
        out << list->browseModel()->fieldsAt(r).value(11).toString();
    return out;
}

// Looks for a label first and then for an entry of that object name. A name that matches neither
// gives a marker text and not an empty string, since several tests expect an empty control and
// would otherwise pass on a misspelt name.
QString shownText(BrowsePeople2& w, const char* name)
{
    if (auto* label = w.findChild<QLabel*>(QString::fromLatin1(name)))
        return label->text();
    if (auto* edit = w.findChild<QLineEdit*>(QString::fromLatin1(name)))
        return edit->text();
    return QStringLiteral("<no such control>");
}

// What the scripted name form was asked.
struct FormCallSeen {
    Request request;
    // A copy made when the form is called, so it shows what the window handed over even if the
    // scripted form changes the buffer afterwards.
    People buffer;
    // True when the form is to start from the values already in the buffer, as for a duplicate;
    // false for a plain insert, change or delete.
    bool keepBuffer;
};

// A names browse over the test data file whose form, category pick list and mail program are
// scripted: each form call is recorded and answered by `form` (Cancelled unless set).
struct Harness {
    // The scripted functions capture this, so a Harness has to stay where it was built and must
    // not be moved. They are installed after the window exists, which means its constructor runs
    // without them; people meant to be in the first reading are added before this.
    explicit Harness(test::TestContext& context)
        : tc(context)
    {
        window = std::make_unique<BrowsePeople2>(tc.ctx());
        // Watches the model for as long as the harness lives. With QtTest reporting, a wrong row
        // count, index or change signal fails whatever test is running, even if that test checks
        // something else.
        tester = std::make_unique<QAbstractItemModelTester>(
            window->list()->browseModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        window->formCall = [this](AppContext&, Request r, People& buffer, QWidget*, bool keep) {
            // Recorded before the form answers, because form gets the same buffer by reference and
            // may fill or change it.
            calls.append({r, buffer, keep});
            return form ? form(r, buffer) : Response::Cancelled;
        };
        window->selectCall = [this](AppContext&, Category& buffer, const QString& start, QWidget*) {
            // The starting text is noted even when the pick is cancelled, so a test can tell that
            // the pick list was opened and where. An empty pick means Cancelled and leaves the
            // buffer as it was.
            selectStarts << start;
            if (pick.isEmpty())
                return Response::Cancelled;
            buffer.Category = pick;
            return Response::Completed;
        };
        window->openMail = [this](const QUrl& url) {
            mails << url;
            return true;
        };
    }
    BrowseList* list() const { return window->list(); }
    // The entries as texts, in menu order: a separator becomes "-", and a disabled entry gets "
    // (off)" after its name, as in "&Change (off)".
    QStringList menuEntries() const
    {
        // The menu is built anew for each call and thrown away after it, so the entries show which
        // actions are enabled at this moment. It has no parent, hence the owning pointer.
        std::unique_ptr<QMenu> menu(window->buttons()->createMenu(nullptr));
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-")
                                     : a->text() + (a->isEnabled() ? "" : " (off)"));
        return out;
    }
    // The text has to match the entry exactly, with its ampersand: "D&uplicate", not "Duplicate".
    // QAction::trigger() does nothing on a disabled entry, which the test of the empty table
    // relies on; a text that matches nothing does nothing either.
    void triggerMenu(const QString& text) const
    {
        std::unique_ptr<QMenu> menu(window->buttons()->createMenu(nullptr));
        for (QAction* a : menu->actions())
            if (a->text() == text)
                a->trigger();
    }

    test::TestContext& tc;
    std::unique_ptr<BrowsePeople2> window;
    // Declared after the window and so destroyed before it: the tester goes while the model it
    // watches still exists.
    std::unique_ptr<QAbstractItemModelTester> tester;
    QList<FormCallSeen> calls;
    // May be set or replaced at any time in a test, since it is looked up at each call. It stands
    // for the whole form, so a test that wants a record written has to write it here.
    std::function<Response(Request, People&)> form;
    QString pick;
    QStringList selectStarts;
    QList<QUrl> mails;
};

} // namespace

// QtTest runs the private slots in the order they are declared; a slot ending in _data is no test
// of its own but supplies the rows for the test of the same name.
class TestBrowsePeople : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and before each data row of it, so no row sees the people another one
    // added. cleanup() comes after the test function has returned, when its windows on the stack
    // are already gone and nothing uses the context any more.
    void init() { m_tc = std::make_unique<test::TestContext>(); }
    void cleanup() { m_tc.reset(); }

    void window();
    void lastFirst_data();
    void lastFirst();
    void nameOrderForEqualLastNames();
    void columnFormatFollowsTab();
    void searchLocator_data();
    void searchLocator();
    void backspaceWidensSearch();
    void totalShowsOnceCounted();
    void searchKeepsToItsField();
    void categoryTabWithoutCategory();
    void categoryFilterAndLocator();
    void selectCategory();
    void emptyTable();
    void keysReachTheForm_data();
    void keysReachTheForm();
    void goneElsewhere_data();
    void goneElsewhere();
    void insertShowsNewPerson();
    void deleteConfirmed_data();
    void deleteConfirmed();
    void duplicate();
    void phoneIcon();
    void mailButton_data();
    void mailButton();
    void callList();
    void readAgainWhenActivated();
    void firstActivationReadsAgain_data();
    void firstActivationReadsAgain();

private:
    std::unique_ptr<test::TestContext> m_tc;
};

void TestBrowsePeople::window()
{
    Harness h(*m_tc);
    BrowsePeople2& w = *h.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Browse Names"));
    QCOMPARE(w.procedure(), QStringLiteral("BrowsePeople2"));
    QCOMPARE(w.property("helpTopic").toString(), QStringLiteral("BrowsePeople"));
    QVERIFY(!w.windowIcon().isNull());
    // Sizes are given in dialog units and turned into pixels with the window's own font, so the
    // comparison holds whatever font the test machine uses.
    const DialogUnits du(w.font());
    QCOMPARE(w.size(), du.size(471, 187));
    QCOMPARE(w.minimumSize(), du.size(400, 180));

    auto* sheet = w.findChild<QTabWidget*>(QStringLiteral("CurrentTab"));
    QVERIFY(sheet);
    QStringList tabs, tips;
    for (int i = 0; i < sheet->count(); ++i) {
        tabs << sheet->tabText(i);
        tips << sheet->tabToolTip(i);
    }
    QCOMPARE(tabs, (QStringList{"&Name", "&Company Name", "&Title", "Cate&gory"}));
    QCOMPARE(tips, (QStringList{"Name Sort", "Company Sort", "Title Sort", "Category Filter"}));
    // Every entry of every tab shows its prompt, which names it (also to a screen reader).
    QStringList prompts;
    // Goes page by page in tab order, so the Category page adds the last two entries. Its locator
    // has the same prompt text as the one on the Name page; only the buddy, Locator4 and not
    // Locator1, tells them apart.
    for (int i = 0; i < sheet->count(); ++i)
        for (QLabel* l : sheet->widget(i)->findChildren<QLabel*>())
            prompts << l->text() + QStringLiteral(" -> ") +
                           (l->buddy() ? l->buddy()->objectName() : QStringLiteral("nothing"));
    QCOMPARE(prompts,
             (QStringList{"Locator - Last Name: -> Locator1", "Locator - Company: -> Locator2",
                          "Locator - Title: -> Locator3", "Selected Category: -> MemCategory",
                          "Locator - Last Name: -> Locator4"}));

    // The buttons behind keys and menu are there but never shown; close and mail are.
    for (const char* name : {"Insert", "Change", "Delete", "Duplicate", "CallList"}) {
        auto* b = w.findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY2(b, name);
        // isHidden() is true for a child only if it was hidden on purpose. isVisible() would prove
        // nothing here, as it is false for every child until the window is shown.
        QVERIFY2(b->isHidden(), name);
    }
    QCOMPARE(w.findChild<QPushButton*>("Duplicate")->text(), QStringLiteral("D&uplicate"));
    auto* close = w.findChild<QPushButton*>("Close");
    QCOMPARE(close->toolTip(), QStringLiteral("Close this Window"));
    QVERIFY(!close->icon().isNull());
    QCOMPARE(w.findChild<QLabel*>("CountRecords")->toolTip(), QStringLiteral("Total"));

    // Registered, so that the frame opens it; the position is kept under its own section.
    const ProcedureInfo* info = ProcedureRegistry::find(QStringLiteral("BrowsePeople2"));
    QVERIFY(info && info->mdiChild);
    // The factory hands over a widget without an owner, so it is held here and destroyed at the
    // end of the test.
    std::unique_ptr<QWidget> made(info->create(m_tc->ctx()));
    QVERIFY(qobject_cast<BrowsePeople2*>(made.get()));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A width other than the 471 units the window opens with, so the value read back can only come
    // from this resize. It is written on closing, in pixels and not in dialog units.
    w.resize(du.size(430, 200));
    w.closeWindow();
    QCOMPARE(m_tc->ini().read(QStringLiteral("BrowsePeople2"), QStringLiteral("Width")),
             QString::number(du.x(430)));
}

void TestBrowsePeople::lastFirst_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("expected");
    QTest::newRow("with initial") << "Lee"
                                  << "Ann"
                                  << "B"
                                  << "Lee, Ann B.";
    QTest::newRow("no initial") << "Lee"
                                << "Ann"
                                << ""
                                << "Lee, Ann";
    // Without a first name the comma stays but no space follows it.
    QTest::newRow("no first name") << "Lee"
                                   << ""
                                   << ""
                                   << "Lee,";
    // The separator is kept even when nothing stands before it, so the name starts with a comma.
    QTest::newRow("no last name") << ""
                                  << "Ann"
                                  << ""
                                  << ", Ann";
    // 35 + 2 + 20 + 3 characters would pass the 55 the name holds.
    QTest::newRow("cut to 55") << QString(35, u'L') << QString(20, u'F') << "X"
                               << QString(35, u'L') + ", " + QString(18, u'F');
}

// The same text is expected in three places: from lastFirst() itself, in the row's third field,
// and in the label for the highlighted person. In the longest case the last name keeps its 35
// characters, comma and space take 2, and 18 of the 20 letters of the first name fill up the 55;
// the initial is lost.
void TestBrowsePeople::lastFirst()
{
    QFETCH(QString, last);
    QFETCH(QString, first);
    QFETCH(QString, initial);
    QFETCH(QString, expected);
    People p = person(last, {}, {}, first);
    // Stored without a period; lastFirst() adds it, so "B" ends up as "B.".
    p.MiddleIntial = initial;
    QCOMPARE(BrowsePeople2::lastFirst(p), expected);
    add(m_tc->db(), {p});
    Harness h(*m_tc);
    QCOMPARE(h.list()->browseModel()->fieldsAt(0).value(2).toString(), expected);
    // No row is chosen here: the window opens with its first row highlighted, and the label
    // already shows that person.
    QCOMPARE(shownText(*h.window, "LastFirst"), expected);
}

void TestBrowsePeople::nameOrderForEqualLastNames()
{
    // Last name decides first, then company, title and first name. Ann was added first and has the
    // lowest title and first name among the Lees, yet comes last because Zeta follows Acme. Within
    // Acme, Admin precedes Buyer, and Bob precedes Zoe though added after him.
    add(m_tc->db(), {person("Lee", "Zeta", "A", "Ann"), person("Lee", "Acme", "Buyer", "Zoe"),
                     person("Lee", "Acme", "Buyer", "Bob"), person("Lee", "Acme", "Admin", "Cy"),
                     person("Kay", "Zeta")});
    Harness h(*m_tc);
    QCOMPARE(column(h.list(), 1),
             (QStringList{"Kay,", "Lee, Cy", "Lee, Bob", "Lee, Zoe", "Lee, Ann"}));
}

void TestBrowsePeople::columnFormatFollowsTab()
{
    add(m_tc->db(), {person("Lee", "Acme", "Buyer", "Ann")});
    Harness h(*m_tc);
    BrowseList* l = h.list();
    QHeaderView* header = l->horizontalHeader();
    auto headings = [&] {
        QStringList out;
        // Columns 1 to 3 are the ones that change places between tabs; column 0 holds the phone
        // icon and is left out.
        for (int c = 1; c < 4; ++c)
            out << l->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    };
    const DialogUnits du(l->font());
    // The window opens with its own format: a wide e-mail column.
    QCOMPARE(headings(), (QStringList{"Name", "Company Name", "Title"}));
    QCOMPARE(header->sectionSize(8), du.x(200));

    struct Expect {
        Tab tab;
        QStringList headings;
        QStringList cells;
    };
    // The Name tab stands last because the window opens on it: by then the test has been away and
    // comes back. The e-mail column is 53 units wide on that return too, so the wide opening
    // format is not restored.
    const QList<Expect> expected = {
        {Tab::CompanyName, {"Company Name", "Name", "Title"}, {"Acme", "Lee, Ann", "Buyer"}},
        {Tab::Title, {"Title", "Name", "Company Name"}, {"Buyer", "Lee, Ann", "Acme"}},
        {Tab::Category, {"Category", "Name", "Company Name"}, {"", "Lee, Ann", "Acme"}},
        {Tab::Name, {"Name", "Company Name", "Title"}, {"Lee, Ann", "Acme", "Buyer"}},
    };
    for (const Expect& e : expected) {
        h.window->setTab(e.tab);
        QCOMPARE(headings(), e.headings);
        // The person has no category and none is chosen, so the Category tab lists them as well,
        // with an empty first cell.
        QCOMPARE(l->count(), 1);
        QStringList cells;
        for (int c = 1; c < 4; ++c)
            cells << l->model()->index(0, c).data().toString();
        QCOMPARE(cells, e.cells);
        QCOMPARE(header->sectionSize(8), du.x(53));
    }
}

void TestBrowsePeople::searchLocator_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected"); // last names in the tab's order

    // A match may start anywhere in the name and ignores case: "mi" is found inside Amis and Smith
    // as well as at the start of Miller. Émile sorts between Amis and Miller, as if spelt with a
    // plain E.
    QTest::newRow("name mi") << int(Tab::Name) << "mi"
                             << QStringList{"Amis", "Émile", "Miller", "Smith"};
    QTest::newRow("name MI in capitals")
        << int(Tab::Name) << "MI" << QStringList{"Amis", "Émile", "Miller", "Smith"};
    // Case is ignored but the accent is not: Miller, O'Brien and others with a plain "e" must stay
    // out.
    QTest::newRow("name é finds É") << int(Tab::Name) << "é" << QStringList{"Émile"};
    QTest::newRow("name quote is a letter") << int(Tab::Name) << "o'b" << QStringList{"O'Brien"};
    QTest::newRow("name lone quote") << int(Tab::Name) << "'" << QStringList{"O'Brien"};
    QTest::newRow("name nothing") << int(Tab::Name) << "xyz" << QStringList{};
    QTest::newRow("company ni") << int(Tab::CompanyName) << "ni"
                                << QStringList{"Adams", "Miller"}; // Nikon, Unity Nine
    QTest::newRow("company % is literal")
        << int(Tab::CompanyName) << "0%" << QStringList{"Smith"}; // 100% Cotton
    // Taken as a wildcard, the underscore would match each company of at least one character; as a
    // plain letter it matches none of them.
    QTest::newRow("company _ is literal") << int(Tab::CompanyName) << "_" << QStringList{};
    QTest::newRow("company quote") << int(Tab::CompanyName) << "o'" << QStringList{"Jones"};
    QTest::newRow("title pre") << int(Tab::Title) << "pre"
                               << QStringList{"Amis", "Jones"}; // President, Vice President
    // The space has to reach the search text like any letter. It tells "Vice President" from
    // "President", which "pre" finds together.
    QTest::newRow("title space is typed") << int(Tab::Title) << "e p" << QStringList{"Jones"};
}

// People with names, companies and titles that the searches tell apart.
static void addSearchPeople(Database& db)
{
    // Eight people, and tests rely on that number when they check that the whole list is back.
    // Nixon has "ni" in the last name but no company, so a company search for it must not find
    // him.
    add(db, {person("Smith", "100% Cotton", "Buyer"), person("Amis", "", "President"),
             person("Miller", "Unity Nine", "Clerk"),
             person("Jones", "O'Hara Ltd", "Vice President"), person("Adams", "Nikon", ""),
             person("Émile", "", ""), person("O'Brien", "", ""), person("Nixon", "", "")});
}

void TestBrowsePeople::searchLocator()
{
    QFETCH(int, tab);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    addSearchPeople(m_tc->db());
    Harness h(*m_tc);
    h.window->setTab(Tab(tab));
    typeText(h.list(), typed);
    QStringList names = lastNames(h.list());
    // Company and title searches list people in the order of those fields, while the expected
    // names are written by last name. Both sides are sorted so that only membership is compared;
    // on the Name tab the order itself is checked.
    if (Tab(tab) != Tab::Name)
        names.sort(); // the order of another key; the set is what counts here
    QStringList want = expected;
    if (Tab(tab) != Tab::Name)
        want.sort();
    QCOMPARE(names, want);
    QCOMPARE(h.window->countRecords(), qint64(expected.size()));
    QCOMPARE(shownText(*h.window, "CountRecords"), QString::number(expected.size()));
    // The tabs number from 0 and the locators from 1, so the Company tab, 1, has Locator2. This
    // holds for the three searching tabs, the only ones in the data rows. The text was typed into
    // the list and appears in the locator from there.
    QCOMPARE(shownText(*h.window, qPrintable(QStringLiteral("Locator%1").arg(tab + 1))), typed);
    // The table itself is untouched: the whole list comes back with the text gone.
    for (int i = 0; i < typed.size(); ++i)
        QTest::keyClick(h.list(), Qt::Key_Backspace);
    QCOMPARE(h.window->countRecords(), qint64(8));
}

void TestBrowsePeople::backspaceWidensSearch()
{
    addSearchPeople(m_tc->db());
    Harness h(*m_tc);
    typeText(h.list(), QStringLiteral("mi"));
    QCOMPARE(lastNames(h.list()), (QStringList{"Amis", "Émile", "Miller", "Smith"}));
    QTest::keyClick(h.list(), Qt::Key_Backspace);
    // Shortening "mi" to "m" has to search again and not just keep the rows found: Adams has an
    // "m" but no "mi" and was not among them.
    QCOMPARE(lastNames(h.list()), (QStringList{"Adams", "Amis", "Émile", "Miller", "Smith"}));
    QCOMPARE(shownText(*h.window, "Locator1"), QStringLiteral("m"));
    // Another tab starts from the whole list in its own order.
    h.window->setTab(Tab::CompanyName);
    QCOMPARE(h.window->countRecords(), qint64(8));
    // The search text belongs to the tab it was typed on and is dropped on leaving it, not kept
    // for the way back.
    QCOMPARE(shownText(*h.window, "Locator1"), QString());
}

void TestBrowsePeople::totalShowsOnceCounted()
{
    addSearchPeople(m_tc->db());
    Harness h(*m_tc);
    // A keystroke with no time to look: the rows come while the window waits, and the total
    // shows once it is the whole count rather than the rows found so far.
    h.list()->browseModel()->setSearchBudget(0);
    h.list()->browseModel()->setServerStretch(2); // a server reads a stretch of its index at least
    add(m_tc->db(), {person("Mills")});           // the runs are read again
    typeText(h.list(), QStringLiteral("mi"));
    // No events have been processed since the typing, so the count is still open. The label is
    // empty then, neither 0 nor a partial number.
    QCOMPARE(shownText(*h.window, "CountRecords"), QString());
    // The waiting comparison runs the event loop, which lets the search go on. Five are expected:
    // the four matches among the eight people, and Mills.
    QTRY_COMPARE(shownText(*h.window, "CountRecords"), QStringLiteral("5"));
    QCOMPARE(lastNames(h.list()), (QStringList{"Amis", "Émile", "Miller", "Mills", "Smith"}));
    QCOMPARE(shownText(*h.window, "LastFirst").left(5), QStringLiteral("Amis,"));
}

void TestBrowsePeople::searchKeepsToItsField()
{
    // "Ni" stands in last names and titles too; on the Company tab only companies count, and a
    // person without a company never matches.
    add(m_tc->db(),
        {person("Nixon", "", "Nitpicker"), person("Lee", "Nikon", ""), person("Nina", "", "")});
    Harness h(*m_tc);
    h.window->setTab(Tab::CompanyName);
    typeText(h.list(), QStringLiteral("ni"));
    QCOMPARE(lastNames(h.list()), QStringList{"Lee"});
    // Changing tabs drops the text typed before, so each search starts from the whole list. If the
    // company search still applied, Nixon, who has no company, could not appear here.
    h.window->setTab(Tab::Title);
    typeText(h.list(), QStringLiteral("ni"));
    QCOMPARE(lastNames(h.list()), QStringList{"Nixon"});
    h.window->setTab(Tab::Name);
    typeText(h.list(), QStringLiteral("ni"));
    QCOMPARE(lastNames(h.list()), (QStringList{"Nina", "Nixon"}));
}

void TestBrowsePeople::categoryTabWithoutCategory()
{
    People allEmpty = person("", "", "Hermit", "Ann"); // category, last and company name empty
    People noName = person("", "Acme");
    People noCategory = person("Lee");
    People friendly = person("Fox");
    friendly.Category = "Friends";
    add(m_tc->db(), {allEmpty, noName, noCategory, friendly});
    Harness h(*m_tc);
    // The Name tab lists everybody, even the person whose last and company names are both empty.
    QCOMPARE(h.window->countRecords(), qint64(4));
    h.window->setTab(Tab::Category);
    // No category chosen means the people without one, not all people. Three have none, but the
    // count is 2: Ann, whose category, last name and company are all empty, is left out, while one
    // filled field is enough to be listed. An empty last name sorts first, so the Acme record
    // precedes Lee.
    QCOMPARE(h.window->memCategory(), QString());
    // In the category's order: category, last name, company name.
    QCOMPARE(column(h.list(), 3), (QStringList{"Acme", ""}));
    QCOMPARE(lastNames(h.list()), (QStringList{"", "Lee"}));
    QCOMPARE(shownText(*h.window, "CountRecords"), QStringLiteral("2"));
}

void TestBrowsePeople::categoryFilterAndLocator()
{
    QList<People> people;
    for (const char* name : {"Baker", "Miller", "Mills", "Zane"}) {
        People p = person(name);
        p.Category = "Friends";
        people << p;
    }
    People other = person("Mist");
    other.Category = "friends "; // another case, a trailing space: the same category
    People stranger = person("Mint");
    stranger.Category = "Suppliers";
    people << other << stranger;
    add(m_tc->db(), people);
    Harness h(*m_tc);
    h.window->setTab(Tab::Category);
    // Case and trailing spaces do not count when categories are compared, so "FRIENDS" takes in
    // the four "Friends" and Mist. Mint, in another category, stays out although the name fits
    // among the others.
    h.window->setMemCategory(QStringLiteral("FRIENDS"));
    QCOMPARE(lastNames(h.list()), (QStringList{"Baker", "Miller", "Mills", "Mist", "Zane"}));
    QCOMPARE(shownText(*h.window, "MemCategory"), QStringLiteral("FRIENDS"));

    // The locator moves through the last names of the category and filters nothing out.
    auto current = [&h] {
        return h.list()->browseModel()->fieldsAt(h.list()->currentRow()).value(11).toString();
    };
    // Typed characters add up over calls: "mil" goes to Miller, the first last name at or after
    // it, and the "ls" typed next makes "mills", which moves on to Mills.
    typeText(h.list(), QStringLiteral("mil"));
    QCOMPARE(current(), QStringLiteral("Miller"));
    typeText(h.list(), QStringLiteral("ls"));
    QCOMPARE(current(), QStringLiteral("Mills"));
    QCOMPARE(shownText(*h.window, "Locator4"), QStringLiteral("mills"));
    QCOMPARE(h.window->countRecords(), qint64(5));
    typeText(h.list(), QStringLiteral("z"));
    QCOMPARE(current(), QStringLiteral("Mist")); // the first at or after "millsz"
    QTest::keyClick(h.list(), Qt::Key_Backspace);
    // Going back to "mill" also moves the highlight back, from Mist up to Miller. The place is
    // found from the start of the category each time, not from the current row onwards.
    QTest::keyClick(h.list(), Qt::Key_Backspace);
    QCOMPARE(shownText(*h.window, "Locator4"), QStringLiteral("mill"));
    QCOMPARE(current(), QStringLiteral("Miller"));

    // A quote is just a letter here too.
    h.window->setMemCategory(QStringLiteral("O'Neil's"));
    QCOMPARE(h.window->countRecords(), qint64(0));
}

void TestBrowsePeople::selectCategory()
{
    for (const char* c : {"Friends", "Suppliers"}) {
        Category k;
        k.Category = c;
        QVERIFY(m_tc->db().insert(k));
    }
    People fox = person("Fox");
    fox.Category = "Suppliers";
    add(m_tc->db(), {fox, person("Lee")});
    Harness h(*m_tc);
    h.window->show();
    // The test moves the keyboard focus about, and a widget has the focus only while its window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    h.window->setTab(Tab::Category);
    auto* button = h.window->findChild<QPushButton*>(QStringLiteral("SelectCategory"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Select Category"));

    // A cancelled pick changes nothing; a completed one filters the list.
    button->click();
    // The pick list is given the current category to start from, which is still empty.
    QCOMPARE(h.selectStarts, QStringList{QString()});
    QCOMPARE(lastNames(h.list()), QStringList{"Lee"});
    h.pick = QStringLiteral("Suppliers");
    button->click();
    QCOMPARE(h.window->memCategory(), QStringLiteral("Suppliers"));
    QCOMPARE(lastNames(h.list()), QStringList{"Fox"});
    QVERIFY(h.list()->hasFocus());

    // Typed into, the entry filters by what was typed once it is left.
    auto* entry = h.window->findChild<QLineEdit*>(QStringLiteral("MemCategory"));
    QVERIFY(entry);
    h.pick.clear();
    h.selectStarts.clear();
    entry->setFocus(Qt::TabFocusReason);
    // Gives a pick list that opens with a delay the time to do so; without the wait, the check
    // below could pass too early.
    QTest::qWait(10);
    QVERIFY(h.selectStarts.isEmpty()); // "Suppliers" is a category: no pick list
    entry->setText(QStringLiteral("nobody"));
    // setText() does not send editingFinished, so the signal is sent by hand, as if the entry had
    // been left.
    QMetaObject::invokeMethod(entry, "editingFinished");
    QCOMPARE(h.window->memCategory(), QStringLiteral("nobody"));
    QCOMPARE(h.window->countRecords(), qint64(0));

    // Given the focus while it holds no category of the list, it opens the pick list there.
    h.list()->setFocus();
    entry->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(h.selectStarts, QStringList{"nobody"});
    QVERIFY(h.list()->hasFocus());
    QCOMPARE(h.window->memCategory(), QStringLiteral("nobody"));
}

void TestBrowsePeople::emptyTable()
{
    Harness h(*m_tc);
    QCOMPARE(h.window->countRecords(), qint64(0));
    // An empty table has been counted and shows 0, unlike an unfinished count, which shows
    // nothing.
    QCOMPARE(shownText(*h.window, "CountRecords"), QStringLiteral("0"));
    QCOMPARE(shownText(*h.window, "LastFirst"), QString());
    // Call List depends on whether that procedure is registered in this program, not on whether
    // there are rows, so it is the same before and after a person is added.
    const QString callList =
        ProcedureRegistry::find("CallList") ? QStringLiteral("Call List") : "Call List (off)";
    QCOMPARE(h.menuEntries(), (QStringList{"&Insert", "&Change (off)", "&Delete (off)", callList,
                                           "-", "D&uplicate (off)"}));
    h.triggerMenu(QStringLiteral("D&uplicate"));
    // Called directly as well, because a disabled menu entry alone would not show that the window
    // itself refuses to duplicate without a row. The request flag must not stay set either, or the
    // next insert would pass for a duplicate.
    h.window->duplicate();
    QTest::keyClick(h.list(), Qt::Key_Delete);
    QTest::keyClick(h.list(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(h.calls.isEmpty());
    QVERIFY(!h.window->duplicateRequested());

    add(m_tc->db(), {person("Lee")});
    // The open window does not notice a row added behind it; reading again brings the row in and
    // turns the disabled entries on.
    h.window->refresh();
    QCOMPARE(h.menuEntries(),
             (QStringList{"&Insert", "&Change", "&Delete", callList, "-", "D&uplicate"}));
}

void TestBrowsePeople::keysReachTheForm_data()
{
    QTest::addColumn<int>("key"); // -1: a double-click
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("request");
    QTest::addColumn<bool>("highlighted"); // the form gets the highlighted person
    const int none = Qt::NoModifier;
    QTest::newRow("Insert") << int(Qt::Key_Insert) << none << int(Request::Insert) << false;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << int(Request::Delete) << true;
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier)
                                << int(Request::Change) << true;
    // Qt reports the keypad's Enter under a key code of its own and with the keypad modifier, so
    // handling Key_Return with exactly Ctrl would miss it.
    QTest::newRow("Ctrl+Enter keypad")
        << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier)
        << int(Request::Change) << true;
    QTest::newRow("double-click") << -1 << none << int(Request::Change) << true;
}

void TestBrowsePeople::keysReachTheForm()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, request);
    QFETCH(bool, highlighted);
    add(m_tc->db(), {person("Adams", "Acme"), person("Baker", "Bolt"), person("Clark", "Crane")});
    Harness h(*m_tc);
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    // The middle row, so that a form given the first or last person by mistake would fail the
    // comparison with Baker.
    h.list()->setCurrentRow(1);
    if (key < 0) {
        // The click needs a real position, so the window has to be on screen by now. The cell is
        // in column 1 of the same row, and the event goes to the viewport, which is the widget
        // that receives mouse events in an item view.
        const QRect r = h.list()->visualRect(h.list()->model()->index(1, 1));
        QTest::mouseDClick(h.list()->viewport(), Qt::LeftButton, {}, r.center());
    } else {
        QTest::keyClick(h.list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    QCOMPARE(h.calls.size(), 1);
    QCOMPARE(int(h.calls[0].request), request);
    // Holds for a change and a delete too: their buffer does carry the person, but the flag marks
    // only a duplicate.
    QVERIFY(!h.calls[0].keepBuffer);
    QCOMPARE(h.calls[0].buffer.LastName.str(), highlighted ? QStringLiteral("Baker") : QString());
    QCOMPARE(h.calls[0].buffer.CompanyName.str(), highlighted ? QStringLiteral("Bolt") : QString());

    // The toolbar's buttons reach the same requests.
    h.calls.clear();
    QVERIFY(h.window->toolbarActions().testFlag(ToolbarAction::Change));
    h.window->toolbarAction(ToolbarAction::Change);
    h.window->toolbarAction(ToolbarAction::Insert);
    QCOMPARE(h.calls.size(), 2);
    QCOMPARE(h.calls[0].request, Request::Change);
    QCOMPARE(h.calls[1].request, Request::Insert);
}

void TestBrowsePeople::goneElsewhere_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier);
    QTest::newRow("change") << int(Qt::Key_Return) << int(Qt::ControlModifier);
}

// The list still shows a person another station has deleted since it was read (the window has
// stayed active): a change or delete of them says so and shows the list as it now stands,
// instead of doing nothing at all.
void TestBrowsePeople::goneElsewhere()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    add(m_tc->db(), {person("Adams"), person("Baker"), person("Clark")});
    Harness h(*m_tc);
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    h.list()->setCurrentRow(1);
    {
        // A second opening of the same data plays the other station. It is closed at the end of
        // the block, before the key is sent, and the window gets no sign of the deletion.
        auto other = m_tc->openAgain();
        QVERIFY(other);
        const auto gone = h.list()->current<People>();
        QVERIFY(gone);
        QVERIFY(other->remove(*gone));
    }
    QTest::keyClick(h.list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The missing record is noticed before the form is opened, so the form is never called. The
    // message is the only sign, and the list is then read again without Baker.
    QVERIFY(h.calls.isEmpty());
    QCOMPARE(m_tc->prompter().titles(), QStringList{"Record Was Not Updated"});
    QCOMPARE(lastNames(h.list()), (QStringList{"Adams", "Clark"}));
}

void TestBrowsePeople::insertShowsNewPerson()
{
    add(m_tc->db(), {person("Adams"), person("Clark")});
    Harness h(*m_tc);
    // Plays a form that saves: it fills the empty buffer, writes the record and reports Completed.
    // The window then has to read again and find the new person's place by the sort order, row 1
    // between Adams and Clark, not at the end.
    h.form = [this](Request, People& buffer) {
        buffer.LastName = "Baker";
        return m_tc->db().insert(buffer) ? Response::Completed : Response::Cancelled;
    };
    QTest::keyClick(h.list(), Qt::Key_Insert);
    QCOMPARE(h.window->countRecords(), qint64(3));
    QCOMPARE(h.list()->currentRow(), 1);
    QCOMPARE(shownText(*h.window, "LastFirst"), QStringLiteral("Baker,"));

    // A delete that the form carried out leaves the list without the person.
    h.form = [this](Request r, People& buffer) {
        return r == Request::Delete && m_tc->db().remove(buffer) ? Response::Completed
                                                                 : Response::Cancelled;
    };
    QTest::keyClick(h.list(), Qt::Key_Delete);
    QCOMPARE(lastNames(h.list()), (QStringList{"Adams", "Clark"}));
    QCOMPARE(shownText(*h.window, "CountRecords"), QStringLiteral("2"));
}

void TestBrowsePeople::deleteConfirmed_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("yes") << int(ButtonYes) << QStringList{"Adams", "Clark"};
    QTest::newRow("no") << int(ButtonNo) << QStringList{"Adams", "Baker", "Clark"};
}

// Through the name form's own delete: the question first, then the relation rules (the call log
// goes with the person; the extra phones stay, numbered 0).
void TestBrowsePeople::deleteConfirmed()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    QList<People> people{person("Adams"), person("Baker"), person("Clark")};
    // The numbers tie people to their phones and calls: Adams gets 1, Baker 2 and Clark 3.
    for (int i = 0; i < people.size(); ++i)
        people[i].CustomerNumber = i + 1;
    add(m_tc->db(), people);
    Phones phone;
    phone.CustomerNumber = 2; // Baker's
    phone.PhoneDescription = "Cabin";
    QVERIFY(m_tc->db().insert(phone));
    Log call;
    call.CustomerNum = 2;
    QVERIFY(m_tc->db().insert(call));
    // Built without the harness, so the window's own form call stays in place and the question
    // really is asked.
    BrowsePeople2 w(m_tc->ctx());
    w.list()->setCurrentRow(1);
    // The answer is laid ready beforehand, because the question comes up and is answered while
    // keyClick() is still running.
    m_tc->prompter().answer(answer);
    QTest::keyClick(w.list(), Qt::Key_Delete);
    QCOMPARE(m_tc->prompter().titles(), QStringList{"Confirm Delete"});
    QCOMPARE(m_tc->prompter().lastText(),
             QStringLiteral("Are you sure you want to delete the highlighted record?"));
    QCOMPARE(lastNames(w.list()), left);
    QCOMPARE(w.countRecords(), qint64(left.size()));
    const bool deleted = answer == ButtonYes;
    // insert() filled in the position of this record, which is how the same phone is found again.
    // It has to exist after either answer; only its customer number changes.
    QCOMPARE(m_tc->db().fetch<Phones>(phone.pos.id)->CustomerNumber, deleted ? 0 : 2);
    QCOMPARE(m_tc->db().count(Log::table()), qint64(deleted ? 0 : 1));
}

void TestBrowsePeople::duplicate()
{
    People source = person("Lee", "Acme Tools", "Buyer", "Ann");
    source.CompanyAddress = "1 Main St";
    source.OfficePhone = "(937) 555-1000";
    add(m_tc->db(), {person("Adams", "Other"), source});
    Harness h(*m_tc);
    // Lee is on row 1, as Adams sorts first. The copy is an insert whose buffer already holds the
    // fields of that person, so the form must be told to keep them.
    h.list()->setCurrentRow(1);
    h.triggerMenu(QStringLiteral("D&uplicate"));
    QCOMPARE(h.calls.size(), 1);
    QCOMPARE(h.calls[0].request, Request::Insert);
    QVERIFY(h.calls[0].keepBuffer);
    QCOMPARE(h.calls[0].buffer.CompanyName.str(), QStringLiteral("Acme Tools"));
    QCOMPARE(h.calls[0].buffer.CompanyAddress.str(), QStringLiteral("1 Main St"));
    QCOMPARE(h.calls[0].buffer.pos.id, qint64(0)); // a new record, not the source
    // The request is over once the form has returned, even if it was cancelled; a flag left set
    // would make the next plain insert start from a filled buffer.
    QVERIFY(!h.window->duplicateRequested());
    // Cancelled: the table is as before, and the next insert starts empty again.
    QCOMPARE(m_tc->db().count(People::table()), qint64(2));
    QTest::keyClick(h.list(), Qt::Key_Insert);
    QCOMPARE(h.calls.size(), 2);
    QVERIFY(!h.calls[1].keepBuffer);
    QCOMPARE(h.calls[1].buffer.CompanyName.str(), QString());
}

void TestBrowsePeople::phoneIcon()
{
    People called = person("Adams");
    // What counts for the icon is that a date is set at all; a value of 0 stands for no date. The
    // second field of the row carries the same state as 1 or 0.
    called.NextCall = Dates::fromMdy(6, 20, 2026);
    add(m_tc->db(), {called, person("Baker")});
    Harness h(*m_tc);
    auto icon = [&h](int row) {
        return h.list()->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
    };
    QVERIFY(!icon(0).isNull());
    QVERIFY(icon(1).isNull());
    QCOMPARE(h.list()->browseModel()->fieldsAt(0).value(1).toInt(), 1);

    // The form clears the date: the icon goes.
    h.form = [this](Request, People& buffer) {
        // The record is written here, so the icon can go only if the window reads the row again
        // after the form reports Completed.
        buffer.NextCall = 0;
        return m_tc->db().update(buffer) ? Response::Completed : Response::Cancelled;
    };
    h.list()->setCurrentRow(0);
    h.window->change();
    QVERIFY(icon(0).isNull());
    QCOMPARE(h.list()->browseModel()->fieldsAt(0).value(1).toInt(), 0);
}

void TestBrowsePeople::mailButton_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("on");
    // Only the exact spelling "Off" turns mail off. An empty setting and "off" in lower case both
    // leave it on.
    QTest::newRow("Off") << "Off" << false;
    QTest::newRow("On") << "On" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("off in lower case") << "off" << true;
}

void TestBrowsePeople::mailButton()
{
    QFETCH(QString, setting);
    QFETCH(bool, on);
    People withMail = person("Adams");
    withMail.EmailAddress = "adams@example.com";
    People other = withMail;
    other.LastName = "Clark";
    other.EmailAddress = "clark@example.com";
    add(m_tc->db(), {withMail, person("Baker"), other});
    // Set before the window is built, so the setting already holds when its first row is shown.
    m_tc->ctx().globals.GlobalEmailOn = setting;
    Harness h(*m_tc);
    QList<bool> shown;
    // Row 1 has no address and comes up twice: the button has to go, come back and go again as the
    // highlight moves. When the loop ends on it, the address shown must be empty and not left over
    // from the row before.
    for (int row : {0, 1, 2, 1}) {
        h.list()->setCurrentRow(row);
        shown << h.window->mailButtonShown();
    }
    QCOMPARE(shown, (QList<bool>{on, false, on, false}));
    QCOMPARE(shownText(*h.window, "PEO:EmailAddress"), QString());
    h.list()->setCurrentRow(2);
    QCOMPARE(shownText(*h.window, "PEO:EmailAddress"), QStringLiteral("clark@example.com"));
    if (on) {
        h.window->findChild<QPushButton*>(QStringLiteral("SendEmail"))->click();
        QCOMPARE(h.mails, QList<QUrl>{QUrl(QStringLiteral("mailto:clark@example.com"))});
    }
}

void TestBrowsePeople::callList()
{
    add(m_tc->db(), {person("Adams")});
    // The registry is shared by the whole program and outlives the test contexts. So the state
    // without Call List can be tested only before the procedure is added below, and this part is
    // skipped if it is registered already.
    if (!ProcedureRegistry::find(QStringLiteral("CallList"))) {
        Harness h(*m_tc);
        h.window->findChild<QPushButton*>(QStringLiteral("CallList"))->click();
        h.triggerMenu(QStringLiteral("Call List"));
        QVERIFY(m_tc->starter().started.isEmpty());
        // The factory may return nothing: the entry only has to be registered to be enabled, and
        // the test context's starter notes the name that was asked for.
        ProcedureRegistry::add({QStringLiteral("CallList"), [](AppContext&) { return nullptr; }});
    }
    Harness h(*m_tc);
    // Added after the window has read its rows, so a count of 2 shows that it read them again
    // after the start.
    add(m_tc->db(), {person("Baker")});
    h.triggerMenu(QStringLiteral("Call List"));
    QCOMPARE(m_tc->starter().started, QStringList{"CallList"});
    QCOMPARE(h.window->countRecords(), qint64(2)); // and the window is read again
}

void TestBrowsePeople::readAgainWhenActivated()
{
    add(m_tc->db(), {person("Adams"), person("Clark")});
    QMdiArea area;
    area.resize(1000, 700);
    auto* browse = new BrowsePeople2(m_tc->ctx());
    // The MDI area owns its sub-windows and they own their widgets, so the plain pointers here
    // need no deletion.
    QMdiSubWindow* sub = area.addSubWindow(browse);
    auto* other = area.addSubWindow(new QLabel(QStringLiteral("other")));
    area.show();
    QVERIFY(QTest::qWaitForWindowActive(&area));
    sub->show();
    other->show();
    area.setActiveSubWindow(sub);
    browse->list()->setCurrentRow(1);
    // Leaving for the other child first makes the later return a real change of the active window.
    // Baker is added in between, and the count stays at 2 as long as the browse is not active.
    area.setActiveSubWindow(other);
    add(m_tc->db(), {person("Baker")});
    QCOMPARE(browse->countRecords(), qint64(2));
    area.setActiveSubWindow(sub);
    QTRY_COMPARE(browse->countRecords(), qint64(3));
    QVERIFY(browse->list()->hasFocus());
    // The highlight follows the person and not the row number: Clark was on row 1, Baker now
    // stands there, and Clark has moved to row 2.
    QCOMPARE(lastNames(browse->list()).value(browse->list()->currentRow()),
             QStringLiteral("Clark")); // still on the person it was on
}

void TestBrowsePeople::firstActivationReadsAgain_data()
{
    QTest::addColumn<bool>("child");
    QTest::newRow("child window of the frame") << true;
    QTest::newRow("window of its own") << false;
}

void TestBrowsePeople::firstActivationReadsAgain()
{
    QFETCH(bool, child);
    add(m_tc->db(), {person("Adams"), person("Clark")});
    QMdiArea area;
    area.resize(1000, 700);
    auto* browse = new BrowsePeople2(m_tc->ctx());
    // As a child the window belongs to the area, so this pointer stays empty; as a window of its
    // own it is the owner. Both holding it would destroy it twice.
    std::unique_ptr<BrowsePeople2> own(child ? nullptr : browse);
    // The constructor has already read the two people. The third can therefore come only from a
    // second reading at the first activation, which must not be skipped on the ground that the
    // window is new.
    QCOMPARE(browse->countRecords(), qint64(2));
    // Changed by another window between the start and the first time this one is active.
    add(m_tc->db(), {person("Baker")});
    if (child) {
        area.addSubWindow(browse)->show();
        area.show();
        QVERIFY(QTest::qWaitForWindowActive(&area));
    } else {
        browse->show();
        browse->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(browse));
    }
    // The activation may be handled a little after the window is reported active, so the
    // comparison waits for the new count.
    QTRY_COMPARE(browse->countRecords(), qint64(3));
}

// Makes the main function with a QApplication, which widgets need. The class is defined in a
// source file and uses Q_OBJECT, so its generated meta-object code has to be included here, after
// the class.
QTEST_MAIN(TestBrowsePeople)
#include "tst_browsepeople.moc"
