#include "PgTesting.h"
#include "TestSupport.h"
#include "data/Records.h"
#include "data/Relations.h"
#include "lists/MailTreeModel.h"
#include "lists/UltraTreeMailList.h"
#include "widgets/BrowseWindow.h"
#include "widgets/ListNudge.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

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

    // The mailing lists' tree shows another station's renamed list and its new member, with the
    // lists that were open still open and the member the user was on still highlighted.
    void mailTreeReadsAgain()
    {
        TestContext t;
        auto other = t.openAgain();
        QVERIFY(other);
        People ann{.LastName = "Ann", .CustomerNumber = 1};
        People bob{.LastName = "Bob", .CustomerNumber = 2};
        List list{.ListName = "Friends"};
        QVERIFY(t.ctx().db.insert(ann) && t.ctx().db.insert(bob) && t.ctx().db.insert(list));
        Members first{.ListName = "Friends", .CustomerNum = 1, .LastName = "Ann"};
        QVERIFY(t.ctx().db.insert(first));

        UltraTreeMailList w(t.ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* model = static_cast<MailTreeModel*>(w.tree()->model());
        const auto listNode = [&] { return model->index(0, 0, model->rootIndex()); };
        w.tree()->expand(listNode());
        QTRY_COMPARE(model->rowCount(listNode()), 1);
        w.tree()->setCurrentIndex(model->index(0, 0, listNode()));

        List renamed = list;
        renamed.ListName = "Best friends";
        QVERIFY(Relations::update(*other, renamed, list).ok());
        Members second{.ListName = "Best friends", .CustomerNum = 2, .LastName = "Bob"};
        QVERIFY(other->insert(second));
        QTRY_COMPARE(listNode().data().toString(), QString("Best friends"));
        QTRY_COMPARE(model->rowCount(listNode()), 2);
        QVERIFY(w.tree()->isExpanded(listNode()));
        QCOMPARE(model->recordId(w.tree()->currentIndex().siblingAtColumn(0)), first.pos.id);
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
