/*
 * Tests how window rectangles are stored, corrected and reapplied. Table rows check the pure
 * geometry rule, an MDI child checks restoring from a profile, and a real form is opened and
 * cancelled repeatedly to check that its position does not drift. The drift test also runs a
 * second time in a child process: the last test starts this same executable under a virtual X
 * server with a window manager, and an environment variable tells that run which role it has.
 */
#include "TestSupport.h"

#include "names/UpdateCategory.h"
#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace kenby;

namespace {

const QString kSection = QStringLiteral("UpdateCategory");

// True when this run is the one started under a window manager.
bool underWindowManager()
{
    // Only the variable's presence counts, so even an empty value selects the window manager run.
    return qEnvironmentVariableIsSet("KENBY_UNDER_WM");
}

// With sized false, Width and Height are not written, so sizes already in the section stay as they
// were.
void store(ProfileFile& ini, const QString& section, const QRect& r, bool sized)
{
    ini.write(section, QStringLiteral("XPos"), QString::number(r.x()));
    ini.write(section, QStringLiteral("YPos"), QString::number(r.y()));
    if (sized) {
        ini.write(section, QStringLiteral("Width"), QString::number(r.width()));
        ini.write(section, QStringLiteral("Height"), QString::number(r.height()));
    }
}

} // namespace

class TestPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reachable_data();
    void reachable();
    void childPulledBackAndNotBelowMinimum();
    void reopensWhereLeft();
    void reopensWhereLeftUnderWindowManager();
};

void TestPlacement::reachable_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("placed");
    const QRect screen(0, 0, 1280, 1024);
    Q_UNUSED(screen);
    QTest::newRow("fits") << QRect(100, 155, 400, 300) << QRect(100, 155, 400, 300);
    QTest::newRow("partly off to the right, caption in reach")
        << QRect(1000, 100, 400, 300) << QRect(1000, 100, 400, 300);
    QTest::newRow("partly below, caption in reach")
        << QRect(100, 900, 400, 300) << QRect(100, 900, 400, 300);
    // Both axes are pulled back until the far edges meet the screen: 1280 - 400 = 880 and 1024 -
    // 300 = 724.
    QTest::newRow("far off") << QRect(3000, 2000, 400, 300) << QRect(880, 724, 400, 300);
    QTest::newRow("above the top") << QRect(100, -40, 400, 300) << QRect(100, 0, 400, 300);
    // Only 10 pixels would show (-390 + 400), so x becomes 0 while y is kept.
    QTest::newRow("off to the left") << QRect(-390, 100, 400, 300) << QRect(0, 100, 400, 300);
    // The top 14 rows would still be on screen (1024 - 1010), which is too little to count as in
    // reach, unlike the 124 rows of the window at y = 900.
    QTest::newRow("caption just below the bottom")
        << QRect(100, 1010, 400, 300) << QRect(100, 724, 400, 300);
    // A window wider than the screen keeps its 2000 pixels and is aligned to the left edge, so its
    // caption starts on screen.
    QTest::newRow("larger than the screen")
        << QRect(-5000, 50, 2000, 300) << QRect(0, 50, 2000, 300);
}

void TestPlacement::reachable()
{
    QFETCH(QRect, wanted);
    QTEST(WindowPlacement::reachable(wanted, QRect(0, 0, 1280, 1024)), "placed");
}

void TestPlacement::childPulledBackAndNotBelowMinimum()
{
    if (underWindowManager())
        QSKIP("run offscreen");
    test::TestContext t;
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    auto* content = new QWidget;
    content->setMinimumSize(300, 200);
    QMdiSubWindow* child = area.addSubWindow(content);
    child->show();
    // Takes the larger of hint and explicit minimum in each dimension. The stored 100 x 50 lies
    // below the content's own 300 x 200, so restoring has to enlarge it.
    const QSize minimum = child->minimumSizeHint().expandedTo(child->minimumSize());

    store(t.ini(), QStringLiteral("Child"), QRect(3000, 2000, 100, 50), true);
    WindowPlacement::restore(child, t.ini(), QStringLiteral("Child"));
    QVERIFY(child->width() >= minimum.width() && child->height() >= minimum.height());
    // Only the top left 48 x 20 pixels must lie inside the viewport; the rest of the child may
    // hang over the edge.
    QVERIFY(area.viewport()->rect().contains(QRect(child->pos(), QSize(48, 20))));

    // Values that fit are applied exactly.
    store(t.ini(), QStringLiteral("Child"), QRect(40, 30, 420, 310), true);
    WindowPlacement::restore(child, t.ini(), QStringLiteral("Child"));
    QCOMPARE(child->geometry(), QRect(40, 30, 420, 310));
}

// A form closed and opened again stands where it was, time after time: the position stored is
// the one it is placed at, decoration and all.
void TestPlacement::reopensWhereLeft()
{
    test::TestContext t;
    const QPoint where(200, 155);
    t.ini().write(kSection, QStringLiteral("XPos"), QString::number(where.x()));
    t.ini().write(kSection, QStringLiteral("YPos"), QString::number(where.y()));
    // The profile is seeded once, before the loop, so each later round starts from what the
    // previous Cancel left there.
    for (int round = 0; round < 3; ++round) {
        Category c;
        UpdateCategory form(t.ctx(), Request::Insert, c);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The frame arrives asynchronously. Until it is known, pos() equals the position of the
        // contents, and the comparison below could pass without the decoration having been taken
        // into account.
        if (underWindowManager())
            QTRY_VERIFY_WITH_TIMEOUT(form.frameGeometry() != form.geometry(), 5000);
        QTRY_COMPARE(form.pos(), where);
        form.findChild<QPushButton*>(QStringLiteral("Cancel"))->click();
        QCOMPARE(t.ini().read(kSection, QStringLiteral("XPos")), QString::number(where.x()));
        QCOMPARE(t.ini().read(kSection, QStringLiteral("YPos")), QString::number(where.y()));
    }
}

// The same under a real X server with a window manager that frames the windows, which is where
// a window placed by its contents creeps by its caption's height each time.
void TestPlacement::reopensWhereLeftUnderWindowManager()
{
    if (underWindowManager())
        QSKIP("this is the run under the window manager");
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty())
        QSKIP("needs xvfb-run and openbox (make deps installs them)");
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Makes the child process skip the offscreen tests and wait for a frame in reopensWhereLeft.
    env.insert(QStringLiteral("KENBY_UNDER_WM"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DISPLAY"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The argument after the script becomes $0, here this test's executable, which is told to run
    // one test function. Its exit code is saved before kill, which would otherwise overwrite $?,
    // and is then passed on as the result of the whole run.
    const QString script = QStringLiteral(
        "openbox >/dev/null 2>&1 & wm=$!; sleep 1; \"$0\" reopensWhereLeft; rc=$?; kill $wm; "
        "exit $rc");
    run.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"),
                     QStringLiteral("-screen 0 1280x1024x24"), QStringLiteral("sh"),
                     QStringLiteral("-c"), script, QCoreApplication::applicationFilePath()});
    QVERIFY(run.waitForStarted());
    QVERIFY2(run.waitForFinished(90000), "the run under the window manager did not end");
    const QByteArray output = run.readAll();
    // Qt Test exits with the number of failures, so 0 means success; otherwise the child's merged
    // output becomes the failure message.
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, output.constData());
}

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
