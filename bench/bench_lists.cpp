/*
 * Measures how long the tree window takes to open a list of 10,000 members, from the expand call
 * to the finished paint. It first fills a new card file with 12,000 people and two lists, then
 * times five windows in turn over that one file. The member query is timed alone at the end, so
 * that its share of the whole can be read off.
 */
#include "Bench.h"
#include "Generator.h"

#include "context/AppContext.h"
#include "data/Database.h"
#include "data/Derived.h"
#include "data/MailTreeQuery.h"
#include "data/Schema.h"
#include "lists/UltraTreeMailList.h"
#include "platform/Clock.h"
#include "platform/FileChooser.h"
#include "platform/ProfileFile.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <memory>

using namespace kenby;
using namespace kenby::bench;

namespace {

const QString kOld = QStringLiteral("Acme Holdings");
const QString kNew = QStringLiteral("Zenith Group");

std::unique_ptr<Database> freshFile(const QString& name)
{
    const QString path = scratch(name);
    QFile::remove(path);
    auto opened = Database::open(path);
    Q_ASSERT(opened.db);
    return std::move(opened.db);
}

// people realistic people, every other one of them at the company kOld; a third of those have
// never been saved from the name form (no default address).
void addPeople(Database& db, int people)
{
    PersonMaker maker;
    for (int from = 0; from < people; from += 1000) {
        // One transaction for each 1,000 people; the inner bound cuts the last batch short when
        // the total is no multiple of 1,000.
        Transaction t(db);
        for (int n = from; n < std::min(people, from + 1000); ++n) {
            People p = maker.make(n);
            p.CustomerNumber = n + 1;
            if (n % 2 == 0) {
                p.CompanyName = kOld;
                // Only even n get here, so 0, 6 and 12 are left without a default address while 2,
                // 4, 8 and 10 get Office.
                p.DefaultAddress = n % 3 == 0 ? QString() : QStringLiteral("Office");
                // Must follow the two assignments above, so that it works from the changed company
                // and address.
                Derived::names(p);
            }
            db.insert(p);
        }
        t.commit();
    }
}

struct Context {
    explicit Context(Database& db)
        : ctx{db, ini, prompter, files, clock, Globals{}}
    {
    }
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    FixedClock clock{Dates::fromMdy(6, 15, 2026), 0};
    ProfileFile ini{scratch(QStringLiteral("lists.ini"))};
    // Stays last: members are built in the order declared, and this one is given the four above
    // it.
    AppContext ctx;
};

} // namespace

KENBY_BENCH(lists_tree_expand)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::printf("  skipped: the tree needs a QApplication\n");
        return;
    }
    auto db = freshFile(QStringLiteral("tree.tps"));
    addPeople(*db, 12000);
    {
        Transaction t(*db);
        for (const QString& name : {QStringLiteral("Big List"), QStringLiteral("Small List")}) {
            List l;
            l.ListName = name;
            db->insert(l);
        }
        int n = 0;
        for (const People& p : db->select<People>()) {
            // The 10,000th person still becomes a member and the 10,001st ends the loop, so 2,000
            // people stay outside the list.
            if (++n > 10000)
                break;
            Members m;
            m.ListName = QStringLiteral("Big List");
            m.CustomerNum = p.CustomerNumber;
            m.LastName = p.LastName;
            m.FirstName = p.FirstName;
            m.CompanyName = p.CompanyName;
            db->insert(m);
        }
        t.commit();
    }
    Context c(*db);
    QList<double> times;
    qint64 count = 0;
    for (int i = 0; i < 5; ++i) {
        // A new window for each round, so that no round finds the list already expanded. Building
        // and first showing it stay outside the timing.
        UltraTreeMailList window(c.ctx);
        window.show();
        QCoreApplication::processEvents();
        const QModelIndex big = window.model()->index(0, 0, window.model()->rootIndex());
        Stopwatch w;
        window.tree()->expand(big);
        window.tree()->setCurrentIndex(window.model()->index(0, 0, big));
        // repaint() paints at once, where update() would only queue it until after the clock is
        // read.
        window.tree()->repaint(); // as the user sees it
        times << w.ms();
        count = window.countListMembers();
    }
    std::sort(times.begin(), times.end());
    report(QStringLiteral("expand a list of %1 members (median of 5)").arg(count), times[2], 200);

    Stopwatch q;
    const qint64 rows = MailTreeQuery::members(*db, QStringLiteral("Big List")).size();
    report(QStringLiteral("  of which reading its %1 members").arg(rows), q.ms(), 200);
}
