/*
 * Replaces one company name with another across the people table and checks the result, first by
 * calling the batch run directly and later through the window that starts it. The old and new
 * names travel in two globals of the context, filled by setNames() or by the window's entries, and
 * the run returns how many people it changed. The helpers read back not only the names but also
 * how often a row was written and what the search finds, so a needless second write or a stale
 * search row shows up. People and globals must be in place before the run starts.
 */
#include "names/BrowseCoNames.h"
#include "names/MassChange.h"
#include "names/MassChgProcess.h"

#include "FormTesting.h"
#include "ModalAnswerer.h"
#include "TestSupport.h"
#include "context/ProcedureRegistry.h"
#include "data/Collation.h"
#include "data/Derived.h"
#include "data/SearchTable.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace kenby;
using test::control;

namespace {

// Adds a person with both addresses filled in and returns the record with its row id. The update
// date and time are fixed values, so a test can tell whether a later write touched them. A failed
// insert only warns; the test then fails at its own checks.
People addPerson(Database& db, const QString& last, const QString& company,
                 const QString& defaultAddress = {})
{
    // Counts on through the whole program and is not reset between tests, so no two people share a
    // customer number even within one large test.
    static int number = 0;
    People p;
    p.CustomerNumber = ++number;
    p.LastName = last;
    p.CompanyName = company;
    p.CompanyAddress = QStringLiteral("1 Main St");
    p.HomeAddress = QStringLiteral("2 Home Rd");
    p.DefaultAddress = defaultAddress;
    p.UpdateDate = 70000;
    p.UpdateTime = 123;
    Derived::names(p);
    // Must come after Derived::names(), which works out CompanyLine1 from the company; any earlier
    // and an empty line would be copied.
    if (defaultAddress.isEmpty()) // as imported: the default block is the company one
        p.DefaultLine1 = p.CompanyLine1;
    if (!db.insert(p))
        qWarning("person not added");
    return p;
}

// Each person's company, in last-name order.
QStringList companies(Database& db)
{
    QStringList out;
    for (const People& p :
         db.select<People>({}, {}, Schema::key(QStringLiteral("PEO:KeyListMembership"))))
        out << p.CompanyName.str();
    return out;
}

// How many times each person was written since it was added, in last-name order.
QList<int> writes(Database& db)
{
    QList<int> out;
    // The version is 1 after the insert and goes up by one with each update, so subtracting 1
    // leaves the number of later writes: 0 for an untouched person, 1 for one changed once. The
    // alias t has to agree with the one given to orderBy().
    Query q(
        db,
        QStringLiteral("SELECT _version - 1 FROM People AS t ORDER BY ") +
            Schema::key(QStringLiteral("PEO:KeyLastName"))->orderBy(false, QStringLiteral("t")));
    while (q.next())
        out << int(q.integer(0));
    return out;
}

// How many people the names search finds by a part of their company name.
int searchCount(Database& db, const QString& company)
{
    Query q(db, SearchTable::matchingIds(QStringLiteral("CompanyName")));
    // The search text is folded before it is bound, so letter case plays no part: "acme" finds
    // ACME and Acme Inc alike.
    q.bind(1, Collation::fold(company));
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

} // namespace

// Holds the mass change tests. Those that call the run directly cover which people change, how
// often and what a failure leaves behind; those that open a window cover the entries, the lookup
// and the company list.
class TestMassChange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { m_tc = std::make_unique<test::TestContext>(); }
    void cleanup() { m_tc.reset(); }

    void defaultLineRule_data();
    void defaultLineRule();
    void changesExactNameEachOnce_data();
    void changesExactNameEachOnce();
    void emptySelection();
    void failureStopsAndSaysWhere_data();
    void failureStopsAndSaysWhere();
    void processEnableRule();
    void leavingUnknownCompanyOpensList();
    void lookupPicksCompany();
    void processClosesAndRuns();
    void companyListLocator();

private:
    // Sets the same two globals that the window's entries write, so a test can start the run
    // without opening the window, or open the window with its entries already filled.
    void setNames(const QString& from, const QString& to)
    {
        m_tc->ctx().globals.GloMassChangeComp = from;
        m_tc->ctx().globals.GlobalMassChangeValue = to;
    }
    // Rebuilt before every test and every data row, so counts such as 1202 depend only on the
    // people added in that run.
    std::unique_ptr<test::TestContext> m_tc;
};

void TestMassChange::defaultLineRule_data()
{
    QTest::addColumn<QString>("defaultAddress");
    QTest::addColumn<QString>("defaultLine1");
    // "Office" prints the company block as the default address: it takes the new name too.
    QTest::newRow("blank") << QString() << QStringLiteral("Zenith");
    QTest::newRow("office") << QStringLiteral("Office") << QStringLiteral("Zenith");
    // The default block prints the home address here, so the new company name must not appear in
    // it.
    QTest::newRow("home") << QStringLiteral("Home") << QStringLiteral("2 Home Rd");
}

// One person is changed and compared field by field with the record as inserted. Both company
// lines follow the rule, the default line changes only where it repeats the company block, and the
// update date and time stay as they were.
void TestMassChange::defaultLineRule()
{
    QFETCH(QString, defaultAddress);
    QFETCH(QString, defaultLine1);
    const People before =
        addPerson(m_tc->db(), QStringLiteral("Adams"), QStringLiteral("Acme"), defaultAddress);
    // Confirms the starting point: without it the Home row could pass later although the default
    // line had never held the home address.
    if (defaultAddress == QStringLiteral("Home"))
        QCOMPARE(before.DefaultLine1.str(), QStringLiteral("2 Home Rd"));
    setNames(QStringLiteral("Acme"), QStringLiteral("Zenith"));
    QCOMPARE(MassChgProcess::run(m_tc->ctx()), 1);
    const People after = *m_tc->db().fetch<People>(before.pos.id);
    QCOMPARE(after.CompanyName.str(), QStringLiteral("Zenith"));
    QCOMPARE(after.CompanyLine1.str(), QStringLiteral("Zenith"));
    QCOMPARE(after.DefaultLine1.str(), defaultLine1);
    QCOMPARE(after.CompanyLine2.str(), before.CompanyLine2.str());
    QCOMPARE(after.UpdateDate, before.UpdateDate);
    QCOMPARE(after.UpdateTime, before.UpdateTime);
}

// The two targets sort on either side of Acme. Were the run to walk the people by company, one
// direction could bring a renamed person up again and the other could upset its place, so both are
// tried.
void TestMassChange::changesExactNameEachOnce_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("to a later name") << QStringLiteral("Acme") << QStringLiteral("Zenith");
    QTest::newRow("to an earlier name") << QStringLiteral("Acme") << QStringLiteral("Aaron & Co");
}

// Only an exact match counts, letter case included, and nobody may be written twice. Of the first
// five people A1 and A4 qualify, while ACME, Acme Inc and acme stay; with the 1200 added in the
// loop that makes 1202.
void TestMassChange::changesExactNameEachOnce()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    Database& db = m_tc->db();
    addPerson(db, QStringLiteral("A1"), QStringLiteral("Acme"));
    addPerson(db, QStringLiteral("A2"), QStringLiteral("ACME"));
    addPerson(db, QStringLiteral("A3"), QStringLiteral("Acme Inc"));
    addPerson(db, QStringLiteral("A4"), QStringLiteral("Acme"), QStringLiteral("Office"));
    addPerson(db, QStringLiteral("A5"), QStringLiteral("acme"));
    // The zero-padded number keeps these people after A5 in last-name order, so the first five
    // entries of companies() and writes() are A1 to A5.
    for (int i = 0; i < 1200; ++i) // more than one batch
        addPerson(db, QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')),
                  QStringLiteral("Acme"));
    setNames(from, to);
    QCOMPARE(MassChgProcess::run(m_tc->ctx()), 1202);
    const QStringList c = companies(db);
    QCOMPARE(c.mid(0, 5), (QStringList{to, QStringLiteral("ACME"), QStringLiteral("Acme Inc"), to,
                                       QStringLiteral("acme")}));
    QCOMPARE(c.count(to), 1202);
    const QList<int> w = writes(db);
    // One write for A1 and A4, none for the other three. A name check alone would miss a person
    // rewritten with the same value.
    QCOMPARE(w.mid(0, 5), (QList<int>{1, 0, 0, 1, 0}));
    QCOMPARE(w.count(1), 1202);
    // The search finds them under the new name, and only the others under the old one.
    QCOMPARE(searchCount(db, to), 1202);
    // The three left are ACME, Acme Inc and acme, which the search finds together because it
    // ignores case and matches part of a name.
    QCOMPARE(searchCount(db, QStringLiteral("acme")), 3);
    QCOMPARE(test::searchRowsDisagree(db), QString());
    // Found by the company's key, in its order.
    QCOMPARE(db.count(People::table(), Schema::equalTerm(People::table(), "CompanyName"),
                      {to.toUpper()}),
             1202);
    QCOMPARE(test::sortKeysDisagree(db), QString());

    // And back again: the other way round in the key's order.
    setNames(to, from);
    QCOMPARE(MassChgProcess::run(m_tc->ctx()), 1202);
    QCOMPARE(companies(db).count(from), 1202);
    // The 1202 people have now been written twice, once in each direction, and a person skipped or
    // repeated in either run would change this count.
    QCOMPARE(writes(db).count(2), 1202);
    QCOMPARE(searchCount(db, to), 0);
    QCOMPARE(test::searchRowsDisagree(db), QString());
}

// The only person differs from the requested name in case alone, so nothing is selected. That is
// not an error: the run returns 0 and shows no message.
void TestMassChange::emptySelection()
{
    addPerson(m_tc->db(), QStringLiteral("A1"), QStringLiteral("ACME"));
    setNames(QStringLiteral("Acme"), QStringLiteral("Zenith"));
    QCOMPARE(MassChgProcess::run(m_tc->ctx()), 0);
    QVERIFY(m_tc->prompter().asked().isEmpty());
    QCOMPARE(companies(m_tc->db()), QStringList{QStringLiteral("ACME")});
}

void TestMassChange::failureStopsAndSaysWhere_data()
{
    QTest::addColumn<int>("people");
    QTest::addColumn<QString>("refusedTable");
    QTest::addColumn<int>("refused"); // the person whose write is refused, from 1
    // The failing person is given by position. With 3 of 5 refused, the first two must be changed
    // and the run must return 2.
    QTest::newRow("third of five") << 5 << QStringLiteral("People") << 3;
    // Chunks before the failing one in the same commit group stay changed.
    QTest::newRow("in a later chunk") << 600 << QStringLiteral("People") << 400;
    // The person is written, then its search row is refused: neither stays.
    QTest::newRow("search row refused") << 600 << QStringLiteral("PeopleSearch") << 400;
    // The boundary case: the very first write fails, so the count is 0 and nobody may carry the
    // new name.
    QTest::newRow("first search row refused") << 5 << QStringLiteral("PeopleSearch") << 1;
}

// Makes one chosen update fail and checks that those before it keep the new name while the failing
// person and those after it keep the old one. The search rows and sort keys must agree with the
// people even though the run ended early.
void TestMassChange::failureStopsAndSaysWhere()
{
    QFETCH(int, people);
    QFETCH(QString, refusedTable);
    QFETCH(int, refused);
    Database& db = m_tc->db();
    qint64 refusedId = 0;
    for (int i = 1; i <= people; ++i) {
        // The padded names make last-name order equal to the order of insertion, so a person's
        // number is also the place in the list that companies() returns.
        const People p = addPerson(db, QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')),
                                   QStringLiteral("Acme"));
        if (i == refused)
            refusedId = p.pos.id;
    }
    // Only an update of the one row with this id is refused; other rows of the table are written
    // normally. The helper returns an empty string when the rule is in place, so the comparison
    // catches a failed setup.
    QCOMPARE(test::failWrites(db, refusedTable, QStringLiteral("UPDATE"),
                              QStringLiteral("refused by test"),
                              QStringLiteral("old._id = %1").arg(refusedId)),
             QString());
    setNames(QStringLiteral("Acme"), QStringLiteral("Zenith"));
    QCOMPARE(MassChgProcess::run(m_tc->ctx()), refused - 1);
    const QStringList c = companies(db);
    QCOMPARE(c.count(QStringLiteral("Zenith")), refused - 1);
    // The index counts from 0. With the third person refused, positions 0 and 1 are changed and
    // the first Acme stands at 2, which is refused - 1.
    QCOMPARE(c.indexOf(QStringLiteral("Acme")), refused - 1);
    const QList<Message>& asked = m_tc->prompter().asked();
    // Two messages in this order: the reason given by the database, then the summary that says how
    // far the run came, such as "2 of 5 people".
    QCOMPARE(asked.size(), 2);
    QVERIFY(asked[0].text.contains(QStringLiteral("refused by test")));
    QCOMPARE(asked[1].title, QStringLiteral("Mass Change Stopped"));
    QVERIFY(
        asked[1].text.startsWith(QStringLiteral("%1 of %2 people").arg(refused - 1).arg(people)));
    QCOMPARE(searchCount(db, QStringLiteral("Zenith")), refused - 1);
    QCOMPARE(test::searchRowsDisagree(db), QString());
    QCOMPARE(test::sortKeysDisagree(db), QString());
}

// The button needs both names, in whatever order they are entered, and goes dead again once one is
// cleared. The entries must also reach the globals, since the run takes its names from there.
void TestMassChange::processEnableRule()
{
    MassChange window(m_tc->ctx());
    QVERIFY(test::showActive(&window));
    auto* process = control<QPushButton>(&window, QStringLiteral("MASSCHANGE"));
    QLineEdit* company = control(&window, QStringLiteral("GLOMASSCHANGECOMP"));
    QLineEdit* value = control(&window, QStringLiteral("GLOBALMASSCHANGEVALUE"));
    QVERIFY(!process->isEnabled());
    // The company must exist before its name is typed: leaving the entry with an unknown name
    // opens the company list, which would block this test.
    addPerson(m_tc->db(), QStringLiteral("A1"), QStringLiteral("Acme"));
    test::typeAndLeave(value, QStringLiteral("Zenith")); // the new name first
    QVERIFY(!process->isEnabled());
    test::typeAndLeave(company, QStringLiteral("Acme"));
    QVERIFY(process->isEnabled());
    QCOMPARE(m_tc->ctx().globals.GloMassChangeComp.str(), QStringLiteral("Acme"));
    QCOMPARE(m_tc->ctx().globals.GlobalMassChangeValue.str(), QStringLiteral("Zenith"));
    test::typeAndLeave(value, {});
    QVERIFY(!process->isEnabled());
    QVERIFY(m_tc->prompter().asked().isEmpty());
}

// A name that no person carries exactly brings up the company list when the entry is left. Closing
// the list without a choice must not discard what was typed, neither in the entry nor in the
// global.
void TestMassChange::leavingUnknownCompanyOpensList()
{
    addPerson(m_tc->db(), QStringLiteral("A1"), QStringLiteral("Acme"));
    MassChange window(m_tc->ctx());
    QVERIFY(test::showActive(&window));
    QLineEdit* company = control(&window, QStringLiteral("GLOMASSCHANGECOMP"));
    bool opened = false;
    test::answerNextModal([&opened](QWidget* w) {
        // The flag is set only if the window that opened really is the company list, so some other
        // modal window would fail the check below.
        opened = qobject_cast<BrowseCoNames*>(w) != nullptr;
        QTest::mouseClick(control<QPushButton>(w, QStringLiteral("CLOSE")), Qt::LeftButton);
    });
    test::typeAndLeave(company, QStringLiteral("acme")); // letter case counts
    QVERIFY(opened);
    QCOMPARE(company->text(), QStringLiteral("acme"));
    QCOMPARE(m_tc->ctx().globals.GloMassChangeComp.str(), QStringLiteral("acme"));
}

void TestMassChange::lookupPicksCompany()
{
    addPerson(m_tc->db(), QStringLiteral("A1"), QStringLiteral("Acme"));
    addPerson(m_tc->db(), QStringLiteral("Z1"), QStringLiteral("Zenith Corp"));
    MassChange window(m_tc->ctx());
    QVERIFY(test::showActive(&window));
    test::answerNextModal([](QWidget* w) {
        auto* list = qobject_cast<BrowseCoNames*>(w);
        QVERIFY(list);
        // The typed letters move the highlight to Zenith Corp, past Acme, and Enter then returns
        // that row to the entry.
        QTest::keyClicks(list->list(), QStringLiteral("zen"));
        QTest::keyClick(list->list(), Qt::Key_Return);
    });
    QTest::mouseClick(control<QPushButton>(&window, QStringLiteral("CALLLOOKUP")), Qt::LeftButton);
    QCOMPARE(control(&window, QStringLiteral("GLOMASSCHANGECOMP"))->text(),
             QStringLiteral("Zenith Corp"));
    QCOMPARE(m_tc->ctx().globals.GloMassChangeComp.str(), QStringLiteral("Zenith Corp"));
}

void TestMassChange::processClosesAndRuns()
{
    addPerson(m_tc->db(), QStringLiteral("A1"), QStringLiteral("Acme"));
    // Set before the window is built, because the button can be enabled on opening only if both
    // entries start out filled.
    setNames(QStringLiteral("Acme"), QStringLiteral("Zenith"));
    {
        MassChange window(m_tc->ctx());
        QVERIFY(test::showActive(&window));
        auto* process = control<QPushButton>(&window, QStringLiteral("MASSCHANGE"));
        QVERIFY(process->isEnabled()); // the names of the last run, and the entry has the focus
        QTest::mouseClick(process, Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }
    // The window is already destroyed at this point, so the run must go on without it. It starts
    // from the event loop, hence the wait instead of an immediate comparison.
    QTRY_COMPARE(companies(m_tc->db()), QStringList{QStringLiteral("Zenith")});
    // A stored position shows that the process opened a window of its own and saved its placement
    // on closing.
    QVERIFY(!m_tc->ini().read(QStringLiteral("MassChgProcess"), QStringLiteral("XPos")).isEmpty());
    QVERIFY(ProcedureRegistry::find(QStringLiteral("MassChange")));
}

// The typed text is shown and used as a prefix, spaces included. "acme i" reaches Acme Inc,
// whereas dropping the space would give "acmei", which none of the three names begins with.
void TestMassChange::companyListLocator()
{
    addPerson(m_tc->db(), QStringLiteral("A1"), QStringLiteral("Acme"));
    addPerson(m_tc->db(), QStringLiteral("A2"), QStringLiteral("Acme Inc"));
    addPerson(m_tc->db(), QStringLiteral("B1"), QStringLiteral("Acmeco"));
    BrowseCoNames window(m_tc->ctx());
    QCOMPARE(window.windowTitle(), QStringLiteral("Select a Company"));
    QVERIFY(test::showActive(&window));
    QCOMPARE(window.list()->model()->rowCount(), 3);
    QTest::keyClicks(window.list(), QStringLiteral("acme i")); // the space counts
    QCOMPARE(window.locatorText()->text(), QStringLiteral("acme i"));
    QCOMPARE(window.list()->model()->index(window.list()->currentRow(), 0).data().toString(),
             QStringLiteral("Acme Inc"));
    // Takes off only the last letter. The space before it stays part of the search text and is not
    // trimmed.
    QTest::keyClick(window.list(), Qt::Key_Backspace);
    QCOMPARE(window.locatorText()->text(), QStringLiteral("acme "));
}

QTEST_MAIN(TestMassChange)
#include "tst_masschange.moc"
