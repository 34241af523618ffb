/*
 * Runs label and phone reports against a test context and checks what the user would meet: the
 * preview with its paging, zoom and PDF output, the messages, and the CustomReports window that
 * starts reports. Tests put rows in the context's database and a selection in its globals or entry
 * fields, then call ReportRun::run or click a button. Results are read back from the returned
 * widget, the prompter's recorded titles, the starter's recorded procedure names and the globals.
 * The selection has to be in place before the run or click that uses it.
 */
#include "TestSupport.h"

#include "context/ProcedureRegistry.h"
#include "data/Derived.h"
#include "reports/CustomReports.h"
#include "reports/ReportRun.h"
#include "widgets/ProgressWindow.h"
#include "widgets/ReportPreview.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace kenby;

namespace {

// Makes one list and n people who belong to it. A failed QVERIFY in here records the failure but
// returns only from this helper, so the calling test goes on with whatever rows were stored by
// then.
void addMembers(test::TestContext& t, const QString& listName, int n)
{
    List l;
    l.ListName = listName;
    QVERIFY(t.db().insert(l));
    // The list row is stored before this point; the people and their memberships go in as one
    // transaction, which a failed insert leaves before the commit below.
    Transaction tx(t.db());
    for (int i = 1; i <= n; ++i) {
        People p;
        // Padding to four digits keeps text order the same as number order: 7 gives Member0007 and
        // 31 gives Member0031. Past 9999 the width grows and the two orders part.
        p.LastName = QStringLiteral("Member%1").arg(i, 4, 10, QLatin1Char('0'));
        p.FirstName = "Pat";
        p.CustomerNumber = i;
        p.CompanyAddress = "1 Main St";
        Derived::names(p);
        QVERIFY(t.db().insert(p));
        Members m;
        m.ListName = listName;
        // The same number as the person's CustomerNumber ties the membership to its People row, so
        // both must come from i.
        m.CustomerNum = i;
        m.LastName = p.LastName;
        m.FirstName = p.FirstName;
        QVERIFY(t.db().insert(m));
    }
    QVERIFY(tx.commit());
}

void addCategory(test::TestContext& t, const QString& name)
{
    Category c;
    c.Category = name;
    QVERIFY(t.db().insert(c));
}

} // namespace

class TestReportWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyReportIsAProcedure();
    void emptyRunSaysNoRecords();
    void runShowsThePreview();
    void cancelStopsTheRun();
    void previewPagesZoomsAndSaves();
    void buttonsStartTheirReportsWithTheTypedSelection();
    void lookupButtonsCopyTheChoice();
    void enteringAFieldLooksUpOnlyAMissingName();
    void tabsShowTheirOwnButtons();
};

void TestReportWindows::everyReportIsAProcedure()
{
    // The names are passed to QVERIFY2 as the message, so a failure tells which procedure the
    // registry lacks. A report added to the program is covered here only once its name joins this
    // list.
    for (const char* name :
         {"Print5160CoLabels", "Print5160HmLabels", "Print5160DefLabels", "Print5163CoLabels",
          "Print5163HmLabels", "Print5163DefLabels", "PrintInfoByLName", "PrintByCategoryNm",
          "PrintByCompany", "PhoneListAll", "PrintCustomPhoneList1", "PrintDetailedInfoByCat",
          "PrintDetailedInfoByMailList", "OneNameRept", "CustomReports"})
        QVERIFY2(ProcedureRegistry::find(QString::fromLatin1(name)), name);
}

void TestReportWindows::emptyRunSaysNoRecords()
{
    test::TestContext t;
    // No list is selected and no rows were added, so the run has nothing to print.
    t.ctx().globals.ListNameVar1 = "";
    QWidget* preview = ReportRun::run(t.ctx(), QStringLiteral("Print5160CoLabels"));
    // A run without records hands back a null pointer instead of an empty preview, so callers have
    // to test the result before using it.
    QVERIFY(!preview);
    QCOMPARE(t.prompter().titles(), QStringList{QStringLiteral("No Records")});
    QCOMPARE(t.prompter().lastText(), QStringLiteral("There are no records available to process."));
}

void TestReportWindows::runShowsThePreview()
{
    test::TestContext t;
    // 31 members have to spill onto a second page. At one label each, the expected two pages hold
    // only if a page takes at least 16 and at most 30 labels, so a changed layout shows up here.
    addMembers(t, QStringLiteral("Xmas"), 31);
    t.ctx().globals.ListNameVar1 = "Xmas";
    // The caller owns the returned window; the smart pointer deletes it even when a check below
    // returns early.
    std::unique_ptr<QWidget> w(ReportRun::run(t.ctx(), QStringLiteral("Print5160CoLabels")));
    auto* preview = qobject_cast<ReportPreview*>(w.get());
    QVERIFY(preview);
    QVERIFY(t.prompter().asked().isEmpty());
    QCOMPARE(preview->objectName(), QStringLiteral("Print5160CoLabels"));
    QCOMPARE(preview->pageCount(), 2);
    QCOMPARE(preview->windowTitle(), QStringLiteral("Kenby Label List"));
    // The progress window kept its place under the procedure's name.
    QVERIFY(t.ini().read(QStringLiteral("Print5160CoLabels"), QStringLiteral("XPos")).size() > 0);
}

void TestReportWindows::cancelStopsTheRun()
{
    test::TestContext t;
    // Three batches' worth of rows, so the run is still busy when the timer gets its turn. The
    // size follows kBatch and need not be changed along with it.
    addMembers(t, QStringLiteral("Big"), 3 * ReportRun::kBatch);
    t.ctx().globals.ListNameVar1 = "Big";
    QTimer canceller;
    // The progress window belongs to the run and is not handed out, so it is looked up among the
    // application's top-level windows. The isRunning test leaves alone a progress window whose run
    // has not begun or is over.
    connect(&canceller, &QTimer::timeout, this, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<ProgressWindow*>(w); p && p->isRunning())
                p->cancel();
    });
    // An interval of 0 fires each time the event loop is otherwise idle. The run blocks this
    // function, so the cancel can arrive only because the run lets events through while it works.
    canceller.start(0);
    QWidget* preview = ReportRun::run(t.ctx(), QStringLiteral("PhoneListAll"));
    QVERIFY(!preview);
    // Both a cancelled and an empty run return null. The difference is the message: cancelling
    // asks and says nothing, where the empty run reports No Records.
    QVERIFY(t.prompter().asked().isEmpty());
}

void TestReportWindows::previewPagesZoomsAndSaves()
{
    test::TestContext t;
    // 40 people at 14 a page fill two pages and leave 12 for a third, so there is a first, a
    // middle and a last page to step through.
    addMembers(t, QStringLiteral("Xmas"), 40);
    std::unique_ptr<QWidget> w(ReportRun::run(t.ctx(), QStringLiteral("PhoneListAll")));
    auto* preview = qobject_cast<ReportPreview*>(w.get());
    QVERIFY(preview);
    // The size matters to the fit checks further down: at 800 by 900 the page's height is the
    // tighter limit, which is why fitting the width gives the larger zoom.
    preview->resize(800, 900);
    preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QCOMPARE(preview->pageCount(), 3); // 14 a page
    auto* next = preview->findChild<QToolButton*>(QStringLiteral("PreviewNext"));
    auto* last = preview->findChild<QToolButton*>(QStringLiteral("PreviewLast"));
    auto* first = preview->findChild<QToolButton*>(QStringLiteral("PreviewFirst"));
    // Page numbers start at 1. On the first page there is nothing before, and on the last page
    // nothing after, so the matching button is disabled.
    QVERIFY(!preview->findChild<QToolButton*>(QStringLiteral("PreviewPrevious"))->isEnabled());
    next->click();
    QCOMPARE(preview->currentPage(), 2);
    last->click();
    QCOMPARE(preview->currentPage(), 3);
    QVERIFY(!next->isEnabled());
    first->click();
    QCOMPARE(preview->currentPage(), 1);
    QCOMPARE(preview->findChild<QLabel*>(QStringLiteral("PreviewPage"))->text(),
             QStringLiteral("Page 1 of 3"));

    // Fit page shows all of the page; fit width is wider; steps go up and down from there.
    preview->setFit(ReportPreview::Fit::Page);
    const double page = preview->zoom();
    preview->setFit(ReportPreview::Fit::Width);
    const double width = preview->zoom();
    QVERIFY(width > page);
    // A fixed starting point, because the zoom left by fitting depends on the window's size. One
    // step up gives 1.25, and two steps down from there end at 0.75, which the zoom box shows as
    // 75%.
    preview->setZoom(1.0);
    preview->zoomIn();
    QCOMPARE(preview->zoom(), 1.25);
    preview->zoomOut();
    preview->zoomOut();
    QCOMPARE(preview->zoom(), 0.75);
    QCOMPARE(preview->findChild<QComboBox*>(QStringLiteral("PreviewZoom"))->currentText(),
             QStringLiteral("75%"));

    // Save as PDF: cancelled writes nothing; a chosen file gets every page.
    QVERIFY(preview->saveAsPdf().isEmpty());
    const QString path = t.path(QStringLiteral("phones.pdf"));
    // The answer is queued before the call because saveAsPdf asks the file chooser while it runs.
    // The call before this one had no answer queued and counts as cancelled.
    t.files().answer(path);
    QCOMPARE(preview->saveAsPdf(), path);
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with these five bytes, so this tells a real document from an empty or
    // half-made file.
    QVERIFY(pdf.read(5) == "%PDF-");
    QCOMPARE(t.files().requests().last().defaultSuffix, QStringLiteral("pdf"));
    // A file that cannot be written is said, not hidden.
    t.files().answer(t.path(QStringLiteral("no/such/folder/x.pdf")));
    QVERIFY(preview->saveAsPdf().isEmpty());
    // The list holds a single title, so neither the cancelled save nor the successful one put up a
    // message.
    QCOMPARE(t.prompter().titles(), QStringList{QStringLiteral("Save Report as PDF")});
}

void TestReportWindows::buttonsStartTheirReportsWithTheTypedSelection()
{
    test::TestContext t;
    CustomReports window(t.ctx());
    QCOMPARE(window.windowTitle(), QStringLiteral("Custom Label Reports"));
    // setText emits textChanged but not textEdited, so the window must take up the text without
    // relying on the signal for typed keys alone.
    window.findChild<QLineEdit*>(QStringLiteral("ListNameVar1"))->setText(QStringLiteral("Xmas"));
    window.findChild<QLineEdit*>(QStringLiteral("VarCategory1"))
        ->setText(QStringLiteral("Friends"));
    QStringList expected;
    // The button table comes from the window's own class, so a new pair is tested without a change
    // here. The expected names are gathered in click order, and the comparison after the loop
    // therefore also catches a button that starts nothing, starts twice or starts another button's
    // report.
    for (const auto& [button, procedure] : CustomReports::reportButtons()) {
        auto* b = window.findChild<QPushButton*>(QString::fromLatin1(button));
        QVERIFY2(b, button);
        b->click();
        expected << QString::fromLatin1(procedure);
    }
    QCOMPARE(t.starter().started, expected);
    QCOMPARE(t.ctx().globals.ListNameVar1, QStringLiteral("Xmas"));
    QCOMPARE(t.ctx().globals.VarCategory1, QStringLiteral("Friends"));
    // An empty entry starts the report all the same: the report says it has nothing.
    window.findChild<QLineEdit*>(QStringLiteral("ListNameVar1"))->clear();
    window.findChild<QPushButton*>(QStringLiteral("LabelList1"))->click();
    QCOMPARE(t.starter().started.last(), QStringLiteral("Print5160CoLabels"));
    // Clearing the entry has to reach the globals too, or the report would run for the earlier
    // list, Xmas.
    QCOMPARE(t.ctx().globals.ListNameVar1, QString());
}

void TestReportWindows::lookupButtonsCopyTheChoice()
{
    test::TestContext t;
    // Set before the window is built, since the window fills its entry from the globals when it
    // opens.
    t.ctx().globals.ListNameVar1 = "Old";
    CustomReports window(t.ctx());
    QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("ListNameVar1"))->text(),
             QStringLiteral("Old"));
    QStringList offered;
    // Captured by reference, so changing it later in the test changes what the next list selection
    // returns without installing a new function.
    Response answer = Response::Completed;
    // Stands in for the selection window. The record arrives holding the current choice, which is
    // noted in offered, and leaves holding the new one; the return value says whether the new one
    // counts.
    window.selectList = [&](List& l) {
        offered << l.ListName.str();
        l.ListName = "Club";
        return answer;
    };
    window.selectCategory = [&](Category& c) {
        offered << c.Category.str();
        c.Category = "Friends";
        return answer;
    };
    window.findChild<QPushButton*>(QStringLiteral("CallLookup"))->click();
    window.findChild<QPushButton*>(QStringLiteral("CallLookup:2"))->click();
    // The list selection was offered the name already chosen, Old, while the category one got an
    // empty name because none had been chosen.
    QCOMPARE(offered, QStringList({"Old", ""}));
    QCOMPARE(t.ctx().globals.ListNameVar1, QStringLiteral("Club"));
    QCOMPARE(t.ctx().globals.VarCategory1, QStringLiteral("Friends"));
    QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("VarCategory1"))->text(),
             QStringLiteral("Friends"));
    // Cancelled: the choice stays.
    answer = Response::Cancelled;
    window.findChild<QPushButton*>(QStringLiteral("CallLookup"))->click();
    QCOMPARE(t.ctx().globals.ListNameVar1, QStringLiteral("Club"));
}

void TestReportWindows::enteringAFieldLooksUpOnlyAMissingName()
{
    test::TestContext t;
    addMembers(t, QStringLiteral("Xmas"), 1);
    addCategory(t, QStringLiteral("Friends"));
    CustomReports window(t.ctx());
    window.show();
    // Focus events reach a widget only while its window is active, and the lookups under test are
    // set off by focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    int listLookups = 0, categoryLookups = 0;
    window.selectList = [&](List&) {
        ++listLookups;
        return Response::Cancelled;
    };
    window.selectCategory = [&](Category& c) {
        ++categoryLookups;
        c.Category = "Friends";
        return Response::Completed;
    };
    auto* list = window.findChild<QLineEdit*>(QStringLiteral("ListNameVar1"));
    auto* category = window.findChild<QLineEdit*>(QStringLiteral("VarCategory1"));
    auto* button = window.findChild<QPushButton*>(QStringLiteral("LabelList1"));

    // Empty: the selection opens; cancelled, the entry stays empty and it does not reopen.
    list->setFocus(Qt::MouseFocusReason);
    // Polls for a while instead of comparing at once, since the lookup may open only after
    // setFocus has returned.
    QTRY_COMPARE(listLookups, 1);
    QCOMPARE(list->text(), QString());
    // Focus has to go elsewhere first: calling setFocus on a widget that already has it sends no
    // new focus event.
    button->setFocus(Qt::TabFocusReason);
    // A name that exists (in any case) opens nothing.
    list->setText(QStringLiteral("xmas"));
    list->setFocus(Qt::MouseFocusReason);
    // That something does not happen cannot be polled for, so a late lookup gets 20 ms to show
    // itself before the count is compared.
    QTest::qWait(20);
    QCOMPARE(listLookups, 1);

    // The category entry is on the second tab, and a widget on a hidden page cannot take the
    // focus.
    window.findChild<QTabWidget*>(QStringLiteral("CurrentTab"))->setCurrentIndex(1);
    category->setText(QStringLiteral("Nope"));
    category->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(categoryLookups, 1);
    // Nope is not a stored category, so the selection opened and its answer replaced the typed
    // text, both in the entry and in the globals.
    QCOMPARE(category->text(), QStringLiteral("Friends"));
    QCOMPARE(t.ctx().globals.VarCategory1, QStringLiteral("Friends"));
}

void TestReportWindows::tabsShowTheirOwnButtons()
{
    test::TestContext t;
    CustomReports window(t.ctx());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // isVisible is true only if the parents are shown as well, so controls on the tab page behind
    // count as hidden. For the same reason the window must be shown before this is used.
    auto visible = [&](const char* name) {
        return window.findChild<QWidget*>(QString::fromLatin1(name))->isVisible();
    };
    QVERIFY(visible("LabelList1") && visible("LabelList4:2") && visible("ListNameVar1"));
    QVERIFY(!visible("PhoneList1") && !visible("VarCategory1"));
    window.findChild<QTabWidget*>(QStringLiteral("CurrentTab"))->setCurrentIndex(1);
    // The list name entry is seen on both tabs, while the label buttons go with the first.
    QVERIFY(!visible("LabelList1") && visible("ListNameVar1"));
    QVERIFY(visible("PhoneList1") && visible("DetailedInfoList1:3") && visible("VarCategory1"));
    // The close button closes the window.
    window.findChild<QPushButton*>(QStringLiteral("Close"))->click();
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
