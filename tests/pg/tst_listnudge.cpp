#include "PgTesting.h"
#include "TestSupport.h"
#include "data/Records.h"
#include "widgets/BrowseWindow.h"
#include "widgets/ListNudge.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

using namespace kenby;
using namespace kenby::test;

namespace {

// A list of categories as the category browse shows it.
std::unique_ptr<BrowseWindow> categoryList(TestContext& t)
{
    auto w =
        std::make_unique<BrowseWindow>(t.ctx(), QStringLiteral("BrowseCategory"), Request::None);
    w->list()->setView({&Category::table(), Schema::key(QStringLiteral("CAT:KeyCategory"))});
    w->list()->setFormat(QStringLiteral("80L(2)|M~Category~L(2)@s25@"));
    w->list()->reload();
    return w;
}

bool add(Database& db, const char* name)
{
    Category c{.Category = QString::fromLatin1(name)};
    return db.insert(c);
}

} // namespace

// An open list on a server's card file shows what another station commits without being
// activated, but never under the user's hands.
class TestListNudge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The context's card file on the test cluster.
        qputenv("KENBY_TEST_STORE", "postgresql");
        PgTestDatabase probe;
        KENBY_REQUIRE_PG(probe);
    }

    void openListReadsAgain()
    {
        TestContext t;
        auto other = t.openAgain();
        QVERIFY(other);
        auto w = categoryList(t);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->list()->count(), 0);
        QVERIFY(add(*other, "Friends"));
        QTRY_COMPARE(w->list()->count(), 1);

        // Read again where the user looks, not at the current row far above.
        {
            Transaction batch(*other);
            for (int i = 0; i < 100; ++i)
                QVERIFY(
                    add(*other, qPrintable(QStringLiteral("Group %1").arg(i, 3, 10, QChar('0')))));
            QVERIFY(batch.commit());
        }
        QTRY_COMPARE(w->list()->count(), 101);
        w->list()->setCurrentRow(0);
        QScrollBar* bar = w->list()->rowScrollBar();
        bar->setValue(bar->maximum());
        const int bottom = bar->value();
        QVERIFY(bottom > 0);
        QVERIFY(add(*other, "Zoo"));
        QTRY_COMPARE(w->list()->count(), 102);
        QCOMPARE(bar->value(), bottom);
        QCOMPARE(w->list()->currentRow(), 0);
    }

    // What the list waits for: a form over it, the window hidden. Once that passes it reads.
    void waitsUntilTheUserIsDone_data()
    {
        QTest::addColumn<QString>("busy");
        QTest::newRow("a form is open over it") << "form";
        QTest::newRow("hidden") << "hidden";
    }
    void waitsUntilTheUserIsDone()
    {
        QFETCH(QString, busy);
        TestContext t;
        auto other = t.openAgain();
        QVERIFY(other);
        auto w = categoryList(t);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* nudge = w->findChild<ListNudge*>();
        QVERIFY(nudge);

        QDialog form(w.get());
        if (busy == "form")
            form.open();
        else
            w->hide();
        QVERIFY(add(*other, "Friends"));
        QTRY_VERIFY(nudge->pending());
        QCOMPARE(w->list()->count(), 0);

        if (busy == "form")
            form.close();
        else
            w->show();
        QTRY_VERIFY(!nudge->pending());
        QCOMPARE(w->list()->count(), 1);
    }

    // Keystrokes hold the list still: it reads once they have stopped for a moment.
    void typingHoldsTheListStill()
    {
        TestContext t;
        auto other = t.openAgain();
        QVERIFY(other);
        auto w = categoryList(t);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QElapsedTimer sinceKey;
        QTest::keyClick(w->list(), Qt::Key_F);
        sinceKey.start();
        QVERIFY(add(*other, "Friends"));
        QTRY_COMPARE(w->list()->count(), 1);
        QVERIFY(sinceKey.elapsed() >= ListNudge::kQuietMs);
    }
};

QTEST_MAIN(TestListNudge)
#include "tst_listnudge.moc"
