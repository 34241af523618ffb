/*
 * Tests the help pages and the single help window that shows them. A topic name, taken from a
 * widget's helpTopic property or from its window's name, is mapped by Help::pageFor to a page in
 * the resources, with the contents page as the fallback. F1, the Help menu and direct calls lead
 * to the same window, whose place can be kept in an ini file. That window is shared by the whole
 * process, so it is closed after each test and later tests can count on starting without one.
 */
#include "TestSupport.h"

#include "shell/Main.h"
#include "widgets/Help.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

using namespace kenby;

class TestHelp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test in the one application object, so installing the key has to bear being
    // repeated.
    void init() { Help::installHelpKey(); }
    // Also runs after tests that opened no help or closed it themselves, so closing has to work
    // with no window there.
    void cleanup() { Help::closeWindow(); }
    void pagesAreWhole();
    void pageForTopic_data();
    void pageForTopic();
    void topicOfWindow();
    void showTopicAndIndex();
    void helpKey();
    void helpKeyInModalWindow();
    void helpMenu();
    void windowKeepsItsPlace();
};

// Every page has a title and a way back to the contents, every link leads to a page that exists,
// and every page can be reached from the contents.
void TestHelp::pagesAreWhole()
{
    QCOMPARE(Help::fileName(), QStringLiteral("Kenby.HLP"));
    Help::pageFor(QStringLiteral("index")); // makes the resources known
    QSet<QString> pages;
    QHash<QString, QStringList> links;
    QDirIterator it(QStringLiteral(":/help"), {QStringLiteral("*.html")});
    // Takes the whole text between the quotes. A link with a fragment, such as Labels.html#size,
    // or one to an outside address would therefore fail the check that its target is among the
    // pages.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    static const QRegularExpression title(QStringLiteral("<title>([^<]+)</title>"));
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        pages << name;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY2(title.match(text).hasMatch(), qPrintable(name));
        for (auto m = href.globalMatch(text); m.hasNext();)
            links[name] << m.next().captured(1);
        if (name != QLatin1String("index.html"))
            QVERIFY2(links[name].contains(QStringLiteral("index.html")), qPrintable(name));
    }
    // A lower bound, so adding pages needs no change here, while losing a good part of the
    // resources fails.
    QVERIFY(pages.size() >= 20);
    for (auto l = links.cbegin(); l != links.cend(); ++l)
        for (const QString& target : l.value())
            QVERIFY2(pages.contains(target), qPrintable(l.key() + QStringLiteral(" -> ") + target));
    // Walks the links breadth first from the contents. A page is marked as reached when it is
    // queued, which ends the walk although the pages link back to index.html and so form circles.
    QSet<QString> reached{QStringLiteral("index.html")};
    QStringList todo{QStringLiteral("index.html")};
    while (!todo.isEmpty())
        for (const QString& target : links.value(todo.takeFirst()))
            if (!reached.contains(target)) {
                reached << target;
                todo << target;
            }
    // Equal sets are needed: a page that no link leads to is in pages but not in reached.
    QCOMPARE(reached, pages);
}

void TestHelp::pageForTopic_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("page");
    QTest::newRow("own page") << "BrowsePeople"
                              << "BrowsePeople";
    QTest::newRow("name form") << "UpdatePeople"
                               << "UpdatePeople";
    QTest::newRow("phones") << "UpdatePhones"
                            << "UpdatePhones";
    // A procedure name need not be a page name. Several names can share one page, as the label
    // reports do, so the mapping is more than adding .html.
    QTest::newRow("procedure name") << "BrowsePeople2"
                                    << "BrowsePeople";
    QTest::newRow("shared page") << "SelectCategory"
                                 << "BrowseCategory";
    QTest::newRow("label report") << "Print5163HmLabels"
                                  << "Labels";
    QTest::newRow("frame") << "Main"
                           << "Frame";
    QTest::newRow("unknown") << "NoSuchTopic"
                             << "index";
    QTest::newRow("empty") << ""
                           << "index";
    // A topic with path parts must not reach outside the help folder; it is treated like an
    // unknown one.
    QTest::newRow("not a name") << "../kenby-splash"
                                << "index";
}

void TestHelp::pageForTopic()
{
    QFETCH(QString, topic);
    QFETCH(QString, page);
    QCOMPARE(Help::pageFor(topic), QUrl(QStringLiteral("qrc:/help/%1.html").arg(page)));
    // In these rows index stands for having no page of its own, so hasPage must be false exactly
    // where pageFor falls back.
    QCOMPARE(Help::hasPage(topic), page != QLatin1String("index"));
}

void TestHelp::topicOfWindow()
{
    QWidget window;
    window.setObjectName(QStringLiteral("UpdatePeople"));
    // An unnamed widget between window and field, so the search upwards has a middle step where a
    // nearer property can be set.
    auto* tab = new QWidget(&window);
    auto* field = new QLineEdit(tab);
    field->setObjectName(QStringLiteral("Export")); // a control named like a page
    // No property: the window's own name has a page.
    QCOMPARE(Help::topicOf(field), QStringLiteral("UpdatePeople"));
    // The property wins, from the nearest widget up.
    window.setProperty("helpTopic", QStringLiteral("UpdatePhones"));
    QCOMPARE(Help::topicOf(field), QStringLiteral("UpdatePhones"));
    // Now both the tab and the window carry a topic. The tab is met first on the way up from the
    // field, so its topic is used.
    tab->setProperty("helpTopic", QStringLiteral("BrowsePeople"));
    QCOMPARE(Help::topicOf(field), QStringLiteral("BrowsePeople"));

    QWidget plain;
    auto* control = new QLineEdit(&plain);
    control->setObjectName(QStringLiteral("Export"));
    // A control's name does not count, even when a page is called the same; only the window's own
    // name does, and this window has none. The result is then empty, as it is for a null widget.
    QCOMPARE(Help::topicOf(control), QString());
    QCOMPARE(Help::topicOf(nullptr), QString());
}

void TestHelp::showTopicAndIndex()
{
    QVERIFY(!Help::window());
    Help::showTopic(QStringLiteral("UpdatePhones"));
    // Kept to compare with the window after the next call, which must reuse it instead of opening
    // a second one.
    QWidget* window = Help::window();
    QVERIFY(window && window->isVisible());
    QCOMPARE(Help::currentPage(), QUrl(QStringLiteral("qrc:/help/UpdatePhones.html")));
    auto* text = window->findChild<QTextBrowser*>(QStringLiteral("HelpText"));
    QVERIFY(text->toPlainText().contains(QStringLiteral("Phone Number")));
    // The page's own title follows the program's, while the contents page shows the program's
    // title alone.
    QCOMPARE(window->windowTitle(), QStringLiteral("Kenby Help - Extra phone numbers"));

    // One help window: the next topic shows in it.
    Help::showIndex();
    QCOMPARE(Help::window(), window);
    QCOMPARE(Help::currentPage(), QUrl(QStringLiteral("qrc:/help/index.html")));
    QCOMPARE(window->windowTitle(), QStringLiteral("Kenby Help"));
    // Back returns to the page before.
    window->findChild<QAction*>(QStringLiteral("Back"))->trigger();
    QCOMPARE(Help::currentPage(), QUrl(QStringLiteral("qrc:/help/UpdatePhones.html")));
    window->findChild<QAction*>(QStringLiteral("Contents"))->trigger();
    QCOMPARE(Help::currentPage(), QUrl(QStringLiteral("qrc:/help/index.html")));
}

void TestHelp::helpKey()
{
    QWidget window;
    window.setProperty("helpTopic", QStringLiteral("BrowsePeople"));
    auto* field = new QLineEdit(&window);
    window.show();
    field->setFocus();
    // The key goes straight to the field, which has no topic itself, so the topic must be found on
    // the window around it.
    QTest::keyClick(field, Qt::Key_F1);
    QVERIFY(Help::window());
    QCOMPARE(Help::currentPage(), QUrl(QStringLiteral("qrc:/help/BrowsePeople.html")));
    // The key goes no further.
    QVERIFY(field->text().isEmpty());

    // A window without a topic shows the contents.
    QWidget other;
    auto* edit = new QLineEdit(&other);
    other.show();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F1);
    // Help is still open on BrowsePeople from the first half. It has to change to the contents,
    // not stay on a page about another window.
    QCOMPARE(Help::currentPage(), QUrl(QStringLiteral("qrc:/help/index.html")));
}

// Over a modal window the help window belongs to it, or the modal window would block it.
void TestHelp::helpKeyInModalWindow()
{
    QDialog dialog;
    dialog.setProperty("helpTopic", QStringLiteral("UpdatePeople"));
    auto* field = new QLineEdit(&dialog);
    QWidget* owner = nullptr;
    QUrl shown;
    // exec blocks until the dialog closes, so the steps are queued to run inside its event loop.
    // They hold no QVERIFY, which would return before reject and leave exec waiting for ever;
    // results go to outer variables and are checked afterwards.
    QTimer::singleShot(0, &dialog, [&] {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_F1);
        // Without a window owner stays null, and the comparison after exec reports it.
        if (Help::window())
            owner = Help::window()->parentWidget();
        shown = Help::currentPage();
        dialog.reject();
    });
    dialog.exec();
    QCOMPARE(owner, &dialog);
    QCOMPARE(shown, QUrl(QStringLiteral("qrc:/help/UpdatePeople.html")));
}

void TestHelp::helpMenu()
{
    test::TestContext t;
    Main frame(t.ctx());
    QAction* helpOn = nullptr;
    // Searches the menus by the exact text, with its mnemonic and the shortcut after the tab, so
    // rewording the entry means changing it here too. Entries of the menu bar that open no menu
    // are skipped.
    for (QAction* menu : frame.menuBar()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == QLatin1String("Help &On\t(Ctrl H)"))
                    helpOn = a;
    QVERIFY(helpOn);
    helpOn->trigger();
    QCOMPARE(Help::currentPage(), QUrl(QStringLiteral("qrc:/help/index.html")));
    // Closing the frame closes the help window with it.
    frame.setStartupProcedures({});
    frame.open();
    QVERIFY(frame.close());
    QVERIFY(!Help::window());
}

// The first time over the window it helps with, then where the user left it, run after run.
void TestHelp::windowKeepsItsPlace()
{
    test::TestContext t;
    // Help keeps this pointer beyond the call, but the ini file belongs to the local context. The
    // last line of the test takes it back before the context is destroyed.
    Help::keepPlacementIn(&t.ini());
    QWidget over;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    over.setGeometry(screen.x() + 40, screen.y() + 30, 640, 500);
    over.show();
    over.activateWindow();
    // The help window centres itself over the active window, and activation can arrive late, so
    // the test waits for it first.
    QTRY_COMPARE(QApplication::activeWindow(), &over);
    Help::showIndex();
    QWidget* help = Help::window();
    QVERIFY(help);
    // Centres are compared with a margin of 10 pixels, which leaves room for rounding and window
    // frames.
    QVERIFY2(qAbs(help->frameGeometry().center().x() - over.frameGeometry().center().x()) < 10 &&
                 qAbs(help->frameGeometry().center().y() - over.frameGeometry().center().y()) < 10,
             qPrintable(QStringLiteral("%1,%2").arg(help->x()).arg(help->y())));

    help->move(120, 90);
    help->resize(520, 410);
    help->close(); // by the user
    // Closing by the user has already written the size, before the window is shown again.
    QCOMPARE(t.ini().read(QStringLiteral("Help"), QStringLiteral("Width")), QStringLiteral("520"));
    Help::showIndex();
    // Fetched anew, because the closed window may be gone and the old pointer with it.
    help = Help::window();
    QCOMPARE(help->pos(), QPoint(120, 90));
    QCOMPARE(help->size(), QSize(520, 410));
    // Another place than before, so that the 160 read below can only come from closeWindow and not
    // from the earlier close.
    help->move(160, 110);
    Help::closeWindow(); // with the frame
    QCOMPARE(t.ini().read(QStringLiteral("Help"), QStringLiteral("XPos")), QStringLiteral("160"));

    // Opened over a modal window, it goes when that window closes: its place is kept all the same.
    auto* dialog = new QDialog;
    QTimer::singleShot(0, dialog, [&] {
        Help::showIndex();
        if (Help::window())
            Help::window()->move(140, 100);
        dialog->reject();
    });
    dialog->exec();
    delete dialog;
    QVERIFY(!Help::window());
    QCOMPARE(t.ini().read(QStringLiteral("Help"), QStringLiteral("XPos")), QStringLiteral("140"));
    Help::keepPlacementIn(nullptr);
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
