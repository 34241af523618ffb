#include "Bench.h"
#include "PgCluster.h"

#include "data/Database.h"
#include "data/PgConnection.h"
#include "data/Records.h"
#include "data/StoreWatcher.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

using namespace kenby;
using namespace kenby::bench;

// Stations side by side on one server's card file: what telling the others of each commit costs
// when two stations insert at once, what the change stamp costs a list, and how soon an open list
// hears of another station's change.

namespace {

constexpr int kStations = 2;
constexpr int kEach = 1500;

// Two stations each adding kEach people at once, in commits of batch people (1: one at a time,
// as forms do; 25: as an import does); the milliseconds until both are done, or -1.
double insertAtOnce(const StoreLocation& store, int batch, int round)
{
    std::atomic<int> failed{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    Stopwatch watch;
    for (int s = 0; s < kStations; ++s) {
        threads.emplace_back([&, s] {
            auto opened = Database::open(store);
            ++ready;
            while (ready < kStations)
                std::this_thread::yield();
            if (!opened.db) {
                ++failed;
                return;
            }
            for (int i = 0; i < kEach; i += batch) {
                std::optional<Transaction> t;
                if (batch > 1)
                    t.emplace(*opened.db);
                for (int k = i; k < i + batch && k < kEach; ++k) {
                    People p;
                    p.LastName = QStringLiteral("Station%1 %2").arg(s).arg(k);
                    p.CustomerNumber = round * 1000000 + batch * 10000 + s * kEach + k + 1;
                    if (!opened.db->insert(p))
                        ++failed;
                }
                if (t && !t->commit())
                    ++failed;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    return failed ? -1 : watch.ms();
}

} // namespace

KENBY_BENCH(stations)
{
    std::printf("stations: several Kenby programs on one PostgreSQL card file\n");
    PgCluster cluster;
    if (!cluster.ok()) {
        std::printf("  PostgreSQL skipped: %s\n", qPrintable(cluster.error()));
        return;
    }
    const auto told = cluster.database(QStringLiteral("kenby_stations_told"));
    const auto untold = cluster.database(QStringLiteral("kenby_stations_untold"));
    if (!told || !untold)
        return;
    // Each card file made once before the clock runs.
    for (const auto& store : {*told, *untold})
        if (!Database::open(store).db)
            return;

    // Reference: the same inserts with no station told of them.
    for (int batch : {1, 25}) {
        // The best of three rounds each, in turns, so that the server's own moments (a
        // checkpoint, autovacuum) fall on neither side alone.
        double silent = 1e18, announced = 1e18;
        for (int round = 0; round < 3; ++round) {
            for (bool tell : {round % 2 == 0, round % 2 != 0}) {
                PgConnection::setAnnounceChanges(tell);
                const double ms = insertAtOnce(tell ? *told : *untold, batch, round);
                double& best = tell ? announced : silent;
                best = ms < 0 ? -1 : std::min(best, ms);
            }
        }
        PgConnection::setAnnounceChanges(true);
        if (silent < 0 || announced < 0) {
            std::printf("  inserts failed\n");
            return;
        }
        compare(QStringLiteral("2 stations inserting %1 people each at once, %2: told vs not")
                    .arg(kEach)
                    .arg(batch == 1 ? QStringLiteral("one by one")
                                    : QStringLiteral("%1 a commit").arg(batch)),
                announced, silent, batch == 1 ? 1.5 : 1.2);
    }

    auto a = Database::open(*told);
    auto b = Database::open(*told);
    if (!a.db || !b.db)
        return;
    // What a list pays to learn whether to read again (one empty round trip), against the
    // server-wide snapshot number it used to ask the server for.
    constexpr int kStamps = 2000;
    Stopwatch stampWatch;
    quint64 sink = 0;
    for (int i = 0; i < kStamps; ++i)
        sink += b.db->changeStamp();
    const double stampMs = stampWatch.ms();
    Stopwatch askWatch;
    for (int i = 0; i < kStamps; ++i) {
        Query q(*b.db, QStringLiteral("SELECT pg_snapshot_xmax(pg_current_snapshot())::text"));
        if (q.next())
            sink += quint64(q.integer(0));
    }
    const double askMs = askWatch.ms();
    compare(QStringLiteral("change stamp, %1 reads: heard vs asking the server").arg(kStamps),
            stampMs, askMs, 1.1);
    if (sink == 42)
        std::printf(" ");

    // From a commit at one station to the other's open lists being told, settling included.
    StoreWatcher* watcher = b.db->watcher();
    bool heard = false;
    const auto c =
        QObject::connect(watcher, &StoreWatcher::changedElsewhere, [&] { heard = true; });
    auto guard = qScopeGuard([&] { QObject::disconnect(c); });
    People p;
    p.LastName = QStringLiteral("Heard");
    p.CustomerNumber = 999999;
    Stopwatch nudgeWatch;
    if (!a.db->insert(p))
        return;
    while (!heard && nudgeWatch.ms() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    report(QStringLiteral("commit at one station to the other's lists told (%1 ms settle)")
               .arg(StoreWatcher::kSettleMs),
           heard ? nudgeWatch.ms() : 5000, 1000);
}
