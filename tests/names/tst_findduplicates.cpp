#include "names/DuplicatePairsModel.h"
#include "names/FindDuplicates.h"
#include "names/MergePeople.h"

#include "FormTesting.h"
#include "ModalAnswerer.h"
#include "TestSupport.h"
#include "context/ProcedureRegistry.h"
#include "data/Database.h"
#include "data/Derived.h"
#include "data/PeopleMerge.h"
#include "lists/UltraTreeMailList.h"
#include "names/BrowsePeople2.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace kenby;

namespace {

People addPerson(Database& db, qint32 number, const char* last, const char* first,
                 const char* company = "", const char* email = "", const char* memo = "")
{
    People p{.LastName = QString::fromUtf8(last), .FirstName = QString::fromUtf8(first)};
    p.CustomerNumber = number;
    p.CompanyName = QString::fromUtf8(company);
    p.EmailAddress = QString::fromUtf8(email);
    p.Memo = QString::fromUtf8(memo);
    Derived::names(p);
    if (!db.insert(p))
        qWarning("person not added");
    return p;
}

QString cell(const FindDuplicates& w, int row, int column)
{
    return w.model()->index(row, column).data().toString();
}

void clickOk(MergePeople* form)
{
    form->findChild<QPushButton*>(QStringLiteral("OK"))->click();
}

} // namespace

class TestFindDuplicates : public QObject {
    Q_OBJECT

private:
    // Two John Smiths alike by name and address; two Ann Lees by name only.
    void fill(Database& db)
    {
        addPerson(db, 1, "Smith", "John", "Acme", "js@x.org", "Met at the fair");
        addPerson(db, 2, "SMITH", "John", "", "JS@x.org", "Wants a quote");
        addPerson(db, 3, "Lee", "Ann");
        addPerson(db, 4, "Lee", "Ann");
    }

private Q_SLOTS:
    void registered()
    {
        const ProcedureInfo* p = ProcedureRegistry::find(QStringLiteral("FindDuplicates"));
        QVERIFY(p);
        QVERIFY(p->mdiChild);
    }

    // The pairs come best first with both names, companies and the reasons; merging keeps the
    // chosen number and values (the memos joined), and the merged person's pairs leave the list.
    void listsAndMerges()
    {
        test::TestContext t;
        fill(t.db());
        FindDuplicates w(t.ctx());
        QTRY_VERIFY(!w.searching());
        QCOMPARE(w.model()->rowCount(), 2);
        QCOMPARE(cell(w, 0, DuplicatePairsModel::ScoreColumn), QStringLiteral("100"));
        QCOMPARE(cell(w, 0, DuplicatePairsModel::FirstName), QStringLiteral("John Smith (1)"));
        QCOMPARE(cell(w, 0, DuplicatePairsModel::FirstCompany), QStringLiteral("Acme"));
        QCOMPARE(cell(w, 0, DuplicatePairsModel::SecondName), QStringLiteral("John SMITH (2)"));
        QCOMPARE(cell(w, 0, DuplicatePairsModel::ReasonColumn), QStringLiteral("name, e-mail"));
        QCOMPARE(cell(w, 1, DuplicatePairsModel::ScoreColumn), QStringLiteral("60"));
        QCOMPARE(w.view()->currentIndex().row(), 0);

        test::answerNextModal<MergePeople>([](MergePeople* form) {
            // The left value where there is one, both memos, the company only the left has.
            QCOMPARE(form->choice(QStringLiteral("LastName")), 1);
            QCOMPARE(form->choice(QStringLiteral("CompanyName")), 1);
            QCOMPARE(form->choice(QStringLiteral("Memo")), 3);
            form->choose(QStringLiteral("LastName"), 2);
            form->choose(QStringLiteral("EmailAddress"), 2);
            form->setKeptSide(2);
            clickOk(form);
        });
        w.mergeCurrent();
        QVERIFY(!t.db().fetch<People>(1));
        const People kept = *t.db().fetch<People>(2);
        QCOMPARE(kept.CustomerNumber, 2);
        QCOMPARE(kept.LastName.str(), QStringLiteral("SMITH"));
        QCOMPARE(kept.CompanyName.str(), QStringLiteral("Acme"));
        QCOMPARE(kept.EmailAddress.str(), QStringLiteral("JS@x.org"));
        QCOMPARE(kept.Memo.str(), QStringLiteral("Met at the fair\nWants a quote"));
        QCOMPARE(kept.FullName.str(), QStringLiteral("John SMITH"));
        QCOMPARE(w.model()->rowCount(), 1);
        QCOMPARE(cell(w, 0, DuplicatePairsModel::FirstName), QStringLiteral("Ann Lee (3)"));
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("UndoMerge"))->isEnabled());

        // Undone, after the question: both are back and listed again.
        t.prompter().answer(ButtonYes);
        w.undoMerge();
        QCOMPARE(t.prompter().asked().last().title, QStringLiteral("Undo Merge"));
        QTRY_VERIFY(!w.searching());
        QCOMPARE(t.db().fetch<People>(1)->CompanyName.str(), QStringLiteral("Acme"));
        QCOMPARE(t.db().fetch<People>(2)->CompanyName.str(), QString());
        QCOMPARE(w.model()->rowCount(), 2);
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("UndoMerge"))->isEnabled());
    }

    // Enter on the list merges the highlighted pair once: no second form opens for the next pair.
    void enterMergesOnce()
    {
        test::TestContext t;
        fill(t.db());
        FindDuplicates w(t.ctx());
        QVERIFY(test::showActive(&w));
        QTRY_VERIFY(!w.searching());
        w.view()->setFocus();
        bool merged = false;
        int extra = 0;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, &w, [&] {
            if (auto* form = qobject_cast<MergePeople*>(QApplication::activeModalWidget());
                form && merged) {
                ++extra;
                form->reject();
            }
        });
        watch.start();
        test::answerNextModal<MergePeople>([&](MergePeople* form) {
            merged = true;
            clickOk(form);
        });
        QTest::keyClick(w.view(), Qt::Key_Return);
        QTest::qWait(200);
        QVERIFY(merged);
        QCOMPARE(extra, 0);
        QCOMPARE(t.db().count(People::table()), 3);
    }

    // A merge and its undo show at once in the lists open beside the window, without their
    // being activated: the names browse counts one person less, the mailing-list tree one
    // member less where both were members; the undo brings both back.
    void openListsReread()
    {
        test::TestContext t;
        fill(t.db());
        List club;
        club.ListName = QStringLiteral("Club");
        QVERIFY(t.db().insert(club));
        for (qint32 number : {1, 2}) {
            Members m;
            m.ListName = club.ListName;
            m.CustomerNum = number;
            m.LastName = QStringLiteral("Smith");
            m.FirstName = QStringLiteral("John");
            QVERIFY(t.db().insert(m));
        }
        BrowsePeople2 browse(t.ctx());
        QCOMPARE(browse.countRecords(), 4);
        UltraTreeMailList tree(t.ctx());
        const QModelIndex list = tree.model()->index(0, 0, tree.model()->rootIndex());
        tree.tree()->expand(list);
        QCOMPARE(tree.model()->rowCount(list), 2);

        FindDuplicates w(t.ctx());
        QTRY_VERIFY(!w.searching());
        test::answerNextModal<MergePeople>([](MergePeople* form) { clickOk(form); });
        w.mergeCurrent();
        QCOMPARE(t.db().count(People::table()), 3);
        QCOMPARE(browse.countRecords(), 3);
        const QModelIndex after = tree.model()->index(0, 0, tree.model()->rootIndex());
        QVERIFY(tree.tree()->isExpanded(after));
        QCOMPARE(tree.model()->rowCount(after), 1);

        t.prompter().answer(ButtonYes);
        w.undoMerge();
        QCOMPARE(browse.countRecords(), 4);
        QCOMPARE(tree.model()->rowCount(tree.model()->index(0, 0, tree.model()->rootIndex())), 2);
        QTRY_VERIFY(!w.searching());
    }

    // A pair dismissed leaves the list and does not come back with the next search.
    void notDuplicates()
    {
        test::TestContext t;
        fill(t.db());
        FindDuplicates w(t.ctx());
        QTRY_VERIFY(!w.searching());
        w.view()->setCurrentIndex(w.model()->index(1, 0));
        w.findChild<QPushButton*>(QStringLiteral("NotDuplicates"))->click();
        QCOMPARE(w.model()->rowCount(), 1);
        w.search();
        QTRY_VERIFY(!w.searching());
        QCOMPARE(w.model()->rowCount(), 1);
        QCOMPARE(cell(w, 0, DuplicatePairsModel::FirstName), QStringLiteral("John Smith (1)"));
    }

    // A person changed by another station while the form was open: nothing is merged, the
    // message says why, and the pair stays listed as it is now.
    void staleRecordRefused()
    {
        test::TestContext t;
        fill(t.db());
        FindDuplicates w(t.ctx());
        QTRY_VERIFY(!w.searching());
        auto other = t.openAgain();
        QVERIFY(other);
        test::answerNextModal<MergePeople>([&](MergePeople* form) {
            People p = *other->fetch<People>(2);
            p.CompanyName = QStringLiteral("Elsewhere Ltd");
            QVERIFY(other->update(p));
            clickOk(form);
        });
        w.mergeCurrent();
        QCOMPARE(t.prompter().asked().size(), 1);
        QCOMPARE(t.prompter().asked().first().title, QStringLiteral("Record Was Not Updated"));
        QCOMPARE(t.db().count(People::table()), 4);
        QVERIFY(PeopleMerge::undoable(t.db()).isEmpty());
        QCOMPARE(w.model()->rowCount(), 2);
        QCOMPARE(cell(w, 0, DuplicatePairsModel::SecondCompany), QStringLiteral("Elsewhere Ltd"));
    }
};

QTEST_MAIN(TestFindDuplicates)
#include "tst_findduplicates.moc"
