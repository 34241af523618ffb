#include "FrameTesting.h"
#include "ModalAnswerer.h"
#include "TestSupport.h"

#include "context/ProcedureRegistry.h"
#include "shell/Main.h"
#include "widgets/DialogUnits.h"
#include "widgets/Help.h"
#include "widgets/PrinterSetup.h"
#include "widgets/ToolbarClient.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPrintDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace kenby;
using kenby::test::findAction;
using kenby::test::TestContext;

namespace {

// A plain procedure window with an entry field.
class PlainWindow : public QWidget {
public:
    // The 260x140 size is the natural size a window has when no stored size is applied. The tests
    // find the entry by its type, so a second QLineEdit here would make those lookups ambiguous.
    PlainWindow()
    {
        auto* layout = new QVBoxLayout(this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit"));
        layout->addWidget(edit);
        resize(260, 140);
    }
    // While true, close() on this window returns false. Tests set it back to false before they
    // expect the window to go.
    bool refuseClose = false;

protected:
    // A close event arrives already accepted, so doing nothing lets the window close; only the
    // refusing case has to act.
    void closeEvent(QCloseEvent* event) override
    {
        if (refuseClose)
            event->ignore();
    }
};

// A procedure window that works with the frame's record buttons.
class ClientWindow final : public PlainWindow, public ToolbarClient {
public:
    // Reads the field afresh on each call, so a test can change what the window supports in
    // mid-run and then announce it through ToolbarHub.
    ToolbarActions toolbarActions() const override { return supported; }
    // Keeps the presses in order, so a test can tell both that a button was handed on and that a
    // disabled one was not.
    void toolbarAction(ToolbarAction action) override { pressed << action; }
    // Delete is left out on purpose: recordButtonsFollowActiveChild needs one action that starts
    // disabled and becomes enabled later.
    ToolbarActions supported = ToolbarAction::Insert | ToolbarAction::Next | ToolbarAction::First;
    QList<ToolbarAction> pressed;
};

// Namespace-scope registrars are constructed before main() runs, so these names can be started
// from the first test on. The factory returns a new window on each start, which is what lets the
// same procedure be open twice.
const ProcedureRegistrar plainProcedure("TestPlain",
                                        [](AppContext&) -> QWidget* { return new PlainWindow; });
// recordButtonsFollowActiveChild casts the launched widget to ClientWindow, so this factory must
// go on returning exactly that type.
const ProcedureRegistrar clientProcedure("TestClient",
                                         [](AppContext&) -> QWidget* { return new ClientWindow; });
const ProcedureRegistrar fixedProcedure("TestFixed", [](AppContext&) -> QWidget* {
    auto* w = new PlainWindow;
    // Equal minimum and maximum size: such a window gets its position stored but not its width, as
    // the "fixed size" row of childPlacementKept expects.
    w->setFixedSize(220, 120);
    return w;
});
const ProcedureRegistrar unplacedProcedure("TestUnplaced", [](AppContext&) -> QWidget* {
    auto* w = new PlainWindow;
    // Opts the window out of stored placement altogether, so neither "XPos" nor "Width" is written
    // for it.
    w->setProperty("kenbyNoPlacement", true);
    return w;
});
const ProcedureRegistrar hiddenProcedure("TestHidden", [](AppContext&) -> QWidget* {
    auto* w = new PlainWindow;
    // An explicit hide() before the first show makes Qt leave the widget hidden when its parent is
    // shown, so the frame has to cope with a child that has nothing to display.
    w->hide(); // nothing to show yet
    return w;
});
// A window that places itself where a frame of its designed size has room.
const ProcedureRegistrar farProcedure("TestFar", [](AppContext&) -> QWidget* {
    auto* w = new PlainWindow;
    // With the natural width of 260 the right edge falls at 700 + 260 = 960, past a frame 900
    // wide, so childOpensInsideWorkspace has something to correct.
    w->move(700, 560);
    return w;
});
// The trailing false makes this a free-standing window: it opens as a window of its own and does
// not appear among the MDI children.
const ProcedureRegistrar freeProcedure(
    "TestFree", [](AppContext&) -> QWidget* { return new PlainWindow; }, false);
// A null result is a valid outcome: start() still returns true for it, unlike for a name that is
// not registered.
const ProcedureRegistrar noWindowProcedure("TestNoWindow",
                                           [](AppContext&) -> QWidget* { return nullptr; });

// One row per menu entry: where it is, its text, shortcut, tip and the procedure it starts.
void menuRows(const QList<QAction*>& actions, const QString& path, QStringList& rows)
{
    for (QAction* action : actions) {
        // Separators carry no command and are left out, so the expected tables do not pin where
        // they stand.
        if (action->isSeparator())
            continue;
        // Empty fields keep their place between the bars, so a top-level menu with only a text
        // gives " | &File |  |  | ".
        rows << QStringList{path, action->text(), action->shortcut().toString(),
                            action->statusTip(), action->property("kenbyProcedure").toString()}
                    .join(QStringLiteral(" | "));
        // The row of a submenu comes before the rows of its entries. Paths are built from the raw
        // texts, ampersands included: the entries under Import/Export get "&File >
        // &Import/Export".
        if (QMenu* sub = action->menu())
            menuRows(sub->actions(),
                     path.isEmpty() ? action->text()
                                    : path + QStringLiteral(" > ") + action->text(),
                     rows);
    }
}

// Children come in creation order, the default of subWindowList(), so first() is the oldest one
// still visible. Minimized windows count as visible; hidden ones are left out.
QList<QMdiSubWindow*> visibleChildren(const Main& frame)
{
    QList<QMdiSubWindow*> out;
    for (QMdiSubWindow* sub : frame.area()->subWindowList())
        if (sub->isVisible())
            out << sub;
    return out;
}

} // namespace

// Qt Test runs the slots in the order declared here, and a slot ending in _data supplies the rows
// for the one it is named after. A procedure that commandsFollowRegistry adds to the registry is
// still there for the tests after it.
class TestMain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frameWindow();
    void menuTable();
    void toolbarButtons();
    void commandsFollowRegistry();
    void openingStartsStartupProcedures();
    void startOpensIndependentWindows();
    void childPlacementKept_data();
    void childPlacementKept();
    void freeWindowPlacementKept();
    void framePlacementKept();
    void childClosingItself();
    void recordButtonsFollowActiveChild();
    void closingClosesChildren();
    void exitAndSessionEnd();
    void editCommandsActOnFocus();
    void arrangeIcons();
    void tileKeepsWindowsInside();
    void childOpensInsideWorkspace_data();
    void childOpensInsideWorkspace();
    void childStartedFromModalComesForward();
    void printSetupUsesOnePrinter();
};

// Looks at a frame that is constructed but never opened, so title, icon, size and the starter link
// must all be in place when the constructor returns.
void TestMain::frameWindow()
{
    TestContext t;
    Main frame(t.ctx());
    QCOMPARE(frame.windowTitle(), QStringLiteral("Kenby"));
    QVERIFY(!frame.windowIcon().isNull());
    // The size is given in dialog units and converted with the standard font, so the pixel size
    // varies with that font and must not be written here as a fixed number.
    QCOMPARE(frame.size(), DialogUnits(Fonts::standard()).size(527, 325));
    // Constructing the frame makes it the context's starter. The cast gives both sides of QCOMPARE
    // the same pointer type.
    QCOMPARE(t.ctx().starter, static_cast<ProcedureStarter*>(&frame));
}

// Compares the complete menu, order included, so an entry added, moved or reworded in the frame
// needs the same change in this list. Shortcut hints such as "\t(Ctrl N)" belong to the entry's
// text and are checked apart from the real shortcut beside them.
void TestMain::menuTable()
{
    TestContext t;
    Main frame(t.ctx());
    QStringList rows;
    menuRows(frame.menuBar()->actions(), QString(), rows);
    const QStringList expected = {
        " | &File |  |  | ",
        "&File | &Print Setup ... |  | Setup printer | ",
        "&File | &Import/Export |  |  | ",
        "&File > &Import/Export | &Export All |  |  | Export",
        "&File > &Import/Export | Export By &Category |  |  | ExportByCategory",
        "&File > &Import/Export | Export By &Mailing List |  |  | ExportByMailingList",
        "&File > &Import/Export | Export By &Update Time |  |  | ExportByUpdateTime",
        "&File > &Import/Export | &Import |  |  | Import",
        "&File | E&xit\t(Alt F4) | Alt+F4 | Exit this application | ",
        " | &Edit |  |  | ",
        "&Edit | Cu&t |  | Remove item to Windows Clipboard | ",
        "&Edit | &Copy |  | Copy item to Windows Clipboard | ",
        "&Edit | &Paste |  | Paste contents of Windows Clipboard | ",
        "&Edit | Pre&ferences |  |  | Preferences",
        " | &Browse |  |  | ",
        "&Browse | &Names,  Addresses, & Info\t(Ctrl N) | Ctrl+N | Browse Names, Addresses, Info | "
        "BrowsePeople2",
        "&Browse | &Mailing Lists\t(Ctrl M) | Ctrl+M |  | UltraTreeMailList",
        "&Browse | Call &List\t(Ctrl L) | Ctrl+L |  | CallList",
        "&Browse | Main&tenance |  |  | ",
        "&Browse > Main&tenance | &Categories |  | Browse Categories for People | BrowseCategory",
        "&Browse > Main&tenance | Ma&ss Company Name Change |  |  | MassChange",
        "&Browse > Main&tenance | Find &Duplicates |  | Find people entered twice, merge them, "
        "undo a merge | FindDuplicates",
        " | &Reports |  | Report data | ",
        "&Reports | &Custom Reports\t(Ctrl R) | Ctrl+R |  | CustomReports",
        "&Reports | Report Names, Addresses, Info |  |  | ",
        "&Reports > Report Names, Addresses, Info | Print All by &Names && Addresses |  |  | "
        "PrintInfoByLName",
        "&Reports > Report Names, Addresses, Info | Print All Grouped by &Category && Name |  |  | "
        "PrintByCategoryNm",
        "&Reports > Report Names, Addresses, Info | Print All Grouped by &Company && Name |  |  | "
        "PrintByCompany",
        "&Reports > Report Names, Addresses, Info | Print Phone List for All Names |  |  | "
        "PhoneListAll",
        " | &Window |  | Create and Arrange windows | ",
        "&Window | T&ile |  | Make all open windows visible | ",
        "&Window | &Cascade |  | Stack all open windows | ",
        "&Window | &Arrange Icons |  | Align all window icons | ",
        " | &Help |  | Windows Help | ",
        "&Help | Help &On\t(Ctrl H) | Ctrl+H | View the Index of the Kenby Help file | ",
        "&Help | &About |  |  | AboutSplash",
    };
    QCOMPARE(rows, expected);
}

void TestMain::toolbarButtons()
{
    TestContext t;
    Main frame(t.ctx());
    QStringList rows;
    // isVisible() on an action reports the action's own flag, so "shown" and "hidden" are
    // meaningful even though this frame is never put on screen.
    for (QAction* action : frame.toolBar()->actions()) {
        if (action->isSeparator())
            continue;
        rows << QStringList{action->toolTip(), action->statusTip(),
                            action->isVisible() ? QStringLiteral("shown")
                                                : QStringLiteral("hidden"),
                            action->property("kenbyProcedure").toString()}
                    .join(QStringLiteral(" | "));
    }
    // Seventeen buttons: three that start procedures, thirteen record buttons and the close
    // button. Only the first three carry a procedure name, so the other rows end in an empty
    // field.
    const QStringList expected = {
        "Open Names Browse List | Open the Name/Address/Phones\nbrowse list window... | shown | "
        "BrowsePeople2",
        "Mailing Lists | Open the Mailing Lists browse window... | shown | UltraTreeMailList",
        "Call List | Open Scheduled Calls browse window... | shown | CallList",
        "Go to the First Page | Go to the First Page | shown | ",
        "Go to the Prior Page | Go to the Prior Page | shown | ",
        "Go to the Prior Record | Go to the Prior Record | shown | ",
        "Locate record | Locate record | hidden | ",
        "Go to the Next Record | Go to the Next Record | shown | ",
        "Go to the Next Page | Go to the Next Page | shown | ",
        "Go to the Last Page | Go to the Last Page | shown | ",
        "Select This Record | Select This Record | shown | ",
        "Insert a New Record | Insert a New Record | shown | ",
        "Edit This Record | Edit This Record | shown | ",
        "Delete This Record | Delete This Record | shown | ",
        "Previous value | Previous value | hidden | ",
        "Get Help | Get Help | hidden | ",
        "Close Kenby | Close Kenby | hidden | ",
    };
    QCOMPARE(rows, expected);
    // With no child window every record button is disabled, and each is a button of its own.
    const ToolbarAction all[] = {
        ToolbarAction::First,  ToolbarAction::PriorPage, ToolbarAction::Prior,
        ToolbarAction::Locate, ToolbarAction::Next,      ToolbarAction::NextPage,
        ToolbarAction::Last,   ToolbarAction::Select,    ToolbarAction::Insert,
        ToolbarAction::Change, ToolbarAction::Delete,    ToolbarAction::History,
        ToolbarAction::Help};
    // The hidden buttons Locate, History and Help are included: recordAction() must return an
    // action for them too.
    for (ToolbarAction a : all) {
        QVERIFY(frame.recordAction(a));
        QVERIFY(!frame.recordAction(a)->isEnabled());
    }
}

void TestMain::commandsFollowRegistry()
{
    TestContext t;
    Main frame(t.ctx());
    QList<QAction*> commands;
    // A std::function rather than auto, because the lambda calls itself for submenus and needs a
    // type that can be named before its body is complete.
    std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (!a->property("kenbyProcedure").toString().isEmpty())
                commands << a;
            if (QMenu* sub = a->menu())
                collect(sub->actions());
        }
    };
    collect(frame.menuBar()->actions());
    collect(frame.toolBar()->actions());
    // Eighteen menu entries plus three toolbar buttons. A procedure offered in both places, such
    // as CallList, counts twice, since the entries are gathered without removing repeats.
    QCOMPARE(commands.size(), 21);
    QAction* missing = nullptr;
    for (QAction* a : commands) {
        const QString procedure = a->property("kenbyProcedure").toString();
        // Checks both directions at once: a registered procedure must have an enabled command, and
        // an unregistered one a disabled command. The procedure name is the failure message,
        // because the loop alone would not show which command differed.
        QVERIFY2(a->isEnabled() == (ProcedureRegistry::find(procedure) != nullptr),
                 qPrintable(procedure));
        // Remembers the first disabled command for the late registration below. It stays null when
        // each command has its procedure, and that part is then skipped.
        if (!a->isEnabled() && !missing)
            missing = a;
    }
    QVERIFY(frame.commandFor(QStringLiteral("AboutSplash"))->isEnabled());
    QVERIFY(!frame.start(QStringLiteral("NoSuchProcedure")));

    // A procedure that registers after the menu was built enables its command.
    if (missing) {
        const QString procedure = missing->property("kenbyProcedure").toString();
        // The name is known to the menu but not yet to the registry, so starting it must still
        // fail.
        QVERIFY(!frame.start(procedure));
        ProcedureRegistry::add(
            {procedure, [](AppContext&) -> QWidget* { return new PlainWindow; }});
        // Carries the new registration over to the actions built earlier. The enabled check has to
        // come before trigger(), because triggering a disabled action does nothing.
        frame.refreshCommands();
        QVERIFY(missing->isEnabled());
        missing->trigger();
        // Counts subWindowList() and not the visible children: this frame was never opened, so
        // nothing inside it is visible.
        QCOMPARE(frame.area()->subWindowList().size(), 1);
        QCOMPARE(frame.area()->subWindowList().first()->widget()->objectName(), procedure);
    }
}

void TestMain::openingStartsStartupProcedures()
{
    QCOMPARE(Main::defaultStartupProcedures(),
             (QStringList{"BirthdayList", "AnniversaryList", "BrowsePeople2", "BramwellSplash"}));
    TestContext t;
    // Values that differ from the reset state, so the checks after open() prove that the reset
    // took place.
    t.ctx().globals.GloAlarmShowing = QStringLiteral("Yes");
    t.ctx().globals.GloBDaySnooze = 5;
    Main frame(t.ctx());
    QCOMPARE(frame.startupProcedures(), Main::defaultStartupProcedures());
    // The unknown name in the middle must be passed over without stopping the rest: three names
    // give two procedureStarted signals.
    frame.setStartupProcedures({"TestPlain", "NoSuchProcedure", "TestFree"});
    // The spy has to exist before open(), or it could miss signals.
    QSignalSpy started(&frame, &Main::procedureStarted);
    frame.open();
    QVERIFY(frame.isVisible());
    // The settings are loaded and the reminder state reset before any window starts.
    QCOMPARE(t.ctx().globals.GloAlarmShowing, Text<3>("No"));
    QCOMPARE(t.ctx().globals.GloBDaySnooze, 0);
    QCOMPARE(t.ini().read(QStringLiteral("Preferences"), QStringLiteral("ActivateBirthdays")),
             QStringLiteral("On"));
    // Nothing has started when open() returns; the startup procedures run later from the event
    // loop, which the QTRY_COMPARE below keeps turning.
    QCOMPARE(started.size(), 0);
    QTRY_COMPARE(started.size(), 2);
    QCOMPARE(started.at(0).at(0).toString(), QStringLiteral("TestPlain"));
    QCOMPARE(started.at(1).at(0).toString(), QStringLiteral("TestFree"));
}

void TestMain::startOpensIndependentWindows()
{
    TestContext t;
    test::OpenedFrame frame(t);
    // Two starts of the same name must give two separate windows, not bring the first one forward
    // again.
    QWidget* first = frame.launch(QStringLiteral("TestPlain"));
    QWidget* second = frame.launch(QStringLiteral("TestPlain"));
    QVERIFY(first && second && first != second);
    const QList<QMdiSubWindow*> children = visibleChildren(frame);
    QCOMPARE(children.size(), 2);
    QVERIFY(children.at(0) != children.at(1));
    // The frame names the window after the procedure that created it.
    QCOMPARE(first->objectName(), QStringLiteral("TestPlain"));
    for (QMdiSubWindow* sub : children)
        QVERIFY(sub->testAttribute(Qt::WA_DeleteOnClose));
    // Typing into one leaves the other alone; closing one leaves the other open.
    first->findChild<QLineEdit*>()->setText(QStringLiteral("one"));
    // Each window owns its entry, so text typed into one must not show up in the other.
    QVERIFY(second->findChild<QLineEdit*>()->text().isEmpty());
    QPointer<QWidget> gone(first);
    // Picks whichever child holds the first window, so the check does not depend on the order of
    // the list.
    QVERIFY(children.at(0)->widget() == first ? children.at(0)->close() : children.at(1)->close());
    // Delete-on-close destroys the window from the event loop, not inside close(), so the pointer
    // becomes null only after a wait.
    QTRY_VERIFY(!gone);
    QCOMPARE(visibleChildren(frame).size(), 1);
    QCOMPARE(visibleChildren(frame).first()->widget(), second);

    // A free-standing procedure gets a window of its own above the frame.
    QWidget* free = frame.launch(QStringLiteral("TestFree"));
    // The window has the frame as its parent and is still a top-level window, which keeps it above
    // the frame without making it an MDI child; the count of visible children therefore stays at
    // one.
    QVERIFY(free->isWindow());
    QVERIFY(free->isVisible());
    QCOMPARE(free->parentWidget(), &frame);
    QCOMPARE(visibleChildren(frame).size(), 1);
    // A procedure that opens no window starts all the same.
    QVERIFY(frame.start(QStringLiteral("TestNoWindow")));
}

void TestMain::childPlacementKept_data()
{
    // Position and size are separate expectations, because a fixed-size window stores the first
    // without the second.
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<bool>("keepsPosition");
    QTest::addColumn<bool>("keepsSize");
    QTest::newRow("resizable") << "TestPlain" << true << true;
    QTest::newRow("fixed size") << "TestFixed" << true << false;
    QTest::newRow("opted out") << "TestUnplaced" << false << false;
}

// Closes a child in one frame and starts the same procedure in a second one. The inner scope
// destroys the first frame, so only the settings in the shared context can carry the placement
// over.
void TestMain::childPlacementKept()
{
    QFETCH(QString, procedure);
    QFETCH(bool, keepsPosition);
    QFETCH(bool, keepsSize);
    TestContext t;
    // For rows that store no size, the second opening must come back at the same natural size as
    // the first.
    QSize closedSize;
    {
        test::OpenedFrame frame(t);
        // Large enough to hold a 320x210 child at 30,40, so keeping windows inside the workspace
        // does not alter the values under test.
        frame.resize(900, 700);
        frame.launch(procedure);
        QMdiSubWindow* sub = visibleChildren(frame).first();
        sub->move(30, 40);
        if (keepsSize)
            sub->resize(320, 210);
        closedSize = sub->size();
        QVERIFY(sub->close());
    }
    // The keys must be absent, not merely empty, when a window does not store them. "Maximize"
    // goes together with the position and not with the size, so a fixed-size window has it as
    // well.
    QCOMPARE(t.ini().contains(procedure, QStringLiteral("Maximize")), keepsPosition);
    QCOMPARE(t.ini().contains(procedure, QStringLiteral("XPos")), keepsPosition);
    QCOMPARE(t.ini().contains(procedure, QStringLiteral("Width")), keepsSize);
    if (keepsPosition) {
        QCOMPARE(t.ini().read(procedure, QStringLiteral("Maximize")), QStringLiteral("No"));
        QCOMPARE(t.ini().readInt(procedure, QStringLiteral("XPos")), 30);
        QCOMPARE(t.ini().readInt(procedure, QStringLiteral("YPos")), 40);
    }

    test::OpenedFrame frame(t);
    frame.resize(900, 700);
    frame.launch(procedure);
    QMdiSubWindow* sub = visibleChildren(frame).first();
    if (keepsPosition)
        QCOMPARE(sub->pos(), QPoint(30, 40));
    if (keepsSize)
        QCOMPARE(sub->size(), QSize(320, 210));
    else
        QCOMPARE(sub->size(), closedSize);

    // Maximized: only "Maximize" changes, and the window opens maximized again.
    if (keepsPosition) {
        // Maximizing changes the live geometry to fill the workspace. The stored position must
        // stay at 30, or the window would lose its normal place after being closed maximized.
        sub->showMaximized();
        QVERIFY(sub->close());
        QCOMPARE(t.ini().read(procedure, QStringLiteral("Maximize")), QStringLiteral("Yes"));
        QCOMPARE(t.ini().readInt(procedure, QStringLiteral("XPos")), 30);
        frame.launch(procedure);
        QTRY_COMPARE(visibleChildren(frame).size(), 1);
        QVERIFY(visibleChildren(frame).first()->isMaximized());
    }
}

// The same round trip as for MDI children, but through the window itself: there is no sub-window
// around it, and its position is in screen coordinates instead of workspace ones.
void TestMain::freeWindowPlacementKept()
{
    TestContext t;
    {
        test::OpenedFrame frame(t);
        QWidget* window = frame.launch(QStringLiteral("TestFree"));
        window->move(120, 90);
        window->resize(330, 170);
        QVERIFY(window->close());
    }
    QCOMPARE(t.ini().readInt(QStringLiteral("TestFree"), QStringLiteral("XPos")), 120);
    QCOMPARE(t.ini().readInt(QStringLiteral("TestFree"), QStringLiteral("Width")), 330);
    test::OpenedFrame frame(t);
    QWidget* window = frame.launch(QStringLiteral("TestFree"));
    QCOMPARE(window->pos(), QPoint(120, 90));
    QCOMPARE(window->size(), QSize(330, 170));
}

// The frame stores its own placement under the "Main" section when it closes, and the second frame
// must open with it in place of its designed size.
void TestMain::framePlacementKept()
{
    TestContext t;
    {
        test::OpenedFrame frame(t);
        frame.move(40, 50);
        frame.resize(700, 420);
        QVERIFY(frame.close());
    }
    QCOMPARE(t.ini().read(QStringLiteral("Main"), QStringLiteral("Maximize")),
             QStringLiteral("No"));
    QCOMPARE(t.ini().readInt(QStringLiteral("Main"), QStringLiteral("XPos")), 40);
    QCOMPARE(t.ini().readInt(QStringLiteral("Main"), QStringLiteral("Height")), 420);
    test::OpenedFrame frame(t);
    QCOMPARE(frame.pos(), QPoint(40, 50));
    QCOMPARE(frame.size(), QSize(700, 420));
}

// Calls close(), hide() and show() on the inner widget, not on the sub-window around it, so it
// tests that the frame makes the sub-window follow its content.
void TestMain::childClosingItself()
{
    TestContext t;
    test::OpenedFrame frame(t);
    frame.resize(900, 700);
    QWidget* window = frame.launch(QStringLiteral("TestPlain"));
    // A guarded pointer, because the sub-window is destroyed during the test and its disappearance
    // is itself checked.
    QPointer<QMdiSubWindow> sub = visibleChildren(frame).first();
    sub->move(25, 35);

    // Refused: nothing changes.
    static_cast<PlainWindow*>(window)->refuseClose = true;
    QVERIFY(!window->close());
    // Lets any deferred reaction to the close attempt run first; otherwise a sub-window about to
    // disappear would still pass.
    QCoreApplication::processEvents();
    QVERIFY(sub && sub->isVisible());

    // A window that hides itself takes its child window out of sight, and back.
    window->hide();
    QVERIFY(sub && !sub->isVisible());
    window->show();
    QVERIFY(sub->isVisible());

    static_cast<PlainWindow*>(window)->refuseClose = false;
    // The inner widget accepts this time, so the sub-window must go too instead of staying behind
    // as an empty frame.
    QVERIFY(window->close());
    QTRY_VERIFY(!sub);
    QVERIFY(frame.area()->subWindowList().isEmpty());
    // The placement is stored even when the close came from the content and not from the
    // sub-window.
    QCOMPARE(t.ini().readInt(QStringLiteral("TestPlain"), QStringLiteral("XPos")), 25);

    // A window that hid itself before it was shown stays out of sight until it shows itself.
    QWidget* hidden = frame.launch(QStringLiteral("TestHidden"));
    // The hidden window already has its sub-window in the area; visibleChildren() would leave it
    // out, so the full list is used.
    QCOMPARE(frame.area()->subWindowList().size(), 1);
    QVERIFY(!frame.area()->subWindowList().first()->isVisible());
    hidden->show();
    QVERIFY(frame.area()->subWindowList().first()->isVisible());
    QVERIFY(hidden->close());
    QTRY_VERIFY(frame.area()->subWindowList().isEmpty());

    // Minimizing is no closing; a minimized window that closes itself goes all the same.
    window = frame.launch(QStringLiteral("TestPlain"));
    sub = visibleChildren(frame).first();
    sub->showMinimized();
    QCoreApplication::processEvents();
    // The events have run, and the sub-window must be neither closed nor out of sight just because
    // it was minimized.
    QVERIFY(sub && sub->isVisible());
    QVERIFY(window->close());
    QTRY_VERIFY(!sub);
}

void TestMain::recordButtonsFollowActiveChild()
{
    TestContext t;
    test::OpenedFrame frame(t);
    QAction* insert = frame.recordAction(ToolbarAction::Insert);
    QAction* next = frame.recordAction(ToolbarAction::Next);
    QAction* remove = frame.recordAction(ToolbarAction::Delete);

    // The cast is valid because launch() returns the procedure's own widget and the TestClient
    // factory creates a ClientWindow.
    auto* client = static_cast<ClientWindow*>(frame.launch(QStringLiteral("TestClient")));
    QMdiSubWindow* clientSub = visibleChildren(frame).first();
    // Activated explicitly, since the buttons follow the active child and not the one opened last.
    frame.area()->setActiveSubWindow(clientSub);
    QTRY_VERIFY(insert->isEnabled());
    QVERIFY(next->isEnabled());
    QVERIFY(!remove->isEnabled());
    insert->trigger();
    remove->trigger(); // disabled: not handed on
    QCOMPARE(client->pressed, QList<ToolbarAction>{ToolbarAction::Insert});

    // The client announces a change.
    client->supported = ToolbarAction::Delete;
    ToolbarHub::notifyChanged(client);
    QVERIFY(remove->isEnabled());
    QVERIFY(!insert->isEnabled());

    // A child that does not work with the toolbar disables the buttons while it is active.
    frame.launch(QStringLiteral("TestPlain"));
    // The newest child, as the list is in creation order.
    QMdiSubWindow* plainSub = frame.area()->subWindowList().last();
    frame.area()->setActiveSubWindow(plainSub);
    QTRY_VERIFY(!remove->isEnabled());
    // A change announced by an inactive client does not reach the buttons.
    ToolbarHub::notifyChanged(client);
    QVERIFY(!remove->isEnabled());
    // Going back to the client must bring its current set back without a new notification.
    frame.area()->setActiveSubWindow(clientSub);
    QTRY_VERIFY(remove->isEnabled());

    // No child window left: all disabled.
    frame.area()->closeAllSubWindows();
    QTRY_VERIFY(!remove->isEnabled());
}

// Closing the frame has to go through its children first: one refusal stops it, and a frame that
// stays open must not have stored its placement.
void TestMain::closingClosesChildren()
{
    TestContext t;
    test::OpenedFrame frame(t);
    // Guarded pointers, because a successful close destroys the children.
    QPointer<QWidget> a = frame.launch(QStringLiteral("TestPlain"));
    QPointer<QWidget> b = frame.launch(QStringLiteral("TestClient"));
    QPointer<QWidget> free = frame.launch(QStringLiteral("TestFree"));

    // A child that refuses keeps the frame open.
    static_cast<PlainWindow*>(b.data())->refuseClose = true;
    QVERIFY(!frame.close());
    QVERIFY(frame.isVisible());
    QVERIFY(b && b->isVisible());
    // A refused close leaves no "Main" entry behind. Nothing is checked about the plain window
    // here, as it may have been asked before the one that refused.
    QVERIFY(!t.ini().contains(QStringLiteral("Main"), QStringLiteral("XPos")));

    static_cast<PlainWindow*>(b.data())->refuseClose = false;
    QVERIFY(frame.close());
    QVERIFY(!frame.isVisible());
    QTRY_VERIFY(!a && !b);
    // The free-standing window may be destroyed or merely hidden; both count as closed.
    QVERIFY(!free || !free->isVisible());
    QVERIFY(t.ini().contains(QStringLiteral("Main"), QStringLiteral("XPos")));
    // The children's placements are stored along with the frame's, although nobody closed them one
    // by one.
    QVERIFY(t.ini().contains(QStringLiteral("TestClient"), QStringLiteral("XPos")));
}

// Three ways out must end alike, with the frame out of sight, the child destroyed and the
// placement stored: 0 is the Exit command, 1 is endSession(), 2 is the application's aboutToQuit
// signal. Each round has a context of its own, so settings written by one way cannot satisfy the
// next.
void TestMain::exitAndSessionEnd()
{
    for (int way = 0; way < 3; ++way) {
        TestContext t;
        test::OpenedFrame frame(t);
        QPointer<QWidget> child = frame.launch(QStringLiteral("TestPlain"));
        // The signal is emitted by name through the meta-object, so its handlers run without the
        // application really quitting and the test run goes on. The direct connection makes them
        // finish before the next line.
        if (way == 0)
            findAction(frame.menuBar()->actions(), QStringLiteral("E&xit\t(Alt F4)"))->trigger();
        else if (way == 1)
            frame.endSession();
        else
            QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
        // The number of the way is the message, as the three rounds share these checks.
        QVERIFY2(!frame.isVisible(), qPrintable(QString::number(way)));
        QTRY_VERIFY(!child);
        QVERIFY(t.ini().contains(QStringLiteral("Main"), QStringLiteral("Maximize")));
    }
}

void TestMain::editCommandsActOnFocus()
{
    TestContext t;
    test::OpenedFrame frame(t);
    frame.activateWindow();
    // focusWidget() stays null while no window of the application is active, so the focus steps
    // below need an active frame first.
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QWidget* window = frame.launch(QStringLiteral("TestPlain"));
    auto* edit = window->findChild<QLineEdit*>();
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    edit->setText(QStringLiteral("Acme Widgets"));
    // Four characters from position 0 select "Acme".
    edit->setSelection(0, 4);

    const QList<QAction*> menus = frame.menuBar()->actions();
    findAction(menus, QStringLiteral("&Copy"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Acme"));
    // Copying left the selection in place, so Cut removes the same four characters and leaves "
    // Widgets" with its leading space.
    findAction(menus, QStringLiteral("Cu&t"))->trigger();
    QCOMPARE(edit->text(), QStringLiteral(" Widgets"));
    // Paste inserts at the cursor, so moving it to the end gives " WidgetsAcme".
    edit->setCursorPosition(edit->text().size());
    findAction(menus, QStringLiteral("&Paste"))->trigger();
    QCOMPARE(edit->text(), QStringLiteral(" WidgetsAcme"));

    // Opened from the keyboard (Alt+E), the menu bar has the focus while the command runs: the
    // command still acts on the entry.
    edit->setText(QStringLiteral("Kenby Cards"));
    // Five characters from position 6 select "Cards".
    edit->setSelection(6, 5);
    QTest::keyClick(frame.menuBar(), Qt::Key_E, Qt::AltModifier);
    // The key press must have opened the Edit menu before C can be sent to it, where it picks Copy
    // by its mnemonic.
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_C);
    QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("Cards"));
    // Takes the focus away without opening a menu. Cut must still reach the entry that had the
    // focus before and remove "Cards" from it.
    frame.menuBar()->setFocus(Qt::MenuBarFocusReason);
    QVERIFY(!edit->hasFocus());
    findAction(menus, QStringLiteral("Cu&t"))->trigger();
    QCOMPARE(edit->text(), QStringLiteral("Kenby "));
}

void TestMain::tileKeepsWindowsInside()
{
    TestContext t;
    test::OpenedFrame frame(t);
    frame.resize(900, 700);
    // Windows that cannot shrink to a third of the frame, as the browses.
    for (int i = 0; i < 3; ++i) {
        frame.launch(QStringLiteral("TestPlain"));
        // Two such windows need 1120 pixels side by side or 840 one above the other, more than the
        // 900x700 frame offers, so tiling can keep them inside only by letting them overlap.
        frame.area()->subWindowList().constLast()->setMinimumSize(560, 420);
    }
    findAction(frame.menuBar()->actions(), QStringLiteral("T&ile"))->trigger();
    // Sub-windows are children of the viewport, so their geometry can be compared with its rect
    // directly.
    const QRect space = frame.area()->viewport()->rect();
    const QList<QMdiSubWindow*> children = visibleChildren(frame);
    QCOMPARE(children.size(), 3);
    for (QMdiSubWindow* sub : children)
        QVERIFY2(space.contains(sub->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                 .arg(sub->x())
                                                                 .arg(sub->y())
                                                                 .arg(sub->width())
                                                                 .arg(sub->height())));
}

// A child window whose own place would run past the workspace's edge opens wholly inside it; a
// place the user stored is kept.
void TestMain::childOpensInsideWorkspace_data()
{
    // Columns: the procedures to start in order, whether TestFar has a stored place beforehand,
    // and the size of the frame.
    QTest::addColumn<QStringList>("procedures");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QSize>("frameSize");
    QTest::newRow("own place") << QStringList{"TestFar"} << false << QSize(900, 700);
    // The same window and frame as the row above; only the stored place differs, and it must win
    // over the correction.
    QTest::newRow("stored place") << QStringList{"TestFar"} << true << QSize(900, 700);
    // A frame narrower than the names: the workspace's scroll bars may come only once the
    // categories have been placed at its bottom edge, and then cover the window's foot.
    QTest::newRow("below names too wide")
        << QStringList{"BrowsePeople2", "BrowseCategory"} << false << QSize(600, 400);
}

void TestMain::childOpensInsideWorkspace()
{
    QFETCH(QStringList, procedures);
    QFETCH(bool, stored);
    QFETCH(QSize, frameSize);
    TestContext t;
    if (stored) {
        // Written before the frame exists, as if left by an earlier run. With a width of 260 the
        // window ends at 650 + 260 = 910, past the 900 of the frame, so it shows that a stored
        // place is kept even when it runs over the edge.
        t.ini().write(QStringLiteral("TestFar"), QStringLiteral("XPos"), QStringLiteral("650"));
        t.ini().write(QStringLiteral("TestFar"), QStringLiteral("YPos"), QStringLiteral("420"));
    }
    test::OpenedFrame frame(t);
    frame.resize(frameSize);
    // Each window opens on a frame laid out anew, as it does for a user.
    for (const QString& procedure : procedures) {
        QCoreApplication::processEvents();
        frame.launch(procedure);
    }
    for (QMdiSubWindow* sub : visibleChildren(frame)) {
        // A window larger than the workspace cannot lie inside it.
        const auto fits = [&] {
            // boundedTo() takes the smaller width and the smaller height, so the result equals the
            // window's own size only when neither is too large. A 620x300 window in a 600x350
            // space gives 600x300, which differs, so it does not fit.
            return sub->size().boundedTo(sub->parentWidget()->size()) == sub->size();
        };
        // Builds the failure message from the geometry at the moment it is called, so it shows the
        // place the window ended up in.
        const auto where = [&] {
            return QStringLiteral("%1 %2,%3 %4x%5 in %6x%7")
                .arg(sub->objectName())
                .arg(sub->x())
                .arg(sub->y())
                .arg(sub->width())
                .arg(sub->height())
                .arg(sub->parentWidget()->width())
                .arg(sub->parentWidget()->height());
        };
        // Three cases: a stored place must match exactly, a window that fits must end up wholly
        // inside, and one that is too large is not checked. The second case waits, because scroll
        // bars can shrink the viewport after the window has been placed.
        if (stored)
            QCOMPARE(sub->pos(), QPoint(650, 420));
        else if (fits())
            QTRY_VERIFY2(sub->parentWidget()->rect().contains(sub->geometry()),
                         qPrintable(where()));
    }
}

// A report started from a form (modal) opens its preview while the form is up; once the form
// closes, the preview is in front, not under the window the form was opened from.
void TestMain::childStartedFromModalComesForward()
{
    TestContext t;
    test::OpenedFrame frame(t);
    frame.resize(900, 700);
    frame.launch(QStringLiteral("TestPlain"));
    QMdiSubWindow* opener = frame.area()->subWindowList().constLast();
    frame.area()->setActiveSubWindow(opener);
    QTRY_COMPARE(frame.area()->activeSubWindow(), opener);
    QDialog form(opener->widget());
    // Set from inside the form's event loop; if it is still null afterwards, the procedure was
    // never launched.
    QWidget* started = nullptr;
    // exec() blocks, so the start is queued beforehand and runs once the form's own event loop is
    // turning. The new child thus opens while the form is still modal, and accept() then lets
    // exec() return.
    QTimer::singleShot(0, &form, [&] {
        started = frame.launch(QStringLiteral("TestPlain"));
        form.accept();
    });
    form.exec();
    QVERIFY(started);
    // The browse takes the focus back to its list, as it does after its form, and then the
    // window manager makes the frame active again.
    opener->widget()->findChild<QLineEdit*>()->setFocus();
    frame.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &frame);
    // There may be no active sub-window for a moment while the activation settles, so the
    // expression guards against null while it is polled.
    QTRY_COMPARE(frame.area()->activeSubWindow() ? frame.area()->activeSubWindow()->widget()
                                                 : nullptr,
                 started);
    QTest::qWait(50); // the frame's own activation after the form has come and gone
    // The earlier check passes as soon as the right window is active once; repeating it after the
    // wait catches a late activation that puts the opener back in front.
    QCOMPARE(frame.area()->activeSubWindow()->widget(), started);
    // In stacking order the last entry is the topmost, so the window must be on top as well as
    // active.
    QCOMPARE(frame.area()->subWindowList(QMdiArea::StackingOrder).constLast()->widget(), started);
}

void TestMain::arrangeIcons()
{
    TestContext t;
    test::OpenedFrame frame(t);
    frame.resize(900, 700);
    frame.launch(QStringLiteral("TestPlain"));
    frame.launch(QStringLiteral("TestPlain"));
    const QList<QMdiSubWindow*> children = visibleChildren(frame);
    for (QMdiSubWindow* sub : children) {
        sub->showMinimized();
        // Moves both icons to the same spot away from the bottom edge, so the command has to place
        // them itself.
        sub->move(200, 100);
    }
    findAction(frame.menuBar()->actions(), QStringLiteral("&Arrange Icons"))->trigger();
    const int bottom = frame.area()->viewport()->height();
    // QRect::bottom() is top + height - 1, hence the + 1: an icon 30 high at y 470 has its bottom
    // at 499 and touches an edge at 500.
    QCOMPARE(children.at(0)->geometry().bottom() + 1, bottom);
    QCOMPARE(children.at(0)->x(), 0);
    QCOMPARE(children.at(1)->geometry().bottom() + 1, bottom);
    // The icons stand side by side without a gap, the second starting where the first ends.
    QCOMPARE(children.at(1)->x(), children.at(0)->width());
}

void TestMain::printSetupUsesOnePrinter()
{
    TestContext t;
    Main frame(t.ctx());
    QPrinter* seen = nullptr;
    // Set up before the trigger, because the modal dialog blocks the command until it is answered.
    // Rejecting it ends the dialog without applying a choice.
    test::answerNextModal<QPrintDialog>([&seen](QPrintDialog* dialog) {
        seen = dialog->printer();
        dialog->reject();
    });
    findAction(frame.menuBar()->actions(), QStringLiteral("&Print Setup ..."))->trigger();
    // The dialog must work on the shared printer itself and not on a copy, or a choice made there
    // would not reach code that prints through PrinterSetup.
    QCOMPARE(seen, &PrinterSetup::printer());
    QCOMPARE(&PrinterSetup::printer(), &PrinterSetup::printer());
}

// Creates the QApplication that the widgets need and runs the slots. The generated moc file is
// included after it because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestMain)
#include "tst_main.moc"
