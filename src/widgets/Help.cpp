/*
 * Shows the help pages in a single browser window and finds the page that suits the focused
 * window. F1 reaches the application-wide filter, topicOf() turns the focus widget into a topic,
 * pageName() turns the topic into a page, and show() builds or reuses the window and loads it. The
 * window, its browser and the settings are shared through globals; the first two clear themselves
 * when the window is destroyed. The settings must be given before the window is built for a stored
 * place to be restored.
 */
#include "widgets/Help.h"

#include "widgets/Resources.h"
#include "widgets/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

// The pages are resources of a static library: they must be pulled in by name, outside any
// namespace, before the first page is read.
namespace kenby::Help {

namespace {

const QString kFolder = QStringLiteral(":/help/");
const QString kIndex = QStringLiteral("index");
const QString kSection = QStringLiteral("Help");

// Windows that share a page with another window of the same subject.
const QHash<QString, QString>& sharedPages()
{
    static const QHash<QString, QString> pages = {
        {QStringLiteral("Main"), QStringLiteral("Frame")},
        {QStringLiteral("BrowsePeople2"), QStringLiteral("BrowsePeople")},
        {QStringLiteral("SelectCategory"), QStringLiteral("BrowseCategory")},
        {QStringLiteral("UpdateCategory"), QStringLiteral("BrowseCategory")},
        {QStringLiteral("BrowseCoNames"), QStringLiteral("MassChange")},
        {QStringLiteral("MassChgProcess"), QStringLiteral("MassChange")},
        {QStringLiteral("UpdateListName"), QStringLiteral("UltraTreeMailList")},
        {QStringLiteral("UpdateMembers"), QStringLiteral("UltraTreeMailList")},
        {QStringLiteral("SelectListMembers"), QStringLiteral("UltraTreeMailList")},
        {QStringLiteral("SelectListName"), QStringLiteral("UltraTreeMailList")},
        {QStringLiteral("BirthdayList"), QStringLiteral("Reminders")},
        {QStringLiteral("AnniversaryList"), QStringLiteral("Reminders")},
        {QStringLiteral("ExportByCategory"), QStringLiteral("Export")},
        {QStringLiteral("ExportByMailingList"), QStringLiteral("Export")},
        {QStringLiteral("ExportByUpdateTime"), QStringLiteral("Export")},
        {QStringLiteral("ExportFieldChooser"), QStringLiteral("Export")},
        {QStringLiteral("Print5160CoLabels"), QStringLiteral("Labels")},
        {QStringLiteral("Print5160HmLabels"), QStringLiteral("Labels")},
        {QStringLiteral("Print5160DefLabels"), QStringLiteral("Labels")},
        {QStringLiteral("Print5163CoLabels"), QStringLiteral("Labels")},
        {QStringLiteral("Print5163HmLabels"), QStringLiteral("Labels")},
        {QStringLiteral("Print5163DefLabels"), QStringLiteral("Labels")},
        {QStringLiteral("PrintInfoByLName"), QStringLiteral("Listings")},
        {QStringLiteral("PrintByCategoryNm"), QStringLiteral("Listings")},
        {QStringLiteral("PrintByCompany"), QStringLiteral("Listings")},
        {QStringLiteral("PhoneListAll"), QStringLiteral("Listings")},
        {QStringLiteral("PrintCustomPhoneList1"), QStringLiteral("Listings")},
        {QStringLiteral("PrintDetailedInfoByCat"), QStringLiteral("DetailedReports")},
        {QStringLiteral("PrintDetailedInfoByMailList"), QStringLiteral("DetailedReports")},
        {QStringLiteral("OneNameRept"), QStringLiteral("DetailedReports")},
        {QStringLiteral("BramwellSplash"), QStringLiteral("About")},
        {QStringLiteral("AboutSplash"), QStringLiteral("About")},
    };
    return pages;
}

// The page name of a topic, or empty when it has none.
QString pageName(const QString& topic)
{
    Resources::init();
    // A slash or dot would let a topic point outside the help folder or at another file name, so
    // such topics count as having no page.
    if (topic.isEmpty() || topic.contains(QLatin1Char('/')) || topic.contains(QLatin1Char('.')))
        return {};
    // One step only: SelectCategory gives BrowseCategory and then BrowseCategory.html. A target in
    // the table must therefore be a real page, not another key.
    const QString page = sharedPages().value(topic, topic);
    return QFile::exists(kFolder + page + QStringLiteral(".html")) ? page : QString();
}

// The browser needs the qrc: form of the path that QFile reads as :/help/.
QUrl urlOf(const QString& page)
{
    return QUrl(QStringLiteral("qrc:/help/") + page + QStringLiteral(".html"));
}

// A null pointer here means that no help window exists, which show() takes as the sign to build
// one.
QPointer<QWidget> g_window;
QPointer<QTextBrowser> g_browser;
// Borrowed, not owned: the settings must outlive their use here, or be withdrawn with
// keepPlacementIn(nullptr).
ProfileFile* g_ini = nullptr;

void savePlacement()
{
    if (g_window && g_ini)
        WindowPlacement::save(g_window, *g_ini, kSection, true);
}

// Saves the place as the window goes: closed by the user, or hidden with the modal window it
// belongs to, which takes it along when it closes. The frame's closing saves it in closeWindow().
class PlacementKeeper final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == g_window &&
            (event->type() == QEvent::Close || event->type() == QEvent::Hide))
            savePlacement();
        return false;
    }
};

// A new window has no place of its own: over the window it helps with, or mid-screen; then the
// one stored, pulled back on the screen if it no longer is.
void place(QWidget* window, const QWidget* over)
{
    QRect area;
    if (over)
        area = over->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (!area.isEmpty()) {
        // Centred by its top left corner: over an area of 1000 by 800 at the origin, a window of
        // 600 by 480 lands at (200, 160).
        QRect r(QPoint(), window->size());
        r.moveCenter(area.center());
        if (const QScreen* screen = QGuiApplication::screenAt(area.center()))
            r = WindowPlacement::inside(r, screen->availableGeometry());
        window->move(r.topLeft());
    }
    // Comes after the centring, so that a stored place overrides it.
    if (g_ini)
        WindowPlacement::restore(window, *g_ini, kSection);
}

void updateTitle()
{
    if (!g_window || !g_browser)
        return;
    const QString title = g_browser->documentTitle();
    // The contents page is titled as the help itself: "Kenby Help" once, not twice.
    const QString help = QStringLiteral("Kenby Help");
    // A page titled "Labels" gives "Kenby Help - Labels"; a page without a title gives the plain
    // name.
    g_window->setWindowTitle(
        title.isEmpty() || title == help ? help : help + QStringLiteral(" - ") + title);
}

QWidget* build(QWidget* owner)
{
    // Qt::Window keeps it a window of its own although it has a parent; the parent still destroys
    // it along with itself.
    auto* window = new QWidget(owner, Qt::Window);
    window->setObjectName(QStringLiteral("Help"));
    // Closing destroys the window rather than hiding it, so the next call to show() builds a new
    // one.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Kenby Help"));
    window->setWindowIcon(Resources::icon(QStringLiteral("kenby")));

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(window);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    auto* browser = new QTextBrowser(window);
    browser->setObjectName(QStringLiteral("HelpText"));
    browser->setOpenExternalLinks(true);
    browser->setFrameShape(QFrame::NoFrame);
    browser->document()->setDocumentMargin(14);
    QFile style(QStringLiteral(":/help/help.css"));
    // The style sheet must be in place before the first page is loaded, since it does not affect
    // text already in the document.
    if (style.open(QIODevice::ReadOnly))
        browser->document()->setDefaultStyleSheet(QString::fromUtf8(style.readAll()));

    QAction* contents =
        bar->addAction(Resources::icon(QStringLiteral("help")), QStringLiteral("&Contents"));
    contents->setObjectName(QStringLiteral("Contents"));
    QAction* back =
        bar->addAction(Resources::icon(QStringLiteral("prior")), QStringLiteral("&Back"));
    back->setObjectName(QStringLiteral("Back"));
    // Back and Forward start disabled because there is no history yet; the browser's signals below
    // switch them.
    back->setEnabled(false);
    QAction* forward =
        bar->addAction(Resources::icon(QStringLiteral("next")), QStringLiteral("&Forward"));
    forward->setObjectName(QStringLiteral("Forward"));
    forward->setEnabled(false);
    QObject::connect(contents, &QAction::triggered, browser,
                     [browser] { browser->setSource(urlOf(kIndex)); });
    QObject::connect(back, &QAction::triggered, browser, &QTextBrowser::backward);
    QObject::connect(forward, &QAction::triggered, browser, &QTextBrowser::forward);
    QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    // Following a link changes the page without passing through show(), so the title is kept up to
    // date from here.
    QObject::connect(browser, &QTextBrowser::sourceChanged, window, [] { updateTitle(); });

    layout->addWidget(bar);
    layout->addWidget(browser);
    window->resize(600, 480);
    // As a child of the window, the filter goes when the window does.
    window->installEventFilter(new PlacementKeeper(window));
    g_browser = browser;
    return window;
}

// One help window for the whole program. While a modal window is up, the help window belongs to
// it, or the modal window would block it.
void show(const QString& page)
{
    Resources::init();
    QWidget* owner = QApplication::activeModalWidget();
    if (g_window && g_window->parentWidget() != owner) {
        // The flags are passed again because a plain setParent() would make it an embedded child.
        // Reparenting also hides the window, so the show() below is needed even if it was open.
        g_window->setParent(owner, g_window->windowFlags() | Qt::Window);
    }
    if (!g_window) {
        g_window = build(owner);
        QWidget* over = owner ? owner : QApplication::activeWindow();
        place(g_window, over && over != g_window ? over->window() : nullptr);
    }
    const QUrl url = urlOf(page);
    // Asking again for the page already shown leaves the reader's scroll position and history
    // alone.
    if (g_browser->source() != url)
        g_browser->setSource(url);
    updateTitle();
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
}

// Installed on the application, so it sees key presses before the widgets they are meant for.
class HelpKey final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Key events also pass through window objects that are not widgets; skipping them keeps
        // the cast to QWidget below valid.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is ignored, but F1 with Shift, Ctrl or Alt is left to the program.
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        QWidget* focus = QApplication::focusWidget();
        const QString topic = topicOf(focus ? focus : static_cast<QWidget*>(watched));
        if (topic.isEmpty())
            showIndex();
        else
            showTopic(topic);
        // Consuming the key stops it from travelling on to the parent widgets, where it would open
        // help again.
        return true;
    }
};

} // namespace

QString fileName()
{
    return QStringLiteral("Kenby.HLP");
}

void showIndex()
{
    show(kIndex);
}

void showTopic(const QString& topic)
{
    const QString page = pageName(topic);
    show(page.isEmpty() ? kIndex : page);
}

QUrl pageFor(const QString& topic)
{
    const QString page = pageName(topic);
    return urlOf(page.isEmpty() ? kIndex : page);
}

bool hasPage(const QString& topic)
{
    return !pageName(topic).isEmpty();
}

QString topicOf(const QWidget* widget)
{
    // The whole parent chain is searched for the property first, so one set on a distant ancestor
    // beats the name of a nearer window.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QString topic = w->property("helpTopic").toString();
        if (!topic.isEmpty())
            return topic;
    }
    // Only windows: a control may carry a name that is also a page's ("Export", say).
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // The widget inside an MDI sub-window is not a window to Qt, so a direct child of one is
        // counted as well.
        const bool window =
            w->isWindow() || (w->parentWidget() && w->parentWidget()->inherits("QMdiSubWindow"));
        if (window && hasPage(w->objectName()))
            return w->objectName();
    }
    return {};
}

void installHelpKey()
{
    static QPointer<HelpKey> filter;
    // Without an application nothing is remembered, and a later call can still install the filter.
    if (filter || !qApp)
        return;
    filter = new HelpKey(qApp);
    qApp->installEventFilter(filter);
}

QWidget* window()
{
    return g_window;
}

QUrl currentPage()
{
    return g_browser ? g_browser->source() : QUrl();
}

void closeWindow()
{
    // A window already hidden had its place saved by PlacementKeeper when it was hidden.
    if (g_window && g_window->isVisible())
        savePlacement();
    // Clears both global pointers through the destruction; with no window open it does nothing.
    delete g_window.data();
}

void keepPlacementIn(ProfileFile* ini)
{
    g_ini = ini;
}

ProfileFile* placementSettings()
{
    return g_ini;
}

} // namespace kenby::Help
