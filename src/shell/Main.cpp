/*
 * Runs the program's main frame: its menus and toolbar, the workspace of child windows, and the
 * start and close of procedures. A command carries a procedure name to start(), and launch() asks
 * the registry for the window and places it in the workspace or on its own above the frame. The
 * record buttons follow the current child window through its ToolbarClient interface. Closing asks
 * the procedure windows first, and only when they all agree does the frame store its place and
 * quit. Two event-filter helpers keep window order and text selection right around modal windows
 * and the menu bar.
 */
#include "shell/Main.h"

#include "context/ProcedureRegistry.h"
#include "platform/ProfileFile.h"
#include "shell/AboutSplash.h"
#include "shell/BramwellSplash.h"
#include "shell/ChildWindow.h"
#include "shell/Preferences.h"
#include "shell/Session.h"
#include "widgets/DialogUnits.h"
#include "widgets/Help.h"
#include "widgets/PrinterSetup.h"
#include "widgets/Resources.h"
#include "widgets/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSessionManager>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>

namespace kenby {

namespace {

// The shell's own procedures. They are registered here, with the frame, because the shell library
// is linked by need and a registrar alone in a file of its own would be left out.
const ProcedureRegistrar splashProcedure(
    "BramwellSplash", [](AppContext&) -> QWidget* { return new BramwellSplash; }, false);
const ProcedureRegistrar aboutProcedure(
    "AboutSplash", [](AppContext&) -> QWidget* { return new AboutSplash; }, false);
const ProcedureRegistrar preferencesProcedure("Preferences", [](AppContext& ctx) -> QWidget* {
    return new Preferences(ctx);
});

// Serves both as the frame's object name and as the section its placement is stored under, so a
// change here loses the stored place.
const QString kMain = QStringLiteral("Main");
// Ties an action to the procedure it starts; commandFor() and refreshCommands() read it back.
const char* const kProcedureProperty = "kenbyProcedure";

QIcon icon(const QString& name)
{
    return name.isEmpty() ? QIcon() : Resources::icon(name);
}

// A child window started from a modal window (a report from the name form) would end under the
// window the modal one was opened from: closing the modal window gives that one the focus back.
// This brings the child forward once the modal window has gone and the frame is active again.
class ForwardAfterModal final : public QObject {
public:
    // The child is the QObject parent, so the helper and its pending timers go when the child
    // does. The loop level is taken here, while the modal window's loop is still running: with the
    // program's loop at 1 and the modal exec() at 2, m_level is 2, and bringForward() waits until
    // the level is back at 1.
    ForwardAfterModal(QWidget* modal, QMdiSubWindow* child, QWidget* frame)
        : QObject(child)
        , m_modal(modal)
        , m_child(child)
        , m_frame(frame)
        , m_level(QThread::currentThread()->loopLevel())
    {
        modal->installEventFilter(this);
        frame->installEventFilter(this);
        connect(modal, &QObject::destroyed, this, [this] { gone(); });
    }
    ~ForwardAfterModal() override
    {
        if (m_modal)
            m_modal->removeEventFilter(this);
        if (m_frame)
            m_frame->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_modal && (event->type() == QEvent::Hide || event->type() == QEvent::Close))
            gone();
        else if (watched == m_frame && event->type() == QEvent::WindowActivate && m_gone)
            QTimer::singleShot(0, this, [this] { bringForward(); });
        // The helper only watches: true here would keep the event from the modal window or the
        // frame.
        return false;
    }

private:
    // Hiding, closing and destruction can all report the same end, so only the first one counts.
    void gone()
    {
        if (m_gone)
            return;
        m_gone = true;
        if (m_modal)
            m_modal->removeEventFilter(this);
        // The frame may be active already, or become so only later (the window manager's turn).
        QTimer::singleShot(0, this, [this] { bringForward(); });
        // A limit of five seconds: if the frame has not become active by then, the helper gives
        // up, so that the child does not jump forward long after the modal window was left.
        QTimer::singleShot(5000, this, [this] { deleteLater(); });
    }
    // Once the frame is the active window again and the modal window's own event loop has
    // returned (its caller takes the focus back as it ends), and then only once.
    void bringForward()
    {
        // Both gone() and each activation of the frame queue a call, so several may be pending;
        // m_done lets one through. When the frame is not active yet nothing is queued again here,
        // as its next WindowActivate does that.
        if (m_done || QApplication::activeWindow() != m_frame)
            return;
        // The modal window is hidden before its exec() returns. Acting now would let its caller
        // take the focus back afterwards, so this looks again every 10 ms until that loop has
        // ended.
        if (QThread::currentThread()->loopLevel() >= m_level) {
            QTimer::singleShot(10, this, [this] { bringForward(); });
            return;
        }
        m_done = true;
        // Scheduled before the checks below, so that the helper also goes when the child has
        // meanwhile been closed, hidden or taken out of the workspace.
        deleteLater();
        if (!m_child || !m_child->isVisible() || !m_child->mdiArea())
            return;
        if (m_child->mdiArea()->activeSubWindow() != m_child)
            m_child->mdiArea()->setActiveSubWindow(m_child);
        m_child->raise();
        // The focus too: the frame, activated once more, gives it back to the window that had it.
        QWidget* content = m_child->widget();
        // Focus already inside the content is left where it is. Otherwise it goes to the widget
        // the content remembers as its focus widget, or to the content itself when there is none.
        if (content && !content->isAncestorOf(QApplication::focusWidget()))
            (content->focusWidget() ? content->focusWidget() : content)->setFocus();
    }

    QPointer<QWidget> m_modal;
    QPointer<QMdiSubWindow> m_child;
    QPointer<QWidget> m_frame;
    int m_level; // the event loops running when the child window opened
    bool m_gone = false;
    bool m_done = false;
};

} // namespace

// An entry drops its selection when the menu bar takes the focus (Alt, F10): kept here, it is
// what the Edit menu's Cut and Copy act on, as they would from the mouse.
class SelectionKeeper final : public QObject {
public:
    explicit SelectionKeeper(QObject* parent)
        : QObject(parent)
    {
        // Installed on the application, so one filter sees the events of every entry, including
        // those in windows opened later.
        qApp->installEventFilter(this);
    }
    // Puts the kept selection back if it belongs to this entry and nothing is selected there now.
    // It is dropped in either case, so one kept selection serves one command at most.
    void restore(QLineEdit* line)
    {
        if (line == m_line && m_start >= 0 && !line->hasSelectedText())
            line->setSelection(m_start, m_length);
        m_start = -1;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An application filter runs before the entry's own handler, so the selection can still be
        // read here. With "cd" selected in "abcdef", m_start becomes 2 and m_length 2.
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() == Qt::MenuBarFocusReason) {
            if (auto* line = qobject_cast<QLineEdit*>(watched); line && line->hasSelectedText()) {
                m_line = line;
                m_start = line->selectionStart();
                m_length = int(line->selectedText().size());
            }
        } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
            // Typed or clicked in meanwhile: the kept selection no longer stands.
            if (watched == m_line)
                m_start = -1;
        }
        return false;
    }

private:
    QPointer<QLineEdit> m_line;
    // -1 means that no selection is kept.
    int m_start = -1;
    int m_length = 0;
};

namespace {

// Whether the Edit menu's commands can act on the widget: an entry that can cut, copy and paste.
bool isEditor(const QWidget* w)
{
    // The test goes by the meta-object, so any widget class with a paste() slot counts, QTextEdit
    // as well as QLineEdit. A null widget gives false.
    return w && !qobject_cast<const QMenuBar*>(w) && !qobject_cast<const QMenu*>(w) &&
           w->metaObject()->indexOfMethod("paste()") >= 0;
}

bool keepsPlacement(const QWidget* window)
{
    // A property that was never set reads as false, so a window keeps its placement unless it is
    // marked otherwise.
    return !window->property("kenbyNoPlacement").toBool();
}

bool resizable(const QWidget* window)
{
    // setFixedSize() gives both limits the same value, so equal limits mean a window the user
    // cannot resize.
    return window->minimumSize() != window->maximumSize();
}

} // namespace

// Builds the whole frame without showing it; open() does that. The context must outlive the frame,
// which keeps a reference to it and enters itself there as the starter of procedures.
Main::Main(AppContext& context, QWidget* parent)
    : QMainWindow(parent)
    , m_context(context)
    , m_area(new QMdiArea(this))
    , m_startup(defaultStartupProcedures())
{
    Resources::init();
    setObjectName(kMain);
    // A card file shared on a server is named, so that a team member sees which one is open.
    setWindowTitle(context.db.isPostgres()
                       ? QStringLiteral("Kenby - %1").arg(context.db.store().describe())
                       : QStringLiteral("Kenby"));
    // The other stations' news is read as it comes even while no list follows it, so that it
    // never piles up unread at the server.
    if (context.db.isPostgres())
        context.db.watcher();
    // The program's icon, also for every window that brings none of its own.
    QApplication::setWindowIcon(icon(QStringLiteral("kenby")));
    setWindowIcon(QApplication::windowIcon());
    // Closing must not delete the frame: closeEvent() still calls quit() afterwards, and the
    // aboutToQuit handler reads m_closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_selectionKeeper = new SelectionKeeper(this);
    // Remembers the last entry that had the focus. The menu bar is no editor, so it leaves
    // m_lastEditor alone when it takes the focus, and focusedEditor() can still find the entry.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (isEditor(now))
            m_lastEditor = now;
    });

    // The child windows take the program's window font from the frame's workspace.
    m_area->setObjectName(QStringLiteral("Workspace"));
    m_area->setFont(Fonts::standard());
    m_area->setBackground(QColor(0x8c, 0x97, 0xa4));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_area);
    statusBar()->setSizeGripEnabled(true);

    // Both builders must run before the two updates: they fill m_commands and m_record, which the
    // updates go through.
    buildMenus();
    buildToolBar();
    refreshCommands();
    updateRecordButtons();

    connect(m_area, &QMdiArea::subWindowActivated, this, &Main::updateRecordButtons);
    // A window reports here when its set of actions changes. Only the current child's set shows on
    // the toolbar, so news from the others is ignored; they are read when they become current.
    connect(&ToolbarHub::instance(), &ToolbarHub::changed, this, [this](QWidget* window) {
        const QMdiSubWindow* sub = m_area->currentSubWindow();
        if (sub && sub->widget() == window)
            updateRecordButtons();
    });
    connect(qApp, &QGuiApplication::commitDataRequest, this, &Main::commitData);
    // Covers a quit that did not start with closing the frame: the windows are still asked to
    // close and placements are stored. After a normal close m_closed is set and there is nothing
    // left to do.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_closed)
            endSession();
    });

    // The size is in dialog units, so it follows the standard font. It is only a starting size:
    // open() centres it and then lets a stored placement take over.
    resize(DialogUnits(Fonts::standard()).size(527, 325));
    Help::installHelpKey();
    Help::keepPlacementIn(&m_context.ini);
    m_context.starter = this;
}

Main::~Main()
{
    // The windows are destroyed after the frame's own part: they must no longer report to it.
    disconnect(m_area, nullptr, this, nullptr);
    disconnect(&ToolbarHub::instance(), nullptr, this, nullptr);
    // Free-standing windows are children of the frame and are deleted by the base class
    // destructor, when m_freeWindows no longer exists. Without this their Hide events and
    // destroyed signals would still reach code that uses it.
    for (auto it = m_freeWindows.cbegin(); it != m_freeWindows.cend(); ++it) {
        it.key()->removeEventFilter(this);
        disconnect(it.key(), nullptr, this, nullptr);
    }
    // Only an entry that is still this frame's own is cleared, so another frame that has entered
    // itself since is left in place.
    if (m_context.starter == this)
        m_context.starter = nullptr;
    if (Help::placementSettings() == &m_context.ini)
        Help::keepPlacementIn(nullptr);
}

QStringList Main::defaultStartupProcedures()
{
    // The windows open in this order, the splash last. A name that is not registered is passed
    // over in startStartupProcedures().
    return {QStringLiteral("BirthdayList"), QStringLiteral("AnniversaryList"),
            QStringLiteral("BrowsePeople2"), QStringLiteral("BramwellSplash")};
}

void Main::open()
{
    // Centred on the screen until a position is stored.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The rectangle starts at 0,0 and is moved by its centre: a frame of 800 x 600 on a free
        // area of 1920 x 1080 at the origin lands at 560,240. The free area leaves out panels and
        // docks where the platform reports them.
        QRect r(QPoint(), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    // Comes after the centring, so that a stored place wins over it.
    WindowPlacement::restore(this, m_context.ini, kMain);
    Session::frameOpening(m_context);
    show();
    // The startup windows open once the frame is on the screen, above it.
    QTimer::singleShot(0, this, &Main::startStartupProcedures);
}

void Main::startStartupProcedures()
{
    for (const QString& procedure : std::as_const(m_startup))
        if (ProcedureRegistry::find(procedure))
            start(procedure);
}

// ---------------------------------------------------------------------------------------------
// Menus and toolbar

QMenu* Main::addMenu(QMenu* parent, const QString& text, const QString& tip)
{
    // Without a parent the menu goes on the menu bar, otherwise it becomes a submenu. The object
    // name is the text without its access-key marks: "&File" becomes "File".
    QMenu* menu = parent ? parent->addMenu(text) : menuBar()->addMenu(text);
    menu->setObjectName(QString(text).remove(QLatin1Char('&')));
    menu->menuAction()->setStatusTip(tip);
    menu->setToolTipsVisible(false);
    // Registration is looked up again whenever a menu opens, so its commands match the registry at
    // that moment.
    connect(menu, &QMenu::aboutToShow, this, &Main::refreshCommands);
    return menu;
}

// Adds a menu item that starts a procedure. It joins m_commands, so refreshCommands() disables it
// while its procedure is not registered. An empty key sets no shortcut, and an empty icon name
// gives no icon.
QAction* Main::addCommand(QMenu* menu, const QString& text, const QString& procedure,
                          const QString& tip, const QKeySequence& key, const QString& iconName)
{
    QAction* action = menu->addAction(icon(iconName), text);
    action->setStatusTip(tip);
    action->setShortcut(key);
    action->setProperty(kProcedureProperty, procedure);
    // The name is captured by value, since the parameter is gone by the time the action is
    // triggered.
    connect(action, &QAction::triggered, this, [this, procedure] { start(procedure); });
    m_commands << action;
    return action;
}

// Adds an item that calls the frame itself. It stays out of m_commands, so the registry has no say
// in whether it is enabled.
QAction* Main::addAction(QMenu* menu, const QString& text, const QString& tip,
                         const QKeySequence& key, const QString& iconName, void (Main::*slot)())
{
    QAction* action = menu->addAction(icon(iconName), text);
    action->setStatusTip(tip);
    action->setShortcut(key);
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    return action;
}

void Main::buildMenus()
{
    QMenu* file = addMenu(nullptr, QStringLiteral("&File"));
    addAction(file, QStringLiteral("&Print Setup ..."), QStringLiteral("Setup printer"), {},
              QStringLiteral("printer"), &Main::printSetup);
    QMenu* transfer = addMenu(file, QStringLiteral("&Import/Export"));
    transfer->menuAction()->setIcon(icon(QStringLiteral("transfer")));
    addCommand(transfer, QStringLiteral("&Export All"), QStringLiteral("Export"));
    addCommand(transfer, QStringLiteral("Export By &Category"), QStringLiteral("ExportByCategory"));
    addCommand(transfer, QStringLiteral("Export By &Mailing List"),
               QStringLiteral("ExportByMailingList"));
    addCommand(transfer, QStringLiteral("Export By &Update Time"),
               QStringLiteral("ExportByUpdateTime"));
    transfer->addSeparator();
    addCommand(transfer, QStringLiteral("&Import"), QStringLiteral("Import"));
    file->addSeparator();
    QAction* exit =
        addAction(file, QStringLiteral("E&xit\t(Alt F4)"), QStringLiteral("Exit this application"),
                  QKeySequence(Qt::ALT | Qt::Key_F4), QStringLiteral("exit"), nullptr);
    // Connected by hand because QWidget::close() returns bool and does not fit the slot type
    // addAction() takes. Going through close() means that Exit asks the open windows just as the
    // title bar does.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = addMenu(nullptr, QStringLiteral("&Edit"));
    addAction(edit, QStringLiteral("Cu&t"), QStringLiteral("Remove item to Windows Clipboard"), {},
              QStringLiteral("cut"), &Main::cut);
    addAction(edit, QStringLiteral("&Copy"), QStringLiteral("Copy item to Windows Clipboard"), {},
              QStringLiteral("copy"), &Main::copy);
    addAction(edit, QStringLiteral("&Paste"), QStringLiteral("Paste contents of Windows Clipboard"),
              {}, QStringLiteral("paste"), &Main::paste);
    edit->addSeparator();
    addCommand(edit, QStringLiteral("Pre&ferences"), QStringLiteral("Preferences"), {}, {},
               QStringLiteral("preferences"));

    QMenu* browse = addMenu(nullptr, QStringLiteral("&Browse"));
    // Qt shows what follows the tab in the menu's shortcut column. It is text only; the working
    // shortcut is the key sequence, so the two must be changed together.
    addCommand(browse, QStringLiteral("&Names,  Addresses, & Info\t(Ctrl N)"),
               QStringLiteral("BrowsePeople2"), QStringLiteral("Browse Names, Addresses, Info"),
               QKeySequence(Qt::CTRL | Qt::Key_N), QStringLiteral("names"));
    addCommand(browse, QStringLiteral("&Mailing Lists\t(Ctrl M)"),
               QStringLiteral("UltraTreeMailList"), {}, QKeySequence(Qt::CTRL | Qt::Key_M),
               QStringLiteral("mail"));
    addCommand(browse, QStringLiteral("Call &List\t(Ctrl L)"), QStringLiteral("CallList"), {},
               QKeySequence(Qt::CTRL | Qt::Key_L), QStringLiteral("phone"));
    browse->addSeparator();
    QMenu* maintenance = addMenu(browse, QStringLiteral("Main&tenance"));
    maintenance->menuAction()->setIcon(icon(QStringLiteral("maintenance")));
    addCommand(maintenance, QStringLiteral("&Categories"), QStringLiteral("BrowseCategory"),
               QStringLiteral("Browse Categories for People"), {}, QStringLiteral("categories"));
    addCommand(maintenance, QStringLiteral("Ma&ss Company Name Change"),
               QStringLiteral("MassChange"));
    addCommand(maintenance, QStringLiteral("Find &Duplicates"), QStringLiteral("FindDuplicates"),
               QStringLiteral("Find people entered twice, merge them, undo a merge"));

    QMenu* reports = addMenu(nullptr, QStringLiteral("&Reports"), QStringLiteral("Report data"));
    addCommand(reports, QStringLiteral("&Custom Reports\t(Ctrl R)"),
               QStringLiteral("CustomReports"), {}, QKeySequence(Qt::CTRL | Qt::Key_R),
               QStringLiteral("reports"));
    QMenu* listings = addMenu(reports, QStringLiteral("Report Names, Addresses, Info"));
    listings->menuAction()->setIcon(icon(QStringLiteral("listing")));
    // A doubled ampersand shows as a single one, while a lone one marks the access key.
    addCommand(listings, QStringLiteral("Print All by &Names && Addresses"),
               QStringLiteral("PrintInfoByLName"));
    addCommand(listings, QStringLiteral("Print All Grouped by &Category && Name"),
               QStringLiteral("PrintByCategoryNm"));
    addCommand(listings, QStringLiteral("Print All Grouped by &Company && Name"),
               QStringLiteral("PrintByCompany"));
    addCommand(listings, QStringLiteral("Print Phone List for All Names"),
               QStringLiteral("PhoneListAll"));

    m_windowMenu =
        addMenu(nullptr, QStringLiteral("&Window"), QStringLiteral("Create and Arrange windows"));
    addAction(m_windowMenu, QStringLiteral("T&ile"),
              QStringLiteral("Make all open windows visible"), {}, QStringLiteral("tile"),
              &Main::tile);
    addAction(m_windowMenu, QStringLiteral("&Cascade"), QStringLiteral("Stack all open windows"),
              {}, QStringLiteral("cascade"), &Main::cascade);
    addAction(m_windowMenu, QStringLiteral("&Arrange Icons"),
              QStringLiteral("Align all window icons"), {}, QStringLiteral("arrange"),
              &Main::arrangeIcons);
    // Connected after the refresh that addMenu() set up; this one rebuilds the list of open
    // windows just before the menu appears.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &Main::fillWindowMenu);

    QMenu* help = addMenu(nullptr, QStringLiteral("&Help"), QStringLiteral("Windows Help"));
    addAction(help, QStringLiteral("Help &On\t(Ctrl H)"),
              QStringLiteral("View the Index of the Kenby Help file"),
              QKeySequence(Qt::CTRL | Qt::Key_H), QStringLiteral("help"), &Main::helpIndex);
    help->addSeparator();
    addCommand(help, QStringLiteral("&About"), QStringLiteral("AboutSplash"), {}, {},
               QStringLiteral("about"));
}

void Main::buildToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("Toolbar"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    struct Program {
        const char* tip;
        const char* status;
        const char* procedure;
        const char* icon;
    };
    const Program programs[] = {
        {"Open Names Browse List", "Open the Name/Address/Phones\nbrowse list window...",
         "BrowsePeople2", "names"},
        {"Mailing Lists", "Open the Mailing Lists browse window...", "UltraTreeMailList", "mail"},
        {"Call List", "Open Scheduled Calls browse window...", "CallList", "phone"},
    };
    // These buttons start procedures that also have menu items. Both actions are in m_commands, so
    // button and item are enabled and disabled together.
    for (const Program& p : programs) {
        const QString procedure = QString::fromLatin1(p.procedure);
        QAction* action =
            m_toolBar->addAction(icon(QString::fromLatin1(p.icon)), QString::fromLatin1(p.tip));
        action->setToolTip(QString::fromLatin1(p.tip));
        action->setStatusTip(QString::fromLatin1(p.status));
        action->setProperty(kProcedureProperty, procedure);
        connect(action, &QAction::triggered, this, [this, procedure] { start(procedure); });
        m_commands << action;
    }
    m_toolBar->addSeparator();

    // The order of these calls is the order on the toolbar. Hidden buttons are entered in m_record
    // too and are enabled like the others; they just do not show.
    addRecordButton(ToolbarAction::First, QStringLiteral("Go to the First Page"),
                    QStringLiteral("first"));
    addRecordButton(ToolbarAction::PriorPage, QStringLiteral("Go to the Prior Page"),
                    QStringLiteral("prior-page"));
    addRecordButton(ToolbarAction::Prior, QStringLiteral("Go to the Prior Record"),
                    QStringLiteral("prior"));
    addRecordButton(ToolbarAction::Locate, QStringLiteral("Locate record"),
                    QStringLiteral("locate"), true);
    addRecordButton(ToolbarAction::Next, QStringLiteral("Go to the Next Record"),
                    QStringLiteral("next"));
    addRecordButton(ToolbarAction::NextPage, QStringLiteral("Go to the Next Page"),
                    QStringLiteral("next-page"));
    addRecordButton(ToolbarAction::Last, QStringLiteral("Go to the Last Page"),
                    QStringLiteral("last"));
    m_toolBar->addSeparator();
    addRecordButton(ToolbarAction::Select, QStringLiteral("Select This Record"),
                    QStringLiteral("select"));
    addRecordButton(ToolbarAction::Insert, QStringLiteral("Insert a New Record"),
                    QStringLiteral("insert"));
    addRecordButton(ToolbarAction::Change, QStringLiteral("Edit This Record"),
                    QStringLiteral("change"));
    addRecordButton(ToolbarAction::Delete, QStringLiteral("Delete This Record"),
                    QStringLiteral("delete"));
    addRecordButton(ToolbarAction::History, QStringLiteral("Previous value"),
                    QStringLiteral("history"), true);
    addRecordButton(ToolbarAction::Help, QStringLiteral("Get Help"), QStringLiteral("help"), true);

    QAction* close = m_toolBar->addAction(icon(QStringLiteral("exit")), QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close Kenby"));
    close->setStatusTip(QStringLiteral("Close Kenby"));
    close->setVisible(false);
    connect(close, &QAction::triggered, this, &QWidget::close);
}

void Main::addRecordButton(ToolbarAction which, const QString& tip, const QString& iconName,
                           bool hidden)
{
    QAction* action = m_toolBar->addAction(icon(iconName), tip);
    action->setToolTip(tip);
    action->setStatusTip(tip);
    // Disabled until updateRecordButtons() finds a current window that supports the action.
    action->setEnabled(false);
    action->setVisible(!hidden);
    connect(action, &QAction::triggered, this, [this, which] { recordButtonPressed(which); });
    m_record.insert(which, action);
}

QAction* Main::commandFor(const QString& procedure) const
{
    // The menus are built before the toolbar, so for a procedure with both, such as "CallList",
    // the menu's action is found first.
    for (QAction* action : m_commands)
        if (action->property(kProcedureProperty).toString() == procedure)
            return action;
    return nullptr;
}

void Main::refreshCommands()
{
    // The lookup's result serves as the flag: a null pointer disables the action, and with it the
    // shortcut.
    for (QAction* action : std::as_const(m_commands))
        action->setEnabled(
            ProcedureRegistry::find(action->property(kProcedureProperty).toString()));
}

void Main::fillWindowMenu()
{
    // Removes what the last opening added, known by the property; deleting an action also takes it
    // out of the menu. The loop runs over a copy of the list, so deleting in it does no harm to
    // the iteration.
    for (QAction* action : m_windowMenu->actions())
        if (action->property("kenbyWindowItem").toBool())
            delete action;
    const QList<QMdiSubWindow*> windows = m_area->subWindowList();
    int number = 0;
    for (QMdiSubWindow* sub : windows) {
        if (!sub->isVisible())
            continue;
        // The separator comes with the first visible window, so an empty workspace leaves none
        // behind. It is marked like the window items and goes with them next time.
        if (number == 0)
            m_windowMenu->addSeparator()->setProperty("kenbyWindowItem", true);
        ++number;
        QString title = sub->windowTitle();
        // An ampersand in a title would otherwise be taken for an access-key mark.
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The first nine windows get their digit as access key, "&3 Title" for the third. From the
        // tenth on the number is plain, as an access key is a single character.
        const QString text = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                         : QStringLiteral("%1 %2").arg(number).arg(title);
        QAction* item = m_windowMenu->addAction(text);
        item->setProperty("kenbyWindowItem", true);
        item->setCheckable(true);
        item->setChecked(sub == m_area->activeSubWindow());
        // The window may be destroyed while its item is still in the menu; the guarded pointer is
        // then null and the click does nothing.
        QPointer<QMdiSubWindow> target(sub);
        connect(item, &QAction::triggered, this, [this, target] {
            if (!target)
                return;
            // A minimized window is restored first, so that choosing it brings up its content and
            // not just its icon.
            if (target->isMinimized())
                target->showNormal();
            m_area->setActiveSubWindow(target);
        });
    }
}

// ---------------------------------------------------------------------------------------------
// Starting procedures

bool Main::start(const QString& procedure)
{
    if (!ProcedureRegistry::find(procedure))
        return false;
    // A command the user chose tries a server found out of reach again at once.
    m_context.db.retryServer();
    // The true below says that the procedure exists, not that a window came up: launch() may still
    // return null.
    launch(procedure);
    return true;
}

// Creates a procedure's window and shows it, wrapped in a ChildWindow or free-standing as its
// registration says. Listeners of procedureStarted hear of it last, after placement and showing.
// If the creator returns null they get a null window, while an unknown procedure gives no signal
// at all.
QWidget* Main::launch(const QString& procedure)
{
    const ProcedureInfo* info = ProcedureRegistry::find(procedure);
    if (!info || !info->create)
        return nullptr;
    QWidget* window = info->create(m_context);
    if (!window) {
        Q_EMIT procedureStarted(procedure, nullptr);
        return nullptr;
    }
    // A name the window gave itself is kept.
    if (window->objectName().isEmpty())
        window->setObjectName(procedure);
    // Null means that no position is kept: ChildWindow then neither reads nor stores one, and a
    // free-standing window is not restored.
    ProfileFile* ini = keepsPlacement(window) ? &m_context.ini : nullptr;

    if (info->mdiChild) {
        auto* child = new ChildWindow(procedure, window, ini);
        m_area->addSubWindow(child);
        // Must follow addSubWindow(): the window is fitted into its parent's area, and before that
        // call it has no parent.
        child->restorePlacement();
        if (!child->contentHidden())
            child->show();
        // The helper is not stored, as it belongs to the child and deletes itself once it has done
        // its work or run out of time.
        if (QWidget* modal = QApplication::activeModalWidget())
            new ForwardAfterModal(modal, child, this);
    } else {
        // Read before setParent(), which hides the window itself. isHidden() alone is also true
        // for a window nobody has shown yet; the attribute tells that show or hide was called
        // explicitly, so a window that chose to stay hidden is respected.
        const bool hidden =
            window->isHidden() && window->testAttribute(Qt::WA_WState_ExplicitShowHide);
        // A window of its own, kept above the frame and closed with it.
        window->setParent(this, window->windowFlags() | Qt::Window);
        m_freeWindows.insert(window, procedure);
        window->installEventFilter(this);
        // By the time destroyed arrives the widget part is already gone, so the pointer serves
        // only as a key and must not be used as a widget.
        connect(window, &QObject::destroyed, this,
                [this](QObject* gone) { m_freeWindows.remove(static_cast<QWidget*>(gone)); });
        if (ini)
            WindowPlacement::restore(window, *ini, procedure);
        if (!hidden)
            window->show();
    }
    Q_EMIT procedureStarted(procedure, window);
    return window;
}

bool Main::eventFilter(QObject* watched, QEvent* event)
{
    // A free-standing window stores its position as it goes off the screen (spontaneous hides are
    // minimizing, not closing).
    if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        // Hide events of widgets that are not in m_freeWindows are ignored. The map also supplies
        // the procedure name, the section that launch() restored the place from.
        const auto it = m_freeWindows.constFind(window);
        if (it != m_freeWindows.constEnd() && keepsPlacement(window))
            WindowPlacement::save(window, m_context.ini, it.value(), resizable(window));
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Record buttons

ToolbarClient* Main::activeClient() const
{
    // currentSubWindow() still names the child while another window of the program is active,
    // where activeSubWindow() may be null. The record buttons therefore do not go dead when a
    // dialog takes over.
    const QMdiSubWindow* sub = m_area->currentSubWindow();
    if (!sub || !sub->isVisible())
        return nullptr;
    // The content is a QWidget that may also implement ToolbarClient, so the cast crosses between
    // base classes and needs the run-time check. It gives null for content that does not take
    // part.
    return dynamic_cast<ToolbarClient*>(sub->widget());
}

void Main::updateRecordButtons()
{
    const ToolbarClient* client = activeClient();
    // Without a client the set is empty, which disables all the record buttons.
    const ToolbarActions supported = client ? client->toolbarActions() : ToolbarActions();
    for (auto it = m_record.cbegin(); it != m_record.cend(); ++it)
        it.value()->setEnabled(supported.testFlag(it.key()));
}

void Main::recordButtonPressed(ToolbarAction action)
{
    if (ToolbarClient* client = activeClient())
        if (client->toolbarActions().testFlag(action))
            client->toolbarAction(action);
}

// ---------------------------------------------------------------------------------------------
// Menu actions

void Main::printSetup()
{
    PrinterSetup::run(this);
}

// Runs an edit command by name on the entry the user means. It tries the focused widget, then the
// last editor that had the focus, then the focus widget of the active child's content. If none of
// them is an editor, nothing happens.
void Main::focusedEditor(const char* method)
{
    // Opened from the keyboard (Alt+E), the menu bar holds the focus while the command runs:
    // the command is for the entry that had it before.
    QWidget* focus = QApplication::focusWidget();
    // For an entry in a child window, window() is the frame, so it passes. Entries in
    // free-standing windows and dialogs do not, and the frame's menu leaves them alone.
    if (!isEditor(focus) || focus->window() != this)
        focus = m_lastEditor && m_lastEditor->window() == this ? m_lastEditor.data() : nullptr;
    if (!focus) {
        // The menu may have left no focus behind: the active child's own focus then.
        if (const QMdiSubWindow* sub = m_area->activeSubWindow())
            focus = sub->widget() ? sub->widget()->focusWidget() : nullptr;
    }
    // Must come before the command: cut and copy need the selection, and paste replaces it.
    // Editors other than QLineEdit are not covered by the keeper and are used as they are.
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        m_selectionKeeper->restore(line);
    // Checked once more because the last fallback takes whatever widget had the focus, which may
    // be a list or a button, or null.
    if (isEditor(focus))
        QMetaObject::invokeMethod(focus, method);
}

void Main::cut()
{
    focusedEditor("cut");
}
void Main::copy()
{
    focusedEditor("copy");
}
void Main::paste()
{
    focusedEditor("paste");
}

void Main::tile()
{
    m_area->tileSubWindows();
    // The workspace gives each window a cell, but a window that cannot shrink to its cell (a
    // fixed size) would run past the frame's edge: it is kept inside, overlapping its neighbour.
    const QRect space = m_area->viewport()->rect();
    for (QMdiSubWindow* sub : m_area->subWindowList()) {
        if (!sub->isVisible() || sub->isMinimized())
            continue;
        QRect r = sub->geometry();
        // Cut to the workspace first, then raised to the minimum, so the minimum wins. In a space
        // of 800 x 600, a window of 900 x 400 becomes 800 x 400, but with a minimum width of 850
        // it becomes 850 x 400.
        r.setSize(r.size().boundedTo(space.size()).expandedTo(sub->minimumSize()));
        if (r.size() != sub->size())
            sub->resize(r.size());
        // Only the place is left to correct, using the size just settled.
        r = WindowPlacement::inside(r, space);
        if (r.topLeft() != sub->pos())
            sub->move(r.topLeft());
    }
}

void Main::cascade()
{
    m_area->cascadeSubWindows();
}

// Lines up the minimized windows from the bottom left, row upon row, in the order they were
// created. Hidden and normal windows take no room.
void Main::arrangeIcons()
{
    const QRect space = m_area->viewport()->rect();
    int x = 0;
    // y is the lower edge of the current row, one past its last pixel: with a height of 600,
    // bottom() is 599 and y is 600, so an icon 30 high is put at 570.
    int y = space.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* sub : m_area->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isVisible() || !sub->isMinimized())
            continue;
        const QSize s = sub->size();
        // Starts a new row above when the icon would pass the right edge. In a width of 500 with
        // icons of 200, the third would end at 600 and wraps. The test for x > 0 keeps an icon
        // wider than the workspace from leaving an empty row.
        if (x > 0 && x + s.width() > space.width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        if (x == 0)
            rowHeight = s.height();
        // The tallest icon sets the row's height, so the next row up clears all of them.
        rowHeight = qMax(rowHeight, s.height());
        sub->move(x, y - s.height());
        x += s.width();
    }
}

void Main::helpIndex()
{
    Help::showIndex();
}

// ---------------------------------------------------------------------------------------------
// Closing

bool Main::closeProcedureWindows()
{
    // Windows that live as long as the frame (the reminders, property "kenbyClosesWithFrame")
    // close last, once every other window has agreed, and then without a word.
    auto last = [](const QMdiSubWindow* sub) {
        return sub->widget() && sub->widget()->property("kenbyClosesWithFrame").toBool();
    };
    // A refusal does not stop the loop: the other windows are still asked, and those that agree
    // stay closed even though the frame remains open.
    bool all = true;
    for (QMdiSubWindow* sub : m_area->subWindowList())
        if (!last(sub) && !sub->close())
            all = false;
    // A copy of the keys, because closing a window can remove entries from the map. One close may
    // also take another window with it, so each pointer is looked up again before it is used.
    const QList<QWidget*> free = m_freeWindows.keys();
    for (QWidget* window : free)
        if (m_freeWindows.contains(window) && !window->close())
            all = false;
    // The windows that close last have not been touched yet, so after a refusal they stay open
    // with the frame.
    if (!all)
        return false;
    // Set before the remaining windows receive their close, so that they can tell the program's
    // end from a close by the user. It is taken back below if one refuses, as the frame then goes
    // on running.
    m_context.frameClosing = true;
    for (QMdiSubWindow* sub : m_area->subWindowList())
        if (!sub->close())
            all = false;
    if (!all)
        m_context.frameClosing = false;
    return all;
}

void Main::closeEvent(QCloseEvent* event)
{
    // A close that arrives after the frame has already closed is accepted without asking or saving
    // again.
    if (m_closed) {
        event->accept();
        return;
    }
    if (!closeProcedureWindows()) {
        event->ignore();
        return;
    }
    // Reached only once all windows have agreed, so a refused close writes no placement for the
    // frame.
    WindowPlacement::save(this, m_context.ini, kMain, true);
    Help::closeWindow();
    // Must be set before quit() below: the aboutToQuit handler tests it and would otherwise start
    // the whole close again.
    m_closed = true;
    event->accept();
    QMainWindow::closeEvent(event);
    // The event loop ends with the frame, whatever other window may still be about.
    QCoreApplication::quit();
}

void Main::endSession()
{
    // Takes the same path as the user's close, so windows are asked and may still refuse.
    close();
}

void Main::commitData(QSessionManager& manager)
{
    // close() returns false when a window refused. The end of the session is then called off, but
    // only where the session manager allows interaction; otherwise it goes ahead.
    if (!close() && manager.allowsInteraction())
        manager.cancel();
}

} // namespace kenby
