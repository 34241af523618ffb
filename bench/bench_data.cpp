#include "Bench.h"
#include "Generator.h"

#include "context/AppContext.h"
#include "data/Database.h"
#include "data/PeopleBatch.h"
#include "data/Relations.h"
#include "names/MassChgProcess.h"
#include "platform/Clock.h"
#include "platform/FileChooser.h"
#include "platform/ProfileFile.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

using namespace kenby;
using namespace kenby::bench;

namespace {

// People the generator makes at a time; the bulk run groups them into its commits.
const int kBatch = qEnvironmentVariableIntValue("KENBY_BATCH") > 0
                       ? qEnvironmentVariableIntValue("KENBY_BATCH")
                       : 10000;

// The pragmas of our connections (Database::setUp), for the shell's file.
const QString kShellPragmas = QStringLiteral(
    "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=FULL;\nPRAGMA cache_size=-131072;\n");
// What a bulk run sets instead (BulkRun): the shell's .import is given the same.
const QString kBulkShellPragmas =
    QStringLiteral("PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\nPRAGMA cache_size=-%1;\n")
        .arg(BulkRun::kCacheKiB);

std::unique_ptr<Database> freshFile(const QString& name)
{
    const QString path = scratch(name);
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    return std::move(Database::open(path).db);
}

// Inserts the generated people through the batch insert in a bulk run, as an import does: the
// run groups the batches into its commits, and its end folds the log back. Only the writes are
// timed, not the making of the people.
double insertPeople(Database& db, int from, int to, quint32 seed = 20261220)
{
    PersonMaker maker({}, {}, seed);
    const Date firstOfYear = Dates::fromMdy(1, 1, 2026);
    double ms = 0;
    QList<People> batch;
    BulkRun run(db);
    for (int start = from; start < to; start += kBatch) {
        batch.clear();
        for (int n = start; n < qMin(to, start + kBatch); ++n)
            batch.append(maker.make(n));
        Stopwatch w;
        run.begin();
        PeopleBatch::insert(db, batch, firstOfYear);
        run.commitIfDue();
        ms += w.ms();
    }
    Stopwatch w;
    run.finish();
    ms += w.ms();
    if (!qEnvironmentVariableIsEmpty("KENBY_BENCH_CACHE")) {
        // Where a run's pages came from, for finding what grows with the file.
        auto status = [&](int op) {
            int current = 0;
            int highest = 0;
            sqlite3_db_status(db.handle(), op, &current, &highest, 0);
            return current;
        };
        std::printf("  %d people: cache hits %d, misses %d, writes %d, spills %d\n", to - from,
                    status(SQLITE_DBSTATUS_CACHE_HIT), status(SQLITE_DBSTATUS_CACHE_MISS),
                    status(SQLITE_DBSTATUS_CACHE_WRITE), status(SQLITE_DBSTATUS_CACHE_SPILL));
    }
    return ms;
}

QString csvField(const QVariant& v)
{
    if (v.typeId() != QMetaType::QString)
        return v.toString();
    QString s = v.toString();
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The rows of a table exactly as stored, every column, for the shell to import.
void writeCsv(Database& db, const QString& table, const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream out(&file);
    Query q(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
    while (q.next()) {
        QStringList fields;
        for (int c = 0; c < q.columnCount(); ++c)
            fields << csvField(q.value(c));
        out << fields.join(QLatin1Char(',')) << '\n';
    }
}

// Our file's tables and indexes as the shell can build them: no triggers (the shell imports the
// search table's rows itself) and no functions of ours.
QString referenceSchema(Database& db)
{
    QString script;
    Query q(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND type IN "
                               "('table', 'index') AND name NOT LIKE 'sqlite_%' ORDER BY "
                               "type = 'index', rowid"));
    static const QRegularExpression generated(
        QStringLiteral(R"( GENERATED ALWAYS AS \(.*?\) STORED)"));
    while (q.next()) {
        QString sql = q.text(0);
        sql.replace(generated, QString());
        sql.replace(QStringLiteral("COLLATE KENBY"), QStringLiteral("COLLATE NOCASE"));
        script += sql + QStringLiteral(";\n");
    }
    return script;
}

// The shell's copy of a data file: the same tables, indexes and rows (every column as stored,
// the sort keys as plain values) in a file of its own, made untimed.
QString shellCopy(Database& db, const QString& name)
{
    const QString peopleCsv = scratch(name + QStringLiteral("-people.csv"));
    const QString searchCsv = scratch(name + QStringLiteral("-search.csv"));
    writeCsv(db, QStringLiteral("People"), peopleCsv);
    writeCsv(db, QStringLiteral("PeopleSearch"), searchCsv);
    const QString path = scratch(name + QStringLiteral("-shell.tps"));
    QFile::remove(path);
    shellMs(path, kShellPragmas + referenceSchema(db) +
                      QStringLiteral(".import --csv %1 People\n.import --csv %2 PeopleSearch\n")
                          .arg(peopleCsv, searchCsv));
    QFile::remove(peopleCsv);
    QFile::remove(searchCsv);
    return path;
}

// One fresh file's bulk insert of n people and the shell's .import of the same rows into the
// same tables and indexes, with the pragmas of a bulk run.
struct InsertRun {
    double ms = 0;
    double shell = 0;
};

InsertRun insertAndImport(int n, const QString& name)
{
    InsertRun run;
    auto db = freshFile(name + QStringLiteral(".tps"));
    run.ms = insertPeople(*db, 0, n);
    const QString peopleCsv = scratch(name + QStringLiteral("-people.csv"));
    const QString searchCsv = scratch(name + QStringLiteral("-search.csv"));
    writeCsv(*db, QStringLiteral("People"), peopleCsv);
    writeCsv(*db, QStringLiteral("PeopleSearch"), searchCsv);
    const QString schema = referenceSchema(*db);
    db->close();
    QFile::remove(db->path());
    const QString shellFile = scratch(name + QStringLiteral("-shell.tps"));
    QFile::remove(shellFile);
    run.shell = shellMs(shellFile, kBulkShellPragmas + schema +
                                       QStringLiteral(".import --csv %1 People\n.import --csv %2 "
                                                      "PeopleSearch\n")
                                           .arg(peopleCsv, searchCsv));
    for (const QString& f : {peopleCsv, searchCsv, shellFile})
        QFile::remove(f);
    return run;
}

} // namespace

KENBY_BENCH(data_bulk_insert)
{
    // Twice, each time beside its reference, the better of each kept: the machines are shared,
    // and one busy moment should not decide the figure.
    InsertRun best;
    for (int i = 0; i < 2; ++i) {
        const InsertRun run = insertAndImport(100000, QStringLiteral("bulk"));
        best.ms = i == 0 ? run.ms : qMin(best.ms, run.ms);
        best.shell = i == 0 ? run.shell : qMin(best.shell, run.shell);
    }
    compare(QStringLiteral("insert 100,000 people, %1 a batch, vs the shell's .import").arg(kBatch),
            best.ms, best.shell, 1.0);

    // Growth: the cost of a person at 100,000 (and 1,000,000 when asked for) against that at
    // 10,000, each beside the shell's at the same size.
    // The small run is over in a second, so one busy moment would decide the growth figures: the
    // best of three.
    InsertRun small;
    for (int i = 0; i < 3; ++i) {
        const InsertRun run = insertAndImport(10000, QStringLiteral("bulk-10k"));
        small.ms = i == 0 ? run.ms : qMin(small.ms, run.ms);
        small.shell = i == 0 ? run.shell : qMin(small.shell, run.shell);
    }
    auto perPerson = [](double ms, int n) { return ms * 1000.0 / n; };
    std::printf("  per person (us): 10,000: %.1f (shell %.1f), 100,000: %.1f (shell %.1f)\n",
                perPerson(small.ms, 10000), perPerson(small.shell, 10000),
                perPerson(best.ms, 100000), perPerson(best.shell, 100000));
    compare(QStringLiteral("  a person at 100,000 vs at 10,000 (linear growth: 1)"),
            perPerson(best.ms, 100000), perPerson(small.ms, 10000), 1.5);
    if (qEnvironmentVariableIsEmpty("KENBY_BENCH_LARGE")) {
        std::printf("  (1,000,000 skipped: set KENBY_BENCH_LARGE=1; it writes some 5 GB)\n");
        return;
    }
    const InsertRun large = insertAndImport(1000000, QStringLiteral("bulk-1m"));
    std::printf("  per person (us): 1,000,000: %.1f (shell %.1f)\n", perPerson(large.ms, 1000000),
                perPerson(large.shell, 1000000));
    compare(QStringLiteral("  a person at 1,000,000 vs at 10,000 (linear growth: 1)"),
            perPerson(large.ms, 1000000), perPerson(small.ms, 10000), 1.5);
    compare(QStringLiteral("  insert 1,000,000 people vs the shell's .import"), large.ms,
            large.shell, 1.0);
}

KENBY_BENCH(data_rename_category)
{
    auto db = freshFile(QStringLiteral("rename.tps"));
    CardFileSize size;
    size.lists = 0;
    size.phonesEvery = 0;
    size.callsEvery = 0;
    generateCardFile(*db, size, QStringLiteral("Customers"));
    const QString shellFile = shellCopy(*db, QStringLiteral("rename"));
    // Both sides start from a connection just opened, as after a start of the program.
    const QString path = db->path();
    db->close();
    db = std::move(Database::open(path).db);

    Category read = *db->fetchByKey<Category>(*Schema::key(QStringLiteral("CAT:KeyCategory")),
                                              {QStringLiteral("Customers")});
    Category renamed = read;
    renamed.Category = "Clients";
    Stopwatch w;
    const bool ok = Relations::update(*db, renamed, read).ok();
    const double ms = w.ms();
    const qint64 carried = db->count(People::table(), QStringLiteral("Category = 'Clients'"));
    // The shell's same UPDATE of the people's category (and its key, which the shell cannot
    // compute), versions raised, in one transaction.
    const double shell = shellMs(
        shellFile, kShellPragmas + QStringLiteral("BEGIN IMMEDIATE;\nUPDATE People SET Category = "
                                                  "'Clients', _key_Category = 'clients', "
                                                  "_version = _version + 1 WHERE _key_Category = "
                                                  "'customers';\nCOMMIT;\n"));
    compare(QStringLiteral("rename a category carried by %1 people%2 vs the shell's UPDATE")
                .arg(carried)
                .arg(ok ? QString() : QStringLiteral(" (FAILED)")),
            ms, shell, 1.0);
    QFile::remove(shellFile);
}

KENBY_BENCH(data_mass_change)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::printf("  skipped: the progress window needs a QApplication\n");
        return;
    }
    const QString oldName = QStringLiteral("Acme Holdings");
    const QString newName = QStringLiteral("Zenith Group");
    auto db = freshFile(QStringLiteral("masschange.tps"));
    {
        // Every other person at the old company; a third of those never saved from the name
        // form (no default address).
        PersonMaker maker;
        BulkRun run(*db);
        QList<People> batch;
        for (int from = 0; from < 100000; from += kBatch) {
            batch.clear();
            for (int n = from; n < qMin(100000, from + kBatch); ++n) {
                People p = maker.make(n);
                if (n % 2 == 0) {
                    p.CompanyName = oldName;
                    p.DefaultAddress = n % 3 == 0 ? QString() : QStringLiteral("Office");
                }
                batch.append(p);
            }
            PeopleBatch::insert(*db, batch, Dates::fromMdy(1, 1, 2026));
        }
    }
    const QString shellFile = shellCopy(*db, QStringLiteral("masschange"));
    const QString path = db->path();
    db->close();
    db = std::move(Database::open(path).db);

    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    FixedClock clock{Dates::fromMdy(6, 15, 2026), 0};
    ProfileFile ini{scratch(QStringLiteral("masschange.ini"))};
    AppContext ctx{*db, ini, prompter, files, clock, Globals{}};
    ctx.globals.GloMassChangeComp = oldName;
    ctx.globals.GlobalMassChangeValue = newName;

    // How long the window goes without serving its events: the longest gap between two ticks of
    // a fast timer while the change runs.
    QElapsedTimer gap;
    double longest = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
    });
    gap.start();
    probe.start();
    Stopwatch w;
    const qint64 changed = MassChgProcess::run(ctx);
    const double ms = w.ms();
    probe.stop();

    // The shell's same UPDATE (the sort key and the search table's folded copy written beside,
    // as the shell cannot compute them), versions raised, in one transaction.
    const double shell = shellMs(
        shellFile,
        kShellPragmas +
            QStringLiteral(
                "BEGIN IMMEDIATE;\nUPDATE People SET CompanyName = '%1', _key_CompanyName = '%2', "
                "CompanyLine1 = '%1', DefaultLine1 = CASE WHEN DefaultAddress = 'Home' THEN "
                "DefaultLine1 ELSE '%1' END, _version = _version + 1 WHERE _key_CompanyName = "
                "'%4' AND CompanyName = '%3';\nUPDATE PeopleSearch SET CompanyName = '%2' WHERE "
                "CompanyName = '%4';\nCOMMIT;\n")
                .arg(newName, newName.toLower(), oldName, oldName.toLower()));
    compare(QStringLiteral("mass change of a company carried by %1 people vs the shell's UPDATE")
                .arg(changed),
            ms, shell, 1.0);
    report(QStringLiteral("  longest the progress window waits for its events"), longest, 250);
    QFile::remove(shellFile);
}
