/*
 * Runs ProgressWindow with small lambdas as its work and checks what it shows, how it commits and
 * how it ends. run() calls the lambda again and again, one batch per call, until it returns Done
 * or the user cancels between two calls. When setTransactions() was called first, each batch runs
 * inside a transaction on that database. Labels and buttons are reached by object name, so
 * renaming a child widget breaks these tests.
 */
#include "TestSupport.h"

#include "data/Records.h"
#include "widgets/ProgressWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kenby;

class TestProgressWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutAndTexts()
    {
        ProgressWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Progress..."));
        auto* pct = w.findChild<QLabel*>(QStringLiteral("PROGRESS:PCTTEXT"));
        QVERIFY(pct);
        QCOMPARE(pct->text(), QStringLiteral("0% Completed"));
        QVERIFY(w.findChild<QProgressBar*>(QStringLiteral("PROGRESS:THERMOMETER")));
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("PROGRESS:USERSTRING")));
        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("PROGRESS:CANCEL"))->text(),
                 QStringLiteral("Cancel"));
        w.setPercent(7);
        // The number is padded to three places here, unlike the starting "0%", and the 250 below
        // is cut to 100.
        QCOMPARE(pct->text(), QStringLiteral("  7% Completed"));
        w.setPercent(250);
        QCOMPARE(pct->text(), QStringLiteral("100% Completed"));
    }

    // Every batch is its own transaction: three batches give three commits, and the run's end
    // shows "Process Completed".
    void batchesUntilDone()
    {
        test::TestContext t;
        ProgressWindow w;
        w.setTransactions(&t.db());
        w.setTitle(QStringLiteral("Importing Records"));
        int calls = 0;
        const auto result = w.run([&] {
            // QCOMPARE does a bare return on failure, which a lambda returning Step doesn't allow.
            // The inner void lambda takes it up, and the batch goes on.
            [&] { QCOMPARE(t.db().transactionDepth(), 1); }();
            People p;
            p.LastName = QStringLiteral("P%1").arg(calls);
            t.db().insert(p);
            // Gives 33, 66 and 99, so "Process Completed" at the end comes from the run finishing,
            // not from reaching 100.
            w.setPercent(++calls * 33);
            return calls == 3 ? ProgressWindow::Step::Done : ProgressWindow::Step::More;
        });
        QCOMPARE(result, ProgressWindow::Result::Completed);
        QCOMPARE(calls, 3);
        QCOMPARE(w.batches(), 3);
        QCOMPARE(t.db().transactionDepth(), 0);
        QCOMPARE(t.db().count(People::table()), 3);
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("PROGRESS:PCTTEXT"))->text(),
                 QStringLiteral("Process Completed"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Importing Records"));
    }

    // "Cancel" between batches: no further batch, the committed ones stay.
    void cancelKeepsEarlierBatches()
    {
        test::TestContext t;
        ProgressWindow w;
        w.setTransactions(&t.db());
        int calls = 0;
        const auto result = w.run([&] {
            ++calls;
            People p;
            p.LastName = QStringLiteral("P%1").arg(calls);
            t.db().insert(p);
            // The click waits in the event queue until this batch has returned, so the second
            // person is kept. As the lambda never says Done, the cancel alone ends the run.
            if (calls == 2) // the user presses Cancel while the second batch ran
                QTimer::singleShot(0, w.findChild<QPushButton*>(QStringLiteral("PROGRESS:CANCEL")),
                                   &QPushButton::click);
            return ProgressWindow::Step::More;
        });
        QCOMPARE(result, ProgressWindow::Result::Cancelled);
        QCOMPARE(calls, 2);
        QCOMPARE(t.db().count(People::table()), 2);
    }

    // Escape or the close box ends the run as Cancel does.
    void escapeCancels()
    {
        ProgressWindow w;
        int calls = 0;
        const auto result = w.run([&] {
            // Posted during the first batch and handled after it, so one call is all that happens.
            // No database is set here; the window runs its batches all the same.
            if (++calls == 1)
                QTimer::singleShot(0, &w, [&] { w.close(); });
            return ProgressWindow::Step::More;
        });
        QCOMPARE(result, ProgressWindow::Result::Cancelled);
        QCOMPARE(calls, 1);
    }

    void placementKept()
    {
        test::TestContext t;
        t.ini().write(QStringLiteral("MassChgProcess"), QStringLiteral("XPos"),
                      QStringLiteral("40"));
        t.ini().write(QStringLiteral("MassChgProcess"), QStringLiteral("YPos"),
                      QStringLiteral("50"));
        ProgressWindow w;
        w.setPlacement(&t.ini(), QStringLiteral("MassChgProcess"));
        QPoint seen;
        w.run([&] {
            // The position is taken during the batch, while the run is on; an untouched QPoint
            // would be (0, 0).
            seen = w.pos();
            return ProgressWindow::Step::Done;
        });
        QCOMPARE(seen, QPoint(40, 50));
        // The test never wrote this key, so the window itself stores its state in the section it
        // was given.
        QCOMPARE(t.ini().read(QStringLiteral("MassChgProcess"), QStringLiteral("Maximize")),
                 QStringLiteral("No"));
    }
};

QTEST_MAIN(TestProgressWindow)
#include "tst_progresswindow.moc"
