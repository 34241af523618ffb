#include "Bench.h"
#include "Generator.h"
#include "PgCluster.h"

#include "context/AppContext.h"
#include "data/Database.h"
#include "data/PeopleBatch.h"
#include "data/Records.h"
#include "data/Schema.h"
#include "data/StoreCopy.h"
#include "names/BrowsePeople2.h"
#include "platform/Clock.h"
#include "platform/FileChooser.h"
#include "platform/ProfileFile.h"
#include "platform/Prompter.h"
#include "shell/Backup.h"
#include "transfer/ExportRun.h"
#include "transfer/ImportRun.h"
#include "transfer/TransferFields.h"
#include "widgets/BrowseList.h"
#include "widgets/BrowseModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

#include <algorithm>
#include <optional>

using namespace kenby;
using namespace kenby::bench;

// The same card file on a PostgreSQL server on this machine (over loopback TCP, a throwaway
// cluster of the run's own) and in the data file: the names browse and the import, each store
// timed in the same run.

namespace {

const char* const kNamesFormat =
    "12L(7)|FJ@d2@80L(2)|FM~Name~@s55@#3#97L(2)|FM~Company Name~@s40@97L(2)|M~Title~@s40@67R(2)|"
    "M~Office Phone~C(0)@s25@67R(2)|M~Mobile Phone~C(0)@s25@67R(2)|M~Home Phone~C(0)@s25@49L(2)|"
    "M~Category~@s25@53L(2)|M~Email Address~@s50@";

// The names browse's list over a store, in a key's order.
void configure(BrowseModel& model, const char* key)
{
    BrowseView view(&People::table(), Schema::key(QString::fromLatin1(key)));
    view.fields = QStringList{"NextCall",    "LastName", "FirstName",   "MiddleIntial",
                              "CompanyName", "Title",    "OfficePhone", "MobilePhone",
                              "HomePhone",   "Category", "EmailAddress"};
    model.setView(view);
    model.setFormat(QString::fromLatin1(kNamesFormat));
    model.setRecordFiller<People>([](const People& p) {
        return QVariantList{p.NextCall,
                            p.NextCall ? 1 : 0,
                            QString(p.LastName.str() + QStringLiteral(", ") + p.FirstName.str()),
                            p.CompanyName.str(),
                            p.Title.str(),
                            p.OfficePhone.str(),
                            p.MobilePhone.str(),
                            p.HomePhone.str(),
                            p.Category.str(),
                            p.EmailAddress.str()};
    });
}

void show(const BrowseModel& model)
{
    const int rows = std::min(40, model.rowCount());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            (void)model.data(model.index(r, c));
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

struct OpenTimes {
    double screen = 0; // the first screenful shown
    double total = 0;  // and the count exact
};

// Opening the list, the medians of five.
OpenTimes openMs(Database& db)
{
    QList<double> screen;
    QList<double> total;
    for (int i = 0; i < 5; ++i) {
        Stopwatch w;
        BrowseModel model(db);
        configure(model, "PEO:KeyLastName");
        model.reload();
        show(model);
        screen << w.ms();
        (void)model.count();
        total << w.ms();
    }
    return {median(screen), median(total)};
}

// What the names window receives over a card file, answering every question with its default.
struct WindowContext {
    explicit WindowContext(Database& db)
        : ctx{db, ini, prompter, files, clock, Globals{}}
    {
    }
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    FixedClock clock{Dates::fromMdy(6, 15, 2026), 0};
    ProfileFile ini{scratch(QStringLiteral("pg-names.ini"))};
    AppContext ctx;
};

// The user's pause (not timed): what the window does while it waits.
void pause(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Notes when a widget has first painted itself.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(const Stopwatch& clock)
        : m_clock(clock)
    {
    }
    double at() const { return m_at; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_inside || m_at >= 0)
            return false;
        // The paint itself is part of it: delivered here, then timed.
        m_inside = true;
        QCoreApplication::sendEvent(watched, event);
        m_inside = false;
        m_at = m_clock.ms();
        return true;
    }

private:
    const Stopwatch& m_clock;
    double m_at = -1;
    bool m_inside = false;
};

// The names window opened until its list has painted, then until it shows its total, the
// medians of five.
OpenTimes windowOpenMs(Database& db)
{
    WindowContext c(db);
    QList<double> screen;
    QList<double> total;
    for (int i = 0; i < 5; ++i) {
        Stopwatch w;
        PaintWatch painted(w);
        BrowsePeople2 window(c.ctx);
        window.list()->viewport()->installEventFilter(&painted);
        window.show();
        for (int turns = 0; painted.at() < 0 && turns < 100; ++turns)
            QCoreApplication::processEvents();
        screen << painted.at();
        (void)window.countRecords();
        total << w.ms();
    }
    return {median(screen), median(total)};
}

// A switch between the window's orders, painted, after the user's pause: the median of nine.
double tabSwitchMs(Database& db)
{
    WindowContext c(db);
    BrowsePeople2 window(c.ctx);
    window.show();
    pause(300);
    QList<double> times;
    for (int round = 0; round < 3; ++round)
        for (BrowsePeople2::Tab tab : {BrowsePeople2::Tab::CompanyName, BrowsePeople2::Tab::Title,
                                       BrowsePeople2::Tab::Name}) {
            Stopwatch w;
            window.setTab(tab);
            QCoreApplication::processEvents();
            times << w.ms();
            pause(200);
        }
    // A median hides a slow first switch of an order: every one is shown.
    QStringList each;
    for (double t : std::as_const(times))
        each << QString::number(t, 'f', 1);
    std::printf("  (tab switches on %s, ms: %s)\n",
                db.isPostgres() ? "PostgreSQL" : "the data file",
                qPrintable(each.join(QStringLiteral(" "))));
    return median(times);
}

// The card file of the shared bench file's people on the server: copied, or the copy a kept
// cluster holds from an earlier run.
std::unique_ptr<Database> serverCopy(PgCluster& cluster, Database& embedded, int people)
{
    const QString name = QStringLiteral("kenby_browse_%1_v%2").arg(people).arg(Schema::kVersion);
    if (cluster.kept()) {
        auto kept = Database::open(cluster.existing(name));
        if (kept.db && StoreCopy::total(*kept.db) == StoreCopy::total(embedded)) {
            std::printf("  (the copy of the card file kept on the server from an earlier run)\n");
            return std::move(kept.db);
        }
        kept.db.reset();
        cluster.drop(name);
    }
    const auto spec = cluster.database(name);
    if (!spec)
        return nullptr;
    auto server = Database::open(*spec);
    if (!server.db) {
        std::printf("  PostgreSQL skipped: %s\n", qPrintable(server.error));
        return nullptr;
    }
    QString error;
    Stopwatch copyWatch;
    if (!StoreCopy::copy(embedded, *server.db, &error)) {
        std::printf("  copy to PostgreSQL failed: %s\n", qPrintable(error));
        server.db.reset();
        cluster.drop(name);
        return nullptr;
    }
    std::printf("  (the card file of %lld records copied to the server in %.0f ms)\n",
                static_cast<long long>(StoreCopy::total(*server.db)), copyWatch.ms());
    return std::move(server.db);
}

// The keystrokes of a search, each with its count and a screenful: the worst one.
double keystrokeMs(Database& db, int* keystrokes = nullptr)
{
    struct Keys {
        const char* key;
        const char* field;
        QList<const char*> texts;
    };
    const QList<Keys> typing{{"PEO:KeyLastName", "LastName", {"m", "mi", "mil", "mi", ""}},
                             {"PEO:KeyCompanyName", "CompanyName", {"é", "én"}}};
    double worst = 0;
    for (const Keys& keys : typing) {
        BrowseModel model(db);
        configure(model, keys.key);
        model.reload();
        show(model);
        for (const char* text : keys.texts) {
            Stopwatch w;
            model.setSearch(QString::fromLatin1(keys.field), QString::fromUtf8(text));
            (void)model.count();
            show(model);
            worst = std::max(worst, w.ms());
            if (keystrokes)
                ++*keystrokes;
        }
    }
    return worst;
}

QString exportAll(Database& db)
{
    ExportFieldList fields;
    for (const auto& f : TransferFields::all())
        fields.append({f.title, f.picture, false});
    const QString path = scratch(QStringLiteral("pg-import.csv"));
    ExportRun run(db, {}, fields, false);
    if (!run.create(path))
        return {};
    while (run.step(1000)) {
    }
    run.close();
    return path;
}

// The import of a file of every field into an empty card file, in batches of 25.
double importMs(Database& db, const QString& csv, qint64* added)
{
    SystemClock clock;
    ImportRun in(db, clock);
    in.open(csv);
    for (int i = 0; i < 32; ++i)
        in.assign(TransferFields::all()[i].target, in.sources()[i].SourceName);
    in.sources()[27].setPicture(QStringLiteral("@d2"));
    in.sources()[29].setPicture(QStringLiteral("@d2"));
    Stopwatch w;
    // As the import window runs it: 25 people a tick, the ticks committed about once a second.
    std::optional<BulkRun> bulk(std::in_place, db);
    auto step = in.begin(false);
    while (step == ImportRun::Step::More) {
        bulk->begin();
        step = in.step(25);
        bulk->commitIfDue(step != ImportRun::Step::More);
    }
    bulk.reset();
    *added = in.inserted();
    return w.ms();
}

// The names browse of the shared bench file's people on each store.
void browseFigures(PgCluster& cluster, int people)
{
    Database& embedded = sharedCardFile(people);
    const std::unique_ptr<Database> server = serverCopy(cluster, embedded, people);
    if (!server)
        return;
    const QString at = QStringLiteral(" at %1 people").arg(people);
    {
        // What one open and the keystrokes ask of the server, each wait for its answer counted.
        const quint64 start = server->serverRoundTrips();
        BrowseModel model(*server);
        configure(model, "PEO:KeyLastName");
        model.reload();
        show(model);
        (void)model.count();
        const quint64 opened = server->serverRoundTrips();
        int keystrokes = 0;
        (void)keystrokeMs(*server, &keystrokes);
        std::printf("  (round trips: an open %llu, %d keystrokes %llu)\n",
                    static_cast<unsigned long long>(opened - start), keystrokes,
                    static_cast<unsigned long long>(server->serverRoundTrips() - opened));
    }
    const OpenTimes serverOpen = openMs(*server);
    const OpenTimes fileOpen = openMs(embedded);
    compare(
        QStringLiteral("names browse open%1, first screenful: PostgreSQL vs the data file").arg(at),
        serverOpen.screen, fileOpen.screen, 2.0);
    compare(
        QStringLiteral("names browse open%1, until counted: PostgreSQL vs the data file").arg(at),
        serverOpen.total, fileOpen.total, 2.0);
    const OpenTimes serverWindow = windowOpenMs(*server);
    const OpenTimes fileWindow = windowOpenMs(embedded);
    compare(QStringLiteral("names window opens and paints%1: PostgreSQL vs the data file").arg(at),
            serverWindow.screen, fileWindow.screen, 2.0);
    compare(QStringLiteral("names window shows its total%1: PostgreSQL vs the data file").arg(at),
            serverWindow.total, fileWindow.total, 2.0);
    compare(QStringLiteral("names browse search keystroke%1 (worst): PostgreSQL vs the data file")
                .arg(at),
            keystrokeMs(*server), keystrokeMs(embedded), 2.0);
    compare(
        QStringLiteral("names window tab switch%1 (median): PostgreSQL vs the data file").arg(at),
        tabSwitchMs(*server), tabSwitchMs(embedded), 2.0);
    server->close();
}

} // namespace

// The copy is kept on the server between runs when KENBY_BENCH_CACHE names a folder: a million
// people (KENBY_BENCH_LARGE) take long to copy.
KENBY_BENCH(pg_store)
{
    PgCluster cluster(true);
    if (!cluster.ok()) {
        std::printf("  PostgreSQL skipped: %s\n", qPrintable(cluster.error()));
        return;
    }
    const bool large = !qEnvironmentVariableIsEmpty("KENBY_BENCH_LARGE");
    for (int people : large ? QList<int>{100000, 1000000} : QList<int>{100000})
        browseFigures(cluster, people);
}

// The import of one file of every field into an empty card file on each store, by the import's own
// run (as the import window drives it), the data file as the reference.
KENBY_BENCH(pg_import)
{
    PgCluster cluster;
    if (!cluster.ok()) {
        std::printf("  PostgreSQL skipped: %s\n", qPrintable(cluster.error()));
        return;
    }
    const QString csv = exportAll(sharedCardFile(100000));
    const auto importSpec = cluster.database(QStringLiteral("kenby_import"));
    if (csv.isEmpty() || !importSpec)
        return;
    auto target = Database::open(*importSpec);
    const QString file = scratch(QStringLiteral("pg-import.tps"));
    QFile::remove(file);
    auto local = Database::open(file);
    if (!target.db || !local.db) {
        std::printf("  import skipped: %s\n", qPrintable(target.db ? local.error : target.error));
        return;
    }
    qint64 addedServer = 0;
    qint64 addedFile = 0;
    const double serverMs = importMs(*target.db, csv, &addedServer);
    const double fileMs = importMs(*local.db, csv, &addedFile);
    compare(QStringLiteral("import 100,000 lines, batches of 25 (%1 and %2 added): PostgreSQL vs "
                           "the data file")
                .arg(addedServer)
                .arg(addedFile),
            serverMs, fileMs, 2.0);
    // Right after the import, before autovacuum comes by: the run's end left the server's
    // people analysed and visible to all, or a record's place reads the whole heap.
    compare(QStringLiteral("names window tab switch right after the import (median): PostgreSQL "
                           "vs the data file"),
            tabSwitchMs(*target.db), tabSwitchMs(*local.db), 2.0);
    target.db->close();
    local.db->close();
    for (const QString& f : {csv, file})
        QFile::remove(f);
}

// kenby-cli migrate's copies of a card file of 100,000 people: into an empty card file on the
// server, and from there into a new data file, each against the import of the same people on the
// server by the import's own run.
KENBY_BENCH(pg_migrate)
{
    PgCluster cluster;
    if (!cluster.ok()) {
        std::printf("  PostgreSQL skipped: %s\n", qPrintable(cluster.error()));
        return;
    }
    Database& source = sharedCardFile(100000);
    const qint64 records = StoreCopy::total(source);
    const QString csv = exportAll(source);
    const auto importSpec = cluster.database(QStringLiteral("kenby_migrate_import"));
    const auto copySpec = cluster.database(QStringLiteral("kenby_migrate"));
    if (csv.isEmpty() || !importSpec || !copySpec)
        return;
    qint64 imported = 0;
    double importedMs = 0;
    {
        auto target = Database::open(*importSpec);
        if (!target.db) {
            std::printf("  migrate skipped: %s\n", qPrintable(target.error));
            return;
        }
        importedMs = importMs(*target.db, csv, &imported);
        target.db->close();
    }
    cluster.drop(QStringLiteral("kenby_migrate_import"));
    QFile::remove(csv);

    // As the command runs it: the tables made in the copy's own transaction.
    Stopwatch toWatch;
    auto server = Database::open(*copySpec, Database::Access::Fill);
    QString error;
    if (!server.db || !StoreCopy::copy(source, *server.db, &error)) {
        std::printf("  migrate to PostgreSQL failed: %s\n",
                    qPrintable(server.db ? error : server.error));
        return;
    }
    const double toMs = toWatch.ms();
    compare(QStringLiteral("migrate to PostgreSQL, %1 records of 100,000 people: vs the import of "
                           "%2 lines on PostgreSQL")
                .arg(records)
                .arg(imported),
            toMs, importedMs, 1.0);

    const QString file = scratch(QStringLiteral("pg-migrate-back.tps"));
    QFile::remove(file);
    Stopwatch backWatch;
    const bool back = Backup::writeNewEmbeddedCopy(*server.db, file, &error);
    const double backMs = backWatch.ms();
    if (!back)
        std::printf("  migrate from PostgreSQL failed: %s\n", qPrintable(error));
    else
        compare(QStringLiteral("migrate from PostgreSQL to a new data file, %1 records: vs the "
                               "import of %2 lines on PostgreSQL")
                    .arg(records)
                    .arg(imported),
                backMs, importedMs, 1.0);
    server.db->close();
    cluster.drop(QStringLiteral("kenby_migrate"));
    QFile::remove(file);
}
