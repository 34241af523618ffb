#include "Bench.h"
#include "Generator.h"
#include "PgCluster.h"

#include "data/Database.h"
#include "data/PeopleBatch.h"
#include "data/Records.h"
#include "data/StoreCopy.h"
#include "platform/Clock.h"
#include "transfer/ExportRun.h"
#include "transfer/ImportRun.h"
#include "transfer/TransferFields.h"
#include "widgets/BrowseModel.h"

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
    const int rows = int(std::min<qint64>(40, model.count()));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            (void)model.data(model.index(r, c));
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Opening the list (its count and first screenful), the median of five.
double openMs(Database& db)
{
    QList<double> times;
    for (int i = 0; i < 5; ++i) {
        Stopwatch w;
        BrowseModel model(db);
        configure(model, "PEO:KeyLastName");
        model.reload();
        (void)model.count();
        show(model);
        times << w.ms();
    }
    return median(times);
}

// The keystrokes of a search, each with its count and a screenful: the worst one.
double keystrokeMs(Database& db)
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

} // namespace

KENBY_BENCH(pg_store)
{
    PgCluster cluster;
    if (!cluster.ok()) {
        std::printf("  PostgreSQL skipped: %s\n", qPrintable(cluster.error()));
        return;
    }
    Database& embedded = sharedCardFile(100000);

    const auto browseSpec = cluster.database(QStringLiteral("kenby_browse"));
    if (!browseSpec)
        return;
    auto server = Database::open(*browseSpec);
    if (!server.db) {
        std::printf("  PostgreSQL skipped: %s\n", qPrintable(server.error));
        return;
    }
    QString error;
    Stopwatch copyWatch;
    if (!StoreCopy::copy(embedded, *server.db, &error)) {
        std::printf("  copy to PostgreSQL failed: %s\n", qPrintable(error));
        return;
    }
    std::printf("  (the card file of %lld records copied to the server in %.0f ms)\n",
                static_cast<long long>(StoreCopy::total(*server.db)), copyWatch.ms());
    Query analyze(*server.db, QStringLiteral("ANALYZE"));
    analyze.exec();

    compare(QStringLiteral("names browse open at 100000 people: PostgreSQL vs the data file"),
            openMs(*server.db), openMs(embedded), 2.0);
    compare(QStringLiteral("names browse search keystroke at 100000 people (worst): PostgreSQL "
                           "vs the data file"),
            keystrokeMs(*server.db), keystrokeMs(embedded), 2.0);
    server.db->close();

    const QString csv = exportAll(embedded);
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
    target.db->close();
    local.db->close();
    for (const QString& f : {csv, file})
        QFile::remove(f);
}
