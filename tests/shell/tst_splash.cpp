/*
 * Exercises the two splash windows, first on their own and then as the main frame opens them.
 * Tests that run over both windows share the rows of window_data(), whose procedure name make()
 * turns into a window. Most tests hold the window in a QPointer, because a closed splash is
 * expected to delete itself: the pointer turning null is the proof that it closed. A null check
 * therefore follows a spell of running the event loop, without which neither timers nor deferred
 * deletion get their turn.
 */
#include "TestSupport.h"

#include "shell/AboutSplash.h"
#include "shell/BramwellSplash.h"
#include "shell/Main.h"
#include "widgets/DialogUnits.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace kenby;

namespace {

// The caller owns the result until the window closes. Any name but "AboutSplash" gives a
// BramwellSplash, so a row for a third window needs a branch here first; window() compares
// objectName() with the row's name.
SplashWindow* make(const QString& procedure)
{
    if (procedure == QLatin1String("AboutSplash"))
        return new AboutSplash;
    return new BramwellSplash;
}

} // namespace

class TestSplash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void window_data();
    void window();
    // Reuses the rows for their procedure names; the interval column is simply not fetched.
    void timerCloses_data() { window_data(); }
    void timerCloses();
    void losingFocusCloses_data() { window_data(); }
    void losingFocusCloses();
    void splashMouse_data();
    void splashMouse();
    void aboutOk();
    void startedByTheFrame();
};

void TestSplash::window_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("interval");
    QTest::newRow("splash") << "BramwellSplash" << 2000;
    QTest::newRow("about") << "AboutSplash" << 60000;
}

void TestSplash::window()
{
    QFETCH(QString, procedure);
    QFETCH(int, interval);
    // A unique_ptr fits here because the test never closes the window and runs no event loop of
    // its own after show(), so the timer gets no chance to close it first.
    std::unique_ptr<SplashWindow> w(make(procedure));
    QCOMPARE(w->objectName(), procedure);
    QCOMPARE(w->picture().size(), QSize(417, 245));
    QVERIFY(w->isWindow());
    QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(w->windowTitle().isEmpty());
    QVERIFY(w->property("kenbyNoPlacement").toBool());
    // 279 x 152 dialog units, never so small that the picture is cut.
    const QSize units = DialogUnits(Fonts::standard()).size(279, 152);
    // expandedTo() takes the larger value in each direction: units of 400 x 260 would give an
    // expected size of 417 x 260.
    QCOMPARE(w->size(), units.expandedTo(QSize(417, 245)));
    QCOMPARE(w->minimumSize(), w->maximumSize());

    // The time must count from the moment the window is shown, not from its construction.
    QVERIFY(!w->timer()->isActive());
    w->show();
    QVERIFY(w->timer()->isActive());
    QVERIFY(w->timer()->isSingleShot());
    QCOMPARE(w->timer()->interval(), interval);
    // Centred on its screen.
    const QPoint centre = w->screen()->availableGeometry().center();
    // QRect::center() rounds to whole pixels, hence the tolerance of one.
    QVERIFY(qAbs(w->geometry().center().x() - centre.x()) <= 1);
    QVERIFY(qAbs(w->geometry().center().y() - centre.y()) <= 1);
}

void TestSplash::timerCloses()
{
    QFETCH(QString, procedure);
    QPointer<SplashWindow> w(make(procedure));
    w->show();
    QTest::qWait(20);
    // Still open after 20 ms of events, so the closing below is the timer's doing and not a result
    // of being shown.
    QVERIFY(w);
    w->timer()->start(0); // what the timer does when its time is up
    QTRY_VERIFY(!w);
}

void TestSplash::losingFocusCloses()
{
    QFETCH(QString, procedure);
    // A second window of the same application, there to take the activation away from the splash.
    QWidget other;
    other.resize(200, 100);
    other.show();
    QPointer<SplashWindow> w(make(procedure));
    w->show();
    // The splash has to be active before it can lose activation; otherwise activating the other
    // window would prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::qWait(50);
    QVERIFY(w);
    other.activateWindow();
    QTRY_VERIFY(!w);
}

void TestSplash::splashMouse_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("closes");
    QTest::newRow("left click") << Qt::LeftButton << false << true;
    QTest::newRow("right click") << Qt::RightButton << false << true;
    QTest::newRow("left double click") << Qt::LeftButton << true << true;
    QTest::newRow("middle click") << Qt::MiddleButton << false << false;
}

void TestSplash::splashMouse()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, doubleClick);
    QFETCH(bool, closes);
    QPointer<SplashWindow> w(new BramwellSplash);
    w->show();
    const QPoint at(300, 200);
    if (doubleClick) {
        // The double-click alone, as a window that already saw the first press would get it.
        QMouseEvent e(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), button, button,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    } else {
        QTest::mouseClick(w, button, {}, at);
    }
    // A fixed wait rather than QTRY_VERIFY, since the middle click must be shown to have no effect
    // and there is no change to wait for.
    QTest::qWait(30);
    QCOMPARE(w.isNull(), closes);
    // Needed for the middle click, which leaves the window open; in the other rows the pointer is
    // null and the delete does nothing.
    delete w.data();
}

void TestSplash::aboutOk()
{
    QPointer<AboutSplash> w(new AboutSplash);
    QPushButton* ok = w->okButton();
    QCOMPARE(ok->objectName(), QStringLiteral("OK"));
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(ok->geometry(), DialogUnits(Fonts::standard()).rect(235, 10, 34, 15));
    QVERIFY(ok->font().bold());
    QCOMPARE(ok->font().pointSize(), 10);
    // Compared with the family that Fonts yields for Arial, not with the literal name.
    QCOMPARE(ok->font().family(), Fonts::font(QStringLiteral("Arial"), 10, true).family());
    w->show();

    // Clicks on the picture do not close the About window.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(100, 150));
    QTest::mouseClick(w, Qt::RightButton, {}, QPoint(100, 150));
    QTest::qWait(30);
    QVERIFY(w);

    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!w);

    // Escape presses "OK", the window's cancel button.
    QPointer<AboutSplash> again(new AboutSplash);
    again->show();
    QTest::keyClick(again, Qt::Key_Escape);
    QTRY_VERIFY(!again);
}

void TestSplash::startedByTheFrame()
{
    test::TestContext t;
    Main frame(t.ctx());
    // Set before open(), so that the splash is the one startup procedure the frame is given.
    frame.setStartupProcedures({QStringLiteral("BramwellSplash")});
    frame.open();
    QPointer<QWidget> splash;
    // The assignment inside the condition repeats the search until the frame has created the
    // splash, and keeps the pointer for the checks below.
    QTRY_VERIFY((splash = frame.findChild<BramwellSplash*>()));
    QVERIFY(splash->isVisible());
    QVERIFY(splash->isWindow());
    // The splash is a child of the frame as an object, yet a window of its own and not one inside
    // the MDI area.
    QVERIFY(frame.area()->subWindowList().isEmpty());
    splash->close();
    QTRY_VERIFY(!splash);
    QVERIFY(!t.ini().contains(QStringLiteral("BramwellSplash"), QStringLiteral("Maximize")));

    // "&About" may be chosen any number of times.
    QAction* about = frame.commandFor(QStringLiteral("AboutSplash"));
    about->trigger();
    about->trigger();
    QCOMPARE(frame.findChildren<AboutSplash*>().size(), 2);
}

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
